// The web page in a real browser, opened from disk: Debian's Chromium or
// Firefox, headless, or WebKitGTK under an X display, as browsers.js drives
// them.  Every result that the page shows is held to what the native
// program writes for the same bytes.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     UNSHIFT_BROWSER=chromium node --test test/
//
// UNSHIFT_BROWSER is chromium (the default), firefox or webkit; browsers.js
// says where each one's executables are looked for.  The times and the
// longest tasks of the big pastes are reported as diagnostics, never held to
// a limit, and so is whatever the engine cannot show.

import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';

import {pastedName, tooLargeForBox} from '../page/pasted_text.js';

import {copiedLineOf, engine, escapedBytes, mebibyte, nativeCopiedLine, nativeFileRuns, nativeResult, pageUrl, shownResultOf} from './native.js';
import {assertClean, linesBox, measure, openFile, openPage, paste, resetMeasures, saved, shownItems, shownResults, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {linesOf, manyLines, numberedLines} from './test_lines.js';

const {browser, folder} = setUp({folder: 'unshift-page-'});

// What the engine's driver cannot show the tests, and how they do without.
test(`the engine: ${engine}`, (t) => {
  for (const [what, why] of Object.entries(browser().limits)) {
    t.diagnostic(`${what}: ${why}`);
  }
});

// Each row: how the text goes in (typed key by key; inserted at once, as an
// input method does, for characters that have no key; or pasted) and the
// text; each of its lines is checked.
const lineCases = [
  [
    'typed', 'the README\'s examples',
    'uijt jt b uftu.\ngur png\nhello world\nfoe. uif dbu\nfoe.  uif dbu'
  ],
  ['typed', 'a line without an answer', 'abc def'],
  ['typed', 'an empty line between two', 'gur png\n\ngur png'],
  ['typed', 'an empty line alone', '\n'],
  ['typed', 'bytes above 0x7f: an accent and a CJK character', 'uif dbgé 日本'],
  ['typed', 'a backslash, which the page doubles', 'uif \\ dbu'],
  ['typed', 'a line with leading spaces and periods', ' .. uif dbu'],
  ['inserted', 'a form feed that becomes a lone CR', 'sgd \f'],
  [
    'inserted', 'a tab that becomes a line feed, a line end within the result',
    'sgd \tx'
  ],
  ['inserted', 'a zero byte, which ends the line', 'uif \0 abc'],
  ['inserted', 'a byte that climbs to zero', 'hvs \u{100000}x'],
  ['inserted', 'control bytes that stay as they are', 'uif \x01\x7f\x1b dbu'],
  [
    'pasted', 'a line of exactly 1 MiB, which decodes',
    'uif ' +
        'b'.repeat(mebibyte - 4)
  ],
  [
    'pasted', 'a line of 1 MiB and 1 byte, refused',
    'uif ' +
        'b'.repeat(mebibyte - 3)
  ],
  [
    'pasted', 'a line of 1 MiB and 1 byte in half as many characters, refused',
    'uif ' +
        'é'.repeat(mebibyte / 2 - 2) + 'b'
  ],
];

// A paste too large for the box runs as a file of its text, and the box
// keeps what it had; the program ends a file's last line at its end as at
// a line feed.
describe('each line shows what the native program writes for it', () => {
  for (const [way, name, text] of lineCases) {
    test(`${way}: ${name}`, async () => {
      const {context, page, requests} = await openPage(browser());
      const lines = linesOf(text);
      const expected = lines.map(nativeResult);
      const asFile = way === 'pasted' && tooLargeForBox(text);
      const box = linesBox(page);
      if (way === 'typed') {
        await box.pressSequentially(text);
      } else if (way === 'inserted') {
        await box.focus();
        await page.keyboard.insertText(text);
      } else {
        await paste(page, text);
      }
      await waitForSummary(
          page,
          asFile ? `${pastedName}: ${summaryOf(expected)}` :
                   summaryOf(expected));
      assert.deepEqual(await shownResults(page), expected);
      if (asFile) {
        assert.equal(await box.evaluate((element) => element.value), '');
      }
      await assertClean(page, requests);
      await context.close();
    });
  }
});

describe('large pastes', () => {
  test('1,000 lines pasted at once, each as the native program', async (t) => {
    const {context, page, requests} = await openPage(browser());
    const text = manyLines(1000);
    const expected = linesOf(text).map(nativeResult);
    await resetMeasures(page);
    await paste(page, text);
    await waitForSummary(page, summaryOf(expected));
    const figures = await measure(page);
    t.diagnostic(`1,000 lines: ${JSON.stringify(figures)}`);
    assert.deepEqual(await shownResults(page), expected);
    await assertClean(page, requests);
    await context.close();
  });

  test('10,000 lines pasted at once', async (t) => {
    const {context, page, requests} = await openPage(browser());
    const lines = numberedLines(10000);
    await resetMeasures(page);
    await paste(page, lines.join('\n'));
    await waitForSummary(
        page, '10,000 lines: 10,000 decoded, 0 without answer');
    const figures = await measure(page);
    t.diagnostic(`10,000 lines: ${JSON.stringify(figures)}`);
    // Every result is in the list, and the keyboard reaches the last one.
    const {size, last, items} = await page.evaluate(() => {
      const list = document.getElementById('results');
      return {
        size: list.querySelector('li').getAttribute('aria-setsize'),
        items: list.querySelectorAll('li').length,
      };
    });
    assert.equal(size, '10000');
    assert.ok(items < 200, `${items} items in the page at once`);
    await page.locator('#results li[tabindex="0"]').focus();
    await page.keyboard.press('End');
    const reached = await page.evaluate(() => {
      const item = document.activeElement;
      return {
        place: item.getAttribute('aria-posinset'),
        output: item.querySelector('.output')?.textContent,
        inView: item.getBoundingClientRect().top >= 0 &&
            item.getBoundingClientRect().top < innerHeight,
      };
    });
    assert.deepEqual(reached, {
      place: '10000',
      output: nativeResult(lines[9999]).output,
      inView: true,
    });
    await assertClean(page, requests);
    await context.close();
  });

  test('one line of 1 MiB pasted', async (t) => {
    const {context, page} = await openPage(browser());
    const line = 'uif ' +
        'b'.repeat(mebibyte - 4);
    await resetMeasures(page);
    await paste(page, line);
    await waitForSummary(
        page, `${pastedName}: 1 line: 1 decoded, 0 without answer`);
    t.diagnostic(`one 1 MiB line: ${JSON.stringify(await measure(page))}`);
    await context.close();
  });

  test('a newer edit replaces the runs still waiting', async () => {
    const {context, page} = await openPage(browser());
    await page.evaluate(() => {
      window.ran = new Set();
      window.watchWorker((event) => {
        if (event.data.type !== 'results') return;
        for (const [line] of event.data.results) window.ran.add(line);
      });
    });
    // Each text as the page sees it, at once, and the edit as soon as the
    // first lines have run: a real paste and select-all in a box of 10,000
    // lines take seconds on a loaded machine, in which the worker may well
    // run every line.
    const setLines = (text) => page.evaluate((text) => {
      const box = document.getElementById('lines');
      box.value = text;
      box.dispatchEvent(new InputEvent('input', {inputType: 'insertText'}));
    }, text);
    const superseded = linesOf(manyLines(10000));
    await setLines(superseded.join('\n'));
    await page.waitForFunction(() => window.ran.size > 0);
    await setLines('gur png\nhello world');
    await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
    assert.deepEqual(
        await shownResults(page), ['gur png', 'hello world'].map(nativeResult));
    const ran = await page.evaluate(() => window.ran.size);
    assert.ok(
        ran < superseded.length,
        `all ${superseded.length} superseded lines ran before the new ones`);
    await context.close();
  });

  test(
      'an edit runs the changed line and leaves the others as they are',
      async () => {
        const {context, page} = await openPage(browser());
        const box = linesBox(page);
        await box.pressSequentially('gur png\nhello world');
        await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
        await page.evaluate(() => {
          document.querySelector('#results li').firstChild.kept = true;
        });
        await box.press('End');
        await box.pressSequentially(' gur png');
        await waitForSummary(page, '2 lines: 2 decoded, 0 without answer');
        assert.deepEqual(
            await shownResults(page),
            ['gur png', 'hello world gur png'].map(nativeResult));
        assert.ok(
            await page.evaluate(
                () => document.querySelector('#results li').firstChild.kept),
            'the first line\'s result was made again');
        await context.close();
      });
});

describe('copying, the keyboard and screen readers', () => {
  test(
      'the copy button, reached and pressed with the keyboard, copies every result',
      async () => {
        const {context, page} = await openPage(browser());
        const box = linesBox(page);
        await box.pressSequentially('uijt jt b uftu.\nhello world\nsgd [ x');
        await page.keyboard.insertText('\nsgd \tx\n');
        await waitForSummary(page, '4 lines: 3 decoded, 1 without answer');
        await page.keyboard.press('Tab');
        assert.ok(
            await page.locator('#file').evaluate(
                (element) => element === document.activeElement),
            'Tab from the lines goes to the file chooser');
        await page.keyboard.press('Tab');
        const button = page.getByRole('button', {name: 'Copy all results'});
        assert.ok(
            await button.evaluate(
                (element) => element === document.activeElement),
            'Tab from the file chooser goes to the copy button');
        await page.keyboard.press('Enter');
        await page.getByRole('status')
            .filter({hasText: 'Copied 4 results.'})
            .waitFor();
        const copied =
            await page.evaluate(() => navigator.clipboard.readText());
        const lines = ['uijt jt b uftu.', 'hello world', 'sgd [ x', 'sgd \tx'];
        assert.equal(
            copied,
            lines.map((line) => nativeCopiedLine(line) + '\n').join(''));
        // The same, written out: the tab's line end as \x0d\x0a.
        assert.equal(
            copied,
            'this is a test.\n' +
                '\\? no answer (exit status 1): no clue word at any shift\n' +
                'the \\\\ y\n' +
                'the \\x0d\\x0ay\n');
        await context.close();
      });

  test(
      'the lines have a name, and a polite live region tells the outcome',
      async () => {
        const {context, page} = await openPage(browser());
        const box =
            page.getByRole('textbox', {name: 'Lines to decode, one a line'});
        await box.pressSequentially('gur png\nhello world\nuijt');
        const region = page.locator('[aria-live="polite"]');
        assert.equal(await region.count(), 1);
        await waitForSummary(page, '3 lines: 1 decoded, 2 without answer');
        assert.equal(
            await region.textContent(), '3 lines: 1 decoded, 2 without answer');
        // The results are one list, one item a line, outside the live
        // region; so again once a new input has emptied the list and filled
        // it anew.
        const oneList = async (lines) => {
          assert.equal(await page.getByRole('list').count(), 1);
          assert.equal(await page.getByRole('listitem').count(), lines);
          assert.equal(await region.locator('li').count(), 0);
        };
        await oneList(3);
        await box.press('ControlOrMeta+A');
        await box.press('Backspace');
        await page.waitForFunction(
            () => !document.querySelector('#results li'), undefined,
            {timeout: 60000, polling: 50});
        await box.pressSequentially('gur png\nhello world');
        await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
        await oneList(2);
        await context.close();
      });

  test('without WebAssembly SIMD the page says so', async (t) => {
    if (browser().limits.initScripts) {
      t.skip(`the script must run before the page's: ${
          browser().limits.initScripts}`);
      return;
    }
    const context = await browser().newContext();
    await context.addInitScript(() => {
      WebAssembly.validate = () => false;
    });
    const page = await context.newPage();
    await page.goto(pageUrl);
    const alert = page.getByRole('alert');
    assert.match(await alert.textContent(), /lacks 128-bit SIMD/);
    assert.ok(await alert.isVisible());
    await context.close();
  });

  test('the page shows its version and its licence', async () => {
    const {context, page} = await openPage(browser());
    assert.match(await page.title(), /^unshift \d+\.\d+\.\d+$/);
    await page.getByText('Licence', {exact: true}).click();
    assert.match(await page.locator('.licence').textContent(), /^MIT License/);
    await context.close();
  });
});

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
  ['dropped', 'empty.txt', Buffer.alloc(0)],
];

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
      // Each run's line in the file, and the byte where it began.
      const count = (n) => n.toLocaleString('en');
      assert.deepEqual(items.map((item) => item.where), runs.map((run) => {
        const line = 1 +
            bytes.subarray(0, run.start).filter((byte) => byte === 0x0a).length;
        return `Line ${count(line)}, from byte ${count(run.start)}`;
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
    // Long enough for the first file's runs to come, were they taken.
    await new Promise((resolve) => setTimeout(resolve, 1000));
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

// A module that calls what the program does not: random_get, which the page
// does not know, and fd_seek on standard input; it exits with the first's
// errno times 256 plus the second's.  From wat2wasm:
//
//   (module
//     (import "wasi_snapshot_preview1" "random_get"
//       (func $random_get (param i32 i32) (result i32)))
//     (import "wasi_snapshot_preview1" "fd_seek"
//       (func $fd_seek (param i32 i64 i32 i32) (result i32)))
//     (import "wasi_snapshot_preview1" "proc_exit" (func $proc_exit (param
//     i32))) (memory (export "memory") 1) (func (export "_start")
//       (call $proc_exit
//         (i32.add
//           (i32.mul (call $random_get (i32.const 0) (i32.const 8)) (i32.const
//           256)) (call $fd_seek (i32.const 0) (i64.const -1) (i32.const 1)
//           (i32.const 16))))))
const otherCallsModule =
    '0061736d0100000001160460027f7f017f60047f7e7f7f017f60017f0060000002690316' +
    '776173695f736e617073686f745f70726576696577310a72616e646f6d5f676574000016' +
    '776173695f736e617073686f745f70726576696577310766645f7365656b000116776173' +
    '695f736e617073686f745f70726576696577310970726f635f657869740002030201030503' +
    '010001071302066d656d6f72790200065f737461727400030a1b0119004100410810004180' +
    '026c4100427f4101411010016a10020b';
const wasiErrno = {
  nosys: 52,
  spipe: 70
};

describe('the page\'s WASI layer', () => {
  test(
      'a call it does not know fails with ENOSYS, a seek on the input with ESPIPE',
      async () => {
        const {context, page, requests} = await openPage(browser());
        const answer = await page.evaluate(async (moduleHex) => {
          const source = document.getElementById('worker-source').textContent;
          const runner = new Worker(URL.createObjectURL(
              new Blob([source], {type: 'text/javascript'})));
          const bytes = new Uint8Array(
              moduleHex.match(/../g).map((pair) => parseInt(pair, 16)));
          runner.postMessage({type: 'module', moduleBytes: bytes});
          const reply = await new Promise((resolve) => {
            runner.onmessage = resolve;
            runner.postMessage({type: 'lines', lines: ['']});
          });
          runner.terminate();
          return [reply.data.type, reply.data.results[0][1].status];
        }, otherCallsModule);
        assert.deepEqual(
            answer, ['results', wasiErrno.nosys * 256 + wasiErrno.spipe]);
        await assertClean(page, requests);
        await context.close();
      });
});
