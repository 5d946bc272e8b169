// Save output and Stop in the browser that UNSHIFT_BROWSER names, with the
// page opened from disk, as in line_results.test.js: the output saved is, byte
// for byte, what the native program writes to standard output over the same
// file or lines; a file stopped runs no further, and the copy and the saves
// take the runs in so far and say that they are not the whole file.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/save_output.test.js

import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';

import {stopMessage} from '../shared/messages.js';
import {messageCharacters} from '../worker/slice_messages.js';

import {copiedLineOf, engine, mebibyte, nativeFileRuns, nativeRun} from './native.js';
import {holdReads, openFile, openPage, paste, saved, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser, folder} = setUp({folder: 'unshift-output-'});

const latin1 = (text) => Buffer.from(text, 'latin1');

// The summary once a file has run, from the native program's runs; the
// program's message for a file with no bytes.
const fileSummary = (name, bytes, runs) => `${name}: ${
    bytes.length === 0 ? 'an empty file: no input' : summaryOf(runs)}`;

describe('Save output, byte for byte', () => {
  // Each row: the file's name and bytes.
  const files = [
    ['crlf.txt', latin1('gur png\r\nabc\r\nuif dbu\r\n')],
    ['lone-cr.txt', latin1('gur\rpng\nuif dbu\r\rabc\r')],
    ['ctrl-z.txt', latin1('gur png\x1auif dbu\x1a\x1aabc\ngur png')],
    ['nul.txt', latin1('gur\x00png\n\x00\nuif dbu \x00\x00\n')],
    [
      'high-bytes.txt',
      latin1('gur png \x80\x9f\xa0\xe9\xff\n\xc3\xa9 uif dbu\n\xff\xfe abc\n')
    ],
    ['backslashes.txt', latin1('gur \\png\\x41\nuif\\\\dbu\n')],
    [
      'too-long.txt',
      latin1(
          'gur png\n' +
          'b'.repeat(mebibyte + 10) + '\nuif dbu\n' +
          'c'.repeat(mebibyte + 10) + '\x1agur png')
    ],
    ['no-answer.txt', latin1('abc\n\nxyz\n')],
    ['empty.txt', Buffer.alloc(0)],
  ];
  for (const [name, bytes] of files) {
    test(`a file: ${name}`, async () => {
      const file = path.join(folder(), name);
      writeFileSync(file, bytes);
      const runs = nativeFileRuns(file);
      const {context, page} = await openPage(browser());
      await openFile(page, 'chosen', file);
      await waitForSummary(page, fileSummary(name, bytes, runs));
      const got = await saved(page, 'Save output');
      assert.equal(got.name, `${name}.out`);
      assert.deepEqual(
          latin1(got.bytes), Buffer.concat(runs.map((run) => run.stdout)));
      const count = runs.length.toLocaleString('en');
      assert.equal(
          await page.locator('#copy-status').textContent(),
          `Saved the output of ${count} run${runs.length === 1 ? '' : 's'} ` +
              `as ${name}.out.`);
      await context.close();
    });
  }

  test('the lines of the box, a line twice', async () => {
    const lines = [
      'gur png', 'abc', 'uif dbu \u00e9\u{1f600}', '', 'gur png', 'sgd \\ bzs'
    ];
    const {context, page} = await openPage(browser());
    await paste(page, lines.join('\n'));
    const runs = lines.map(nativeRun);
    await waitForSummary(page, summaryOf(runs));
    const got = await saved(page, 'Save output');
    assert.equal(got.name, 'unshift-output.txt');
    assert.deepEqual(
        latin1(got.bytes), Buffer.concat(runs.map((run) => run.stdout)));
    await context.close();
  });
});

describe('Stop', () => {
  test('a long file stops, and the copy and saves take what ran', async () => {
    // Lines of a few kinds over and over, in UTF-8, so that the native
    // program runs each kind once: a run over the file reads one line, as
    // one piped in.
    const kinds = ['gur png', 'abc', 'uif dbu \\ \xe9', 'xyz xyz'];
    // More than one window of the file, or more than one part, so that the
    // file still runs while the page's reads after the first are held.
    const count = 1000000;
    const bytes = Buffer.from(
        kinds.map((line) => line + '\n').join('').repeat(count / kinds.length),
        'utf8');
    const file = path.join(folder(), 'long.txt');
    writeFileSync(file, bytes);
    const native = kinds.map((line) => nativeRun(line));

    const {context, page} = await openPage(browser());
    const release = await holdReads(page);
    // The stops that each worker answered, and the runs that came from a
    // worker after its first answer; the worker of the file's first runs.  Stop
    // is focused in the task in which the page first shows it with Copy
    // enabled, once some runs are in, so that there is something to take: a
    // round trip from the test to the page to find that moment can take longer
    // than many of the file's runs.
    await page.evaluate(() => {
      window.stopsAnswered = new Map();
      window.runsAfterStop = 0;
      window.watchWorker((event) => {
        const worker = event.target;
        const answered = window.stopsAnswered.get(worker) ?? 0;
        if (event.data.type === 'stopped') {
          window.stopsAnswered.set(worker, answered + 1);
        }
        if (event.data.type === 'runs') {
          window.firstRunner ??= worker;
          if (answered > 0) ++window.runsAfterStop;
        }
      });
      const copy = document.getElementById('copy');
      const stop = document.getElementById('stop');
      const focused = new MutationObserver(() => {
        if (copy.disabled || stop.closest('[hidden]')) return;
        focused.disconnect();
        stop.focus();
        window.stopFocused = true;
      });
      focused.observe(document.body, {
        subtree: true,
        attributes: true,
        attributeFilter: ['disabled', 'hidden']
      });
    });
    await openFile(page, 'chosen', file);
    // Found by id, not by role: while the results pile up, a scan of the
    // engine's accessibility tree can take longer than the file's runs.
    await page.waitForFunction(() => window.stopFocused, null, {polling: 20});
    await page.keyboard.press('Enter');
    await page.waitForFunction(
        () => document.getElementById('stop').closest('[hidden]') !== null,
        null, {polling: 20});
    // The focus was on the Stop button and goes on, not to the body.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'copy');

    const told =
        /^long\.txt: stopped after ([\d,]+) lines?, at byte ([\d,]+) of ([\d,]+): ([\d,]+) decoded, ([\d,]+) without answer$/;
    await page.waitForFunction(
        (pattern) => new RegExp(pattern).test(
            document.getElementById('summary').textContent),
        told.source, {polling: 50});
    const number = (text) => Number(text.replaceAll(',', ''));
    const summary = await page.locator('#summary').textContent();
    const [ran, at, size, decoded, unanswered] =
        summary.match(told).slice(1).map(number);
    assert.equal(size, bytes.length);
    assert.ok(ran > 0 && ran < count, `${ran} lines ran`);
    // Each line ended where the next run began.
    const taken = bytes.subarray(0, at);
    assert.equal(taken.toString('latin1').split('\n').length - 1, ran);
    const kindOf = (i) => native[i % kinds.length];
    let expectedDecoded = 0;
    for (let i = 0; i < ran; ++i) expectedDecoded += kindOf(i).status === 0;
    assert.deepEqual(
        [decoded, unanswered], [expectedDecoded, ran - expectedDecoded]);

    // No run comes after the stop: the runs that a worker made before it
    // had the stop come before its answer, then none, even once the reads
    // held are answered.  A second stop, sent once the first is answered,
    // is taken after the slice that the worker had lined up when it took
    // the first, so a run made after the first would come before the
    // second's answer.
    await page.waitForFunction(
        () => window.stopsAnswered.get(window.firstRunner) > 0, null,
        {polling: 20});
    await release();
    await page.evaluate(
        (stop) => window.firstRunner.postMessage(stop), stopMessage());
    await page.waitForFunction(
        () => window.stopsAnswered.get(window.firstRunner) === 2, null,
        {polling: 20});
    assert.equal(await page.evaluate(() => window.runsAfterStop), 0);
    assert.equal(await page.locator('#summary').textContent(), summary);

    const short = `up to byte ${at.toLocaleString('en')} of ${
        size.toLocaleString('en')}: not the whole file.`;
    // On a slow machine a single line may be all that ran before the stop.
    const counted = (noun) =>
        `${ran.toLocaleString('en')} ${noun}${ran === 1 ? '' : 's'}`;
    const output =
        Buffer.concat(Array.from({length: ran}, (_, i) => kindOf(i).stdout));
    const got = await saved(page, 'Save output');
    assert.deepEqual(
        {name: got.name, size: got.bytes.length},
        {name: 'long.txt.out', size: output.length});
    assert.ok(
        latin1(got.bytes).equals(output),
        'the output saved is not the native program\'s');
    assert.equal(
        await page.locator('#copy-status').textContent(),
        `Saved the output of ${counted('run')} as long.txt.out, ${short}`);

    const results = await saved(page, 'Save results');
    const resultLines = results.bytes.split('\n');
    assert.equal(resultLines.pop(), '');
    assert.equal(resultLines.length, ran);
    // Each line as the copy holds its kind's result: a decoded one as its
    // bytes escaped, one without an answer after its mark.
    const copiedOf =
        native.map((run) => run.status === 0 ? copiedLineOf(run) : null);
    const wrong = resultLines.findIndex((line, i) => {
      const copied = copiedOf[i % kinds.length];
      return copied === null ? !line.startsWith('\\? ') : line !== copied;
    });
    assert.equal(wrong, -1, `result ${wrong}: ${resultLines[wrong]}`);
    assert.equal(
        await page.locator('#copy-status').textContent(),
        `Saved ${counted('result')} as long.txt.unshift.txt, ${short}`);

    await page.getByRole('button', {name: 'Copy all results'}).click();
    await page.waitForFunction(
        () => document.getElementById('copy-status')
                  .textContent.startsWith('Copied'),
        null, {polling: 20});
    assert.equal(
        await page.locator('#copy-status').textContent(),
        `Copied ${counted('result')}, ${short}`);
    assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()),
        results.bytes);
    await context.close();
  });
});

// A long result's pieces come in messages of their own after its run.  Here
// the worker's messages from the first of those pieces on are held back
// from the page until the test lets them through, so that the copy and the
// saves are asked for while the file's last result is still coming in, on
// any machine: the page has every run of the file, but not the whole of the
// last one's result.
describe('while the last result still comes in pieces', () => {
  test(
      'the copy and the saves take the runs before it, and say so',
      async () => {
        // The last line's result is longer than a message holds.
        const bytes = latin1(
            'gur png\nabc\nuif ' +
            'b'.repeat(messageCharacters) + '\n');
        const file = path.join(folder(), 'pieces.txt');
        writeFileSync(file, bytes);
        const runs = nativeFileRuns(file);
        assert.equal(runs.length, 3);
        const before = runs.slice(0, 2);
        const {context, page} = await openPage(browser());
        // The page's handler of the worker's messages runs before any listener
        // added after it, so it is found at the first message and put behind
        // one that holds the pieces back.
        await page.evaluate(() => {
          let found = false;
          window.watchWorker((event) => {
            if (found) return;
            found = true;
            const worker = event.currentTarget;
            const toPage = worker.onmessage;
            const held = [];
            window.heldMessages = held;
            worker.onmessage = (message) => {
              if (held.length === 0 && message.data.type !== 'output') {
                toPage.call(worker, message);
              } else {
                held.push(message);
              }
            };
            window.passHeld = () => {
              worker.onmessage = toPage;
              for (const message of held.splice(0))
                toPage.call(worker, message);
            };
          });
        });
        await openFile(page, 'chosen', file);
        await page.waitForFunction(
            () => window.heldMessages?.length > 0 &&
                !document.getElementById('copy').disabled);
        const status = () => page.locator('#copy-status').textContent();
        const short = `up to byte ${runs[2].start.toLocaleString('en')} of ${
            bytes.length.toLocaleString('en')}: not the whole file.`;

        const output = await saved(page, 'Save output');
        assert.deepEqual(
            latin1(output.bytes),
            Buffer.concat(before.map((run) => run.stdout)));
        assert.equal(
            await status(),
            `Saved the output of 2 runs as pieces.txt.out, ${short}`);
        const copied = before.map((run) => copiedLineOf(run) + '\n').join('');
        assert.equal((await saved(page, 'Save results')).bytes, copied);
        assert.equal(
            await status(),
            `Saved 2 results as pieces.txt.unshift.txt, ${short}`);
        await page.getByRole('button', {name: 'Copy all results'}).click();
        await page.waitForFunction(
            () => document.getElementById('copy-status')
                      .textContent.startsWith('Copied'));
        assert.equal(await status(), `Copied 2 results, ${short}`);
        assert.equal(
            await page.evaluate(() => navigator.clipboard.readText()), copied);

        // Once the pieces are in, the file is whole.
        await page.evaluate(() => window.passHeld());
        await waitForSummary(page, `pieces.txt: ${summaryOf(runs)}`);
        const whole = await saved(page, 'Save output');
        assert.deepEqual(
            latin1(whole.bytes), Buffer.concat(runs.map((run) => run.stdout)));
        assert.equal(
            await status(), 'Saved the output of 3 runs as pieces.txt.out.');
        await context.close();
      });
});
