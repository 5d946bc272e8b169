// axe-core's rules over the web page, in the browser that UNSHIFT_BROWSER
// names (see browsers.js), in a light and in a dark colour scheme as the
// system would prefer it: before any result, while a long file runs, after
// results decoded and without an answer, and with a search of them moved to
// its match.  axe-core's own script is run in the page by the driver, since
// the page's policy runs no script but its own.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/accessibility.test.js

import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {before, describe, test} from 'node:test';

import {engine} from './native.js';
import {holdReads, openFile, openPage, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {numberedLines} from './test_lines.js';

const axeSource = readFileSync(
    createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Each rule that the page breaks, with where and why, in short.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) {
    await page.addScript(axeSource);
  }
  return page.evaluate(async () => {
    const found = await window.axe.run(document, {resultTypes: ['violations']});
    return found.violations.map(
        ({id, impact, nodes}) => ({
          id,
          impact,
          nodes: nodes.map(
              (node) => `${node.target.join(' ')}: ${node.failureSummary}`),
        }));
  });
}

// Whether the file's run still goes on, its progress in view: run in the
// page.
const fileRunning = () =>
    document.getElementById('summary').textContent.startsWith('Decoding') &&
    !document.getElementById('progress-box').hidden;

const {folder} = setUp({browser: false, folder: 'unshift-axe-'});
let longFile;
before(() => {
  // More than one window of the file, or more than one part, so that it
  // still runs while the page's reads after the first are held, however
  // long axe-core takes over the page.
  longFile = path.join(folder(), 'long.txt');
  const lines = numberedLines(40000, 10).map((line) => `${line}\n`).join('');
  writeFileSync(longFile, 'hello world\n' + lines.repeat(10));
});

for (const colorScheme of ['light', 'dark']) {
  describe(`the ${colorScheme} colour scheme`, () => {
    const {browser} = setUp({colorScheme});

    test('no rule broken before, during and after results', async (t) => {
      const {context, page} = await openPage(browser());
      assert.equal(
          await page.evaluate(
              () => matchMedia('(prefers-color-scheme: dark)').matches),
          colorScheme === 'dark',
          `the page does not prefer the ${colorScheme} scheme`);
      const found = {};
      found.before = await violations(page);

      await holdReads(page);
      await openFile(page, 'chosen', longFile);
      await page.waitForFunction(fileRunning);
      found.during = await violations(page);
      assert.ok(
          await page.evaluate(fileRunning),
          'the file had run to its end before axe-core had looked');

      // Found by its id: a search of the accessibility tree, as linesBox
      // makes, takes minutes in Firefox while thousands of the file's
      // results are in it.
      await page.locator('#lines').pressSequentially('gur png\nhello world');
      await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
      found.after = await violations(page);

      // The search of the results, with a match moved to and its count.
      await page.locator('#find-open').click();
      await page.locator('#find').pressSequentially('the');
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          () => document.getElementById('find-status').textContent ===
              '1 of 1 match');
      found.searched = await violations(page);
      t.diagnostic(`${engine}, ${colorScheme}: ${
          JSON.stringify(
              Object.values(found).map((list) => list.length))} rules broken`);
      assert.deepEqual(
          found, {before: [], during: [], after: [], searched: []});
      await context.close();
    });
  });
}
