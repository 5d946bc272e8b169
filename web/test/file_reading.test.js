// A file while the worker reads it, in the browser that UNSHIFT_BROWSER
// names, with the page opened from disk as in line_results.test.js: an edit
// of the box, or a second file opened, right after a file replaces it, and
// nothing of the first one shows, however far the worker had read it (the
// worker dropping a window whose read ends after newer work came is held in
// schedule.test.js); and a file that can no longer be read is told plainly,
// with why (that the runs before stay is held in schedule.test.js and
// work.test.js: no engine here fails a read part way through on cue).
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/file_reading.test.js

import assert from 'node:assert/strict';
import {rmSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';

import {nativeFileRuns, nativeRun, shownResultOf} from './native.js';
import {linesBox, openFile, openPage, shownResults, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser, folder} = setUp({folder: 'unshift-reading-'});

// Drops on the page the file that an input of the test's own holds, once
// `chosen()` has done with the file on disk, as a file opened in the page
// and then changed or removed would be read on.
async function dropAfter(page, file, chosen) {
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'test-file';
    document.body.append(input);
  });
  await page.locator('#test-file').setInputFiles([file]);
  // An engine may take a file's size only when it is first asked for, as
  // the page asks once the file is opened.
  await page.evaluate(() => document.getElementById('test-file').files[0].size);
  await chosen();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(document.getElementById('test-file').files[0]);
    const target = document.getElementById('results');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(
          type, {dataTransfer: data, bubbles: true, cancelable: true}));
    }
  });
}

// What the page shows: the summary, what the file's status says, the name
// in the file chooser, and each result.
async function shown(page) {
  const told = await page.evaluate(
      () => ({
        summary: document.getElementById('summary').textContent,
        fileStatus: document.getElementById('file-status').textContent,
        chosen: document.getElementById('file').files[0]?.name ?? null,
      }));
  return {...told, results: await shownResults(page)};
}

const saveFile = (name, text) => {
  const file = path.join(folder(), name);
  writeFileSync(file, text);
  return file;
};

// The older file's lines decode, and are not among the newer work's, so
// that any of its results shown is told apart.
const olderText = 'gur png\nuijt jt b uftu.\nuif dbu\n';

// Each row: what comes while the older file is still being read, and the
// page as it must then be, from the native program's runs.
const newerWork = [
  {
    title: 'an edit of the box',
    give: (page) => linesBox(page).pressSequentially('hello world\nsgd bzs'),
    expected: () => {
      const runs = ['hello world', 'sgd bzs'].map(nativeRun);
      return {
        summary: summaryOf(runs),
        fileStatus: '',
        chosen: null,
        results: runs.map(shownResultOf),
      };
    },
  },
  {
    title: 'a second file opened',
    give: (page, way) =>
        openFile(page, way, saveFile('newer.txt', 'abc\nhello uif dbu\n')),
    expected: () => {
      const runs = nativeFileRuns(path.join(folder(), 'newer.txt'));
      return {
        summary: `newer.txt: ${summaryOf(runs)}`,
        fileStatus: 'Showing the results of newer.txt; an edit of the ' +
            'lines above shows theirs again.',
        chosen: 'newer.txt',
        results: runs.map(shownResultOf),
      };
    },
  },
];

describe('newer work right after a file is opened', () => {
  for (const way of ['chosen', 'dropped']) {
    for (const {title, give, expected} of newerWork) {
      test(`${title}, the older file ${way}`, async () => {
        const older = saveFile('older.txt', olderText);
        const {context, page} = await openPage(browser());
        await openFile(page, way, older);
        await give(page, way);
        const wanted = expected();
        await waitForSummary(page, wanted.summary);
        assert.deepEqual(await shown(page), wanted);
        await context.close();
      });
    }
  }
});

describe('a file that can no longer be read', () => {
  test('is told plainly, with why', async () => {
    const name = 'removed.txt';
    const chosen = saveFile(name, 'gur png\nabc\n');
    const {context, page} = await openPage(browser());
    await dropAfter(page, chosen, () => rmSync(chosen));
    await page.waitForFunction(
        () => document.getElementById('summary').textContent.includes(
            'could not be read'));
    const {summary, fileStatus, results} = await shown(page);
    assert.deepEqual(results, []);
    assert.match(
        fileStatus,
        new RegExp(
            `^Could not read ${name} past byte 0: it may have changed or ` +
            'been removed since it was opened \\(.+\\)\\. The results ' +
            'before that stay\\.$'));
    assert.equal(
        summary,
        `${name}: could not be read on after 0 lines, at byte 0 of 12: ` +
            '0 decoded, 0 without answer');
    await context.close();
  });
});
