// Newer work while a file is still being read, in the browser that
// UNSHIFT_BROWSER names, with the page opened from disk as in
// line_results.test.js: an edit of the box, or a second file opened, replaces
// the file whose read has not ended, and once that read ends nothing of it
// shows.  The page reads a file with Blob's arrayBuffer(); here that read is
// held open in the page until the test lets it end, so the newer work comes
// first on any machine, however quick the read.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/file_reading.test.js

import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';

import {nativeFileRuns, nativeRun, shownResultOf} from './native.js';
import {linesBox, openFile, openPage, shownResults, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser, folder} = setUp({folder: 'unshift-reading-'});

// From now on, each read of a file of this name that the page begins waits
// until releaseRead() lets it go on; other files read as ever.
async function holdReads(page, name) {
  await page.evaluate((held) => {
    const read = Blob.prototype.arrayBuffer;
    window.heldReads = [];
    Blob.prototype.arrayBuffer = function() {
      if (!(this instanceof File) || this.name !== held) return read.call(this);
      return new Promise((resolve, reject) => {
        window.heldReads.push(() => read.call(this).then(resolve, reject));
      });
    };
  }, name);
}

// Ends the first read still held, and returns once the page has taken its
// end: the page goes on from a read in the promise's reactions, which all
// run before the next task.
async function releaseRead(page) {
  await page.evaluate(async () => {
    await window.heldReads.shift()();
    await new Promise((resolve) => setTimeout(resolve, 0));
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

describe('newer work while a file is still being read', () => {
  for (const way of ['chosen', 'dropped']) {
    for (const {title, give, expected} of newerWork) {
      test(`${title}, the older file ${way}`, async () => {
        const older = saveFile('older.txt', olderText);
        const {context, page} = await openPage(browser());
        await holdReads(page, 'older.txt');
        await openFile(page, way, older);
        await page.waitForFunction(() => window.heldReads.length === 1);
        await give(page, way);
        const wanted = expected();
        await waitForSummary(page, wanted.summary);
        await releaseRead(page);
        assert.deepEqual(await shown(page), wanted);
        await context.close();
      });
    }
  }
});
