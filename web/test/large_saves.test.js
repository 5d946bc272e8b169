// Saves made a slice at a time in the browser that UNSHIFT_BROWSER names,
// with the page opened from disk, as in save_output.test.js: a file whose
// saves take several slices and several chunks saved byte for byte as the
// native program's runs, both to a file picked and as a download; what a
// save took kept as it was when the work changes while it is made; a
// picker cancelled; one save at a time; and a copy of more than the
// clipboard takes refused, with the way to save it instead.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/large_saves.test.js

import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {before, describe, test} from 'node:test';

import {copyCharacters} from '../page/copy_save.js';
import {chunkBytes, sliceBytes} from '../page/save_maker.js';

import {copiedLineOf, nativeFileRuns, nativeRun} from './native.js';
import {catchSave, caughtSave, linesBox, openFile, openPage, paste, saved, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser, folder} = setUp({folder: 'unshift-large-saves-'});

const latin1 = (text) => Buffer.from(text, 'latin1');

// Long lines, so that the file runs quickly but its output and its copy
// each pass two chunks: lines that decode, some with bytes that the copy
// escapes, and lines without an answer between them.
function largeFile() {
  const lines = [];
  for (let size = 0, i = 0; size < 2 * chunkBytes + sliceBytes; ++i) {
    const line = i % 3 === 0 ? 'abc xyz' :
        i % 3 === 1          ? 'uif dbu '.repeat(8000) :
                               'uif \\\x80\xff\x1b dbu '.repeat(4000);
    lines.push(line);
    size += line.length;
  }
  return latin1(lines.join('\n') + '\n');
}

let large;
before(() => {
  const file = path.join(folder(), 'large.txt');
  const bytes = largeFile();
  writeFileSync(file, bytes);
  const runs = nativeFileRuns(file);
  large = {
    file,
    runs,
    output: Buffer.concat(runs.map((run) => run.stdout)),
    copied: runs.map((run) => copiedLineOf(run) + '\n').join(''),
  };
  assert.ok(large.output.length > 2 * chunkBytes);
  assert.ok(large.copied.length > 2 * chunkBytes);
});

async function openLarge(page) {
  await openFile(page, 'chosen', large.file);
  await waitForSummary(page, `large.txt: ${summaryOf(large.runs)}`);
}

const status = (page) => page.locator('#copy-status').textContent();

describe('a save of several slices and chunks', () => {
  for (const way of ['picker', 'download']) {
    test(`byte for byte, by ${way}`, async () => {
      const {context, page} = await openPage(browser());
      await openLarge(page);
      const output = await saved(page, 'Save output', {way});
      const written = await page.evaluate(() => window.chunksWritten);
      assert.equal(output.name, 'large.txt.out');
      assert.equal(output.bytes.length, large.output.length);
      assert.ok(
          latin1(output.bytes).equals(large.output),
          'the output saved is not the native program\'s');
      const count = large.runs.length;
      assert.equal(
          await status(page),
          `Saved the output of ${count} runs as large.txt.out.`);
      const results = await saved(page, 'Save results', {way});
      const chunks = (size) => Math.ceil(size / chunkBytes);
      assert.equal(results.name, 'large.txt.unshift.txt');
      assert.equal(results.bytes.length, large.copied.length);
      assert.ok(
          results.bytes === large.copied,
          'the results saved are not the native program\'s');
      assert.equal(
          await status(page),
          `Saved ${count} results as large.txt.unshift.txt.`);
      if (way === 'picker') {
        // Each chunk is written as it is made, not the whole at the end.
        assert.ok(written >= chunks(large.output.length));
        assert.ok(
            await page.evaluate(() => window.chunksWritten) >=
            chunks(large.copied.length));
      }
      await context.close();
    });
  }
});

// The work changes in the same task as the click that began the save, so
// before its first slice, which waits for a frame, and before the picked
// file is open: the save goes on with what it took, and says that the
// results shown have changed.
describe('a save, then the work changed', () => {
  const changed = ' The results shown have changed since the save began: ' +
      'it holds those it began with.';
  const lines = ['gur png', 'abc'];
  const linesCopied = lines.map((line) => copiedLineOf(nativeRun(line)) + '\n');
  const cases = [
    [
      'the lines, then an edit', 'lines', 'uif dbu',
      () => ({
        name: 'unshift-results.txt',
        bytes: linesCopied.join(''),
        told: `Saved 2 results as unshift-results.txt.${changed}`,
      })
    ],
    [
      'a file, then an edit', 'file', 'uif dbu',
      () => ({
        name: 'large.txt.unshift.txt',
        bytes: large.copied,
        told: `Saved ${large.runs.length} results as large.txt.unshift.txt.${
            changed}`,
      })
    ],
  ];
  for (const [title, shown, edit, expected] of cases) {
    for (const way of ['picker', 'download']) {
      test(`${title}, by ${way}`, async () => {
        const {context, page} = await openPage(browser());
        if (shown === 'lines') {
          await paste(page, lines.join('\n'));
          await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
        } else {
          await openLarge(page);
        }
        // The edit comes in the click's own task, from a listener of the
        // button's that runs after the page's.
        await catchSave(page, {way});
        await page.evaluate((text) => {
          document.getElementById('save').addEventListener('click', () => {
            const box = document.getElementById('lines');
            box.value = text;
            box.dispatchEvent(new Event('input'));
          }, {once: true});
        }, edit);
        await page.getByRole('button', {name: 'Save results'}).click();
        const got = await caughtSave(page);
        const want = expected();
        assert.deepEqual(
            {name: got.name, size: got.bytes.length},
            {name: want.name, size: want.bytes.length});
        assert.ok(got.bytes === want.bytes);
        await page.waitForFunction(
            () => !document.getElementById('copy-status')
                       .textContent.startsWith('Saving'));
        assert.equal(await status(page), want.told);
        await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
        await context.close();
      });
    }
  }

  test('a file, then another file opened while its chunks wait', async () => {
    const {context, page} = await openPage(browser());
    await openLarge(page);
    // The picked file's writes wait until the test lets them go on.
    await page.evaluate(() => {
      window.writesHeld = new Promise((resolve) => {
        window.letWritesGo = resolve;
      });
    });
    await catchSave(page, {way: 'picker'});
    await page.getByRole('button', {name: 'Save output'}).click();
    await page.waitForFunction(
        () => document.getElementById('copy-status')
                  .textContent.startsWith('Saving'));
    const other = path.join(folder(), 'other.txt');
    writeFileSync(other, 'gur png\n');
    await openFile(page, 'chosen', other);
    await waitForSummary(
        page, 'other.txt: 1 line: 1 decoded, 0 without answer');
    assert.match(await status(page), /^Saving the output of/);
    // A second save waits for the first.
    await page.getByRole('button', {name: 'Save results'}).click();
    assert.equal(
        await status(page),
        'One save at a time: large.txt.out is still being saved.');
    await page.evaluate(() => window.letWritesGo());
    const got = await caughtSave(page);
    assert.equal(got.name, 'large.txt.out');
    assert.ok(latin1(got.bytes).equals(large.output));
    await page.waitForFunction(
        () => document.getElementById('copy-status')
                  .textContent.startsWith('Saved'));
    assert.equal(
        await status(page),
        `Saved the output of ${large.runs.length} runs as large.txt.out.${
            changed}`);
    // Once it is done, the next save is of what shows now.
    const next = await saved(page, 'Save output', {way: 'picker'});
    assert.deepEqual(latin1(next.bytes), nativeFileRuns(other)[0].stdout);
    await context.close();
  });
});

describe('a copy too large for the clipboard', () => {
  test('copies nothing, and says to save instead', async () => {
    assert.ok(large.copied.length > copyCharacters);
    const {context, page} = await openPage(browser());
    await openLarge(page);
    await page.evaluate(() => navigator.clipboard.writeText('as it was'));
    await page.getByRole('button', {name: 'Copy all results'}).click();
    await page.getByRole('status')
        .filter({hasText: 'Too large to copy'})
        .waitFor();
    assert.equal(
        await status(page),
        'Too large to copy: the clipboard takes up to ' +
            `${copyCharacters.toLocaleString('en')} characters here, and ` +
            `the ${large.runs.length} results would be more. ` +
            'Save results saves them as a file instead.');
    assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()), 'as it was');
    await context.close();
  });
});

describe('the picker cancelled', () => {
  test('saves nothing, says no error, and the next save works', async () => {
    const {context, page} = await openPage(browser());
    await linesBox(page).pressSequentially('gur png');
    await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
    // Headless Chromium's own picker cancels at once; elsewhere one that
    // the user cancels stands in for it.
    await page.evaluate(() => {
      window.showSaveFilePicker ??= async () => {
        throw new DOMException('The user aborted a request.', 'AbortError');
      };
      window.pickerAsked = 0;
      const picker = window.showSaveFilePicker;
      window.showSaveFilePicker = (...args) => {
        ++window.pickerAsked;
        return picker.apply(window, args).finally(() => {
          window.pickerDone = true;
        });
      };
    });
    await page.getByRole('button', {name: 'Save results'}).click();
    await page.waitForFunction(() => window.pickerDone === true);
    assert.equal(await page.evaluate(() => window.pickerAsked), 1);
    assert.equal(await status(page), '');
    const got = await saved(page, 'Save results', {way: 'download'});
    assert.equal(got.bytes, 'the cat\n');
    assert.equal(await status(page), 'Saved 1 result as unshift-results.txt.');
    await context.close();
  });
});
