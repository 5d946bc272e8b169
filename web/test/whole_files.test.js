// Whole files in the browser that UNSHIFT_BROWSER names (see browsers.js),
// with the page opened from disk, as in line_results.test.js: each run of
// a file chosen or dropped is held to the native program's run over the
// same bytes, with its heading, its place in the file and its saved
// results; a file opened while another runs takes its place, and an edit
// after a file shows the lines' results again.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/whole_files.test.js

import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';

import {copiedLineOf, escapedBytes, mebibyte, nativeFileRuns, nativeResult, shownResultOf} from './native.js';
import {assertClean, linesBox, openFile, openPage, saved, shownItems, shownResults, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {linesOf, manyLines} from './test_lines.js';

const {browser, folder} = setUp({folder: 'unshift-files-'});

// Files of lines, each opened by the file chooser or dropped on the page,
// and run as the console runs `{ unshift; unshift; ...; } < file`: every
// run is held to the native program's run over the same bytes, from where
// the run before left the file.
const fileCases = [
  [
    'chosen', 'every kind of line.txt', Buffer.concat([
      Buffer.from('uijt jt b uftu.\r\nuif \rdbu\nuif \xff\xfe dbu\n', 'latin1'),
      Buffer.from(
          'abc def\nuif ' +
          'b'.repeat(mebibyte) + '\n'),
      Buffer.from('sgd \tx\n\ngur png\x1auif dbu', 'latin1'),
    ])
  ],
  [
    'dropped', 'refused last.txt',
    Buffer.from(
        'gur png\nuif ' +
        'b'.repeat(mebibyte))
  ],
  [
    'chosen', 'refused to a ctrl-z.txt',
    Buffer.from(
        'uif ' +
        'b'.repeat(mebibyte) + '\x1agur png\n')
  ],
  // Runs that start on a Ctrl-Z, at a line's start and after another run
  // on the same line.
  [
    'chosen', 'ctrl-z.txt',
    Buffer.from('gur png\n\x1auif dbu\x1a\x1aabc\n', 'latin1')
  ],
  ['dropped', 'empty.txt', Buffer.alloc(0)],
  // More than two of the windows that the worker reads the file in, so that
  // their edges fall within short lines, long ones and refused ones.
  ['chosen', 'larger than a window.txt', largerThanAWindow()],
];

// Short lines, a long one that decodes, and a refused one ended by CR LF,
// again and again, the last line without a line end.
function largerThanAWindow() {
  const short = Array.from(
      {length: 40},
      (_, i) => ['gur png', 'abc def\r', 'uif dbu\x1asgd', ''][i % 4]);
  const part = Buffer.from(
      short.join('\n') + '\nuif ' +
          'b'.repeat(700000) + '\n' +
          'c'.repeat(mebibyte + 5) + '\r\n',
      'latin1');
  return Buffer.concat([...Array(6).fill(part), Buffer.from('gur png')]);
}

// The heading of a file's run: the bytes of the line it began at, up to its
// line feed or Ctrl-Z and without a CR before a line feed, escaped, and cut
// after as many whole escapes as fit in 120 characters, with the line's
// size.
function fileHeading(bytes, start) {
  let end = start;
  while (end < bytes.length && bytes[end] !== 0x0a && bytes[end] !== 0x1a) {
    ++end;
  }
  if (bytes[end] === 0x0a && end > start && bytes[end - 1] === 0x0d) --end;
  if (bytes.length === 0) return '(empty file)';
  if (bytes[start] === 0x1a) return '(Ctrl-Z: the input ends at once)';
  if (end === start) return '(empty line)';
  let heading = '';
  for (const c of bytes.subarray(start, end).toString('latin1')) {
    const shown = escapedBytes(c);
    if (heading.length + shown.length > 120) {
      return `${heading}… (${(end - start).toLocaleString('en')} bytes)`;
    }
    heading += shown;
  }
  return heading;
}

describe('whole files', () => {
  for (const [way, name, bytes] of fileCases) {
    test(`${way}: ${name}`, async () => {
      const file = path.join(folder(), name);
      writeFileSync(file, bytes);
      const runs = nativeFileRuns(file);
      const expected = runs.map(shownResultOf);
      const {context, page, requests} = await openPage(browser());
      await openFile(page, way, file);
      // An empty file is no line: the summary tells what the program said.
      const told = bytes.length === 0 ? `an empty file: ${expected[0].reason}` :
                                        summaryOf(expected);
      await waitForSummary(page, `${name}: ${told}`);
      const items = await shownItems(page);
      assert.deepEqual(
          items.map(
              ({status, outcome, output, reason}) =>
                  ({status, outcome, output, reason})),
          expected);
      assert.deepEqual(
          items.map((item) => item.line),
          runs.map((run) => fileHeading(bytes, run.start)));
      // Each run's line in the file, and the byte where it began: within
      // the line, after a Ctrl-Z, or at its start.
      const count = (n) => n.toLocaleString('en');
      assert.deepEqual(items.map((item) => item.where), runs.map((run) => {
        const line = 1 +
            bytes.subarray(0, run.start).filter((byte) => byte === 0x0a).length;
        const within = run.start > 0 && bytes[run.start - 1] !== 0x0a;
        return `${within ? 'Within line' : 'Line'} ${count(line)}, from byte ${
            count(run.start)}`;
      }));
      // After a run that gives nothing back, the page says where it went on.
      assert.deepEqual(
          items.map(
              (item) =>
                  item.skipped?.match(/[\d,]+ bytes|nothing is left/)?.[0]),
          runs.map(
              (run) => run.skippedTo === undefined ?
                  undefined :
                  run.skippedTo === bytes.length ?
                  'nothing is left' :
                  `${count(run.skippedTo)} bytes`));
      assert.deepEqual(await saved(page, 'Save results'), {
        name: `${name}.unshift.txt`,
        bytes: runs.map((run) => copiedLineOf(run) + '\n').join(''),
      });
      await assertClean(page, requests);
      await context.close();
    });
  }

  test('a file opened while another runs gives way to it', async () => {
    const {context, page} = await openPage(browser());
    // Whose runs came, in turn, and the answer to a stop.
    await page.evaluate(() => {
      window.runsOf = [];
      window.watchWorker((event) => {
        window.pageWorker = event.target;
        const {type, file} = event.data;
        if (type === 'runs' || type === 'stopped') {
          window.runsOf.push(type === 'runs' ? file : type);
        }
      });
    });
    await page.dropFile(
        '#results', 'many.txt',
        Buffer.from(linesOf(manyLines(20000)).join('\n') + '\n'));
    // The second comes while the first one's runs are under way.
    await page.waitForFunction(
        () => document.querySelectorAll('#results li').length > 0, null,
        {polling: 5});
    await page.dropFile('#results', 'two.txt', Buffer.from('abc\nuif dbu\n'));
    const told = 'two.txt: 2 lines: 1 decoded, 1 without answer';
    await waitForSummary(page, told);
    // The worker answers a stop after the slice it had lined up, so a run
    // of the first file made after the second's would come before it.
    await page.evaluate(() => window.pageWorker.postMessage({type: 'stop'}));
    await page.waitForFunction(
        () => window.runsOf.includes('stopped'), null, {polling: 20});
    const runsOf = await page.evaluate(() => window.runsOf);
    const turns = runsOf.filter((file, i) => file !== runsOf[i - 1]);
    assert.equal(turns.length, 3, `runs of ${turns.join(', ')}`);
    assert.notEqual(turns[0], turns[1]);
    assert.equal(turns[2], 'stopped');
    assert.equal(await page.locator('#summary').textContent(), told);
    assert.deepEqual(
        await shownResults(page), ['abc', 'uif dbu'].map(nativeResult));
    await context.close();
  });

  test('an edit of the lines shows their results again', async () => {
    const {context, page} = await openPage(browser());
    const box = linesBox(page);
    await box.pressSequentially('gur png');
    await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
    await page.dropFile('#results', 'two.txt', Buffer.from('abc\nuif dbu\n'));
    await waitForSummary(page, 'two.txt: 2 lines: 1 decoded, 1 without answer');
    await box.press('End');
    await box.pressSequentially(' gur png');
    await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
    assert.deepEqual(
        await shownResults(page), [nativeResult('gur png gur png')]);
    await context.close();
  });
});
