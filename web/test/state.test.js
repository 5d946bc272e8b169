// What the web page says of its state, in the browser that UNSHIFT_BROWSER
// names (see browsers.js), with the page opened from disk: the file chooser
// names the file whose results show and no other, a status of a copy or a
// save goes with the results it told of, and the first result of a line
// typed on a phone's screen is in view.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/state.test.js

import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {before, describe, test} from 'node:test';

import {engine} from './native.js';
import {linesBox, openFile, openPage, resetMeasures, saved, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser, folder} = setUp({folder: 'unshift-state-'});
before(() => {
  writeFileSync(path.join(folder(), 'a.txt'), 'gur png\nhello world\n');
  writeFileSync(path.join(folder(), 'b.txt'), 'uif dbu\n');
});

// The name of each file that the chooser holds, as it shows them.
const chosenNames = (page) => page.evaluate(
    () => [...document.getElementById('file').files].map((file) => file.name));

const aTold = 'a.txt: 2 lines: 1 decoded, 1 without answer';

describe('the file chooser', () => {
  test(
      'names the file whose results show, and is emptied by an edit',
      async () => {
        const {context, page} = await openPage(browser());
        await openFile(page, 'chosen', path.join(folder(), 'a.txt'));
        await waitForSummary(page, aTold);
        assert.deepEqual(await chosenNames(page), ['a.txt']);
        // A file dropped shows in its place, and is named in the chooser.
        await page.dropFile(
            '#results', 'b.txt', readFileSync(path.join(folder(), 'b.txt')));
        await waitForSummary(
            page, 'b.txt: 1 line: 1 decoded, 0 without answer');
        assert.deepEqual(await chosenNames(page), ['b.txt']);
        await linesBox(page).pressSequentially('gur png');
        await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
        assert.deepEqual(
            await chosenNames(page), [],
            'the chooser names a file whose results went');
        await context.close();
      });

  test(
      'runs the same file again when chosen again, and keeps its name when the choice is cancelled',
      async () => {
        const {context, page} = await openPage(browser());
        const file = path.join(folder(), 'a.txt');
        await openFile(page, 'chosen', file);
        await waitForSummary(page, aTold);
        // The chooser as the user opens it, less the browser's dialog,
        // which a test cannot answer: the page's click listener runs, the
        // dialog does not open.  The user then cancels, and opens it
        // again to choose the same file.
        const opened = () => page.evaluate(() => {
          const chooser = document.getElementById('file');
          chooser.addEventListener(
              'click', (event) => event.preventDefault(), {once: true});
          chooser.click();
        });
        await opened();
        await page.evaluate(
            () => document.getElementById('file').dispatchEvent(
                new Event('cancel', {bubbles: true})));
        assert.deepEqual(await chosenNames(page), ['a.txt']);
        await opened();
        await resetMeasures(page);
        await openFile(page, 'chosen', file);
        // The summary told the same before: the run is seen in what it
        // said between.
        await page.waitForFunction(
            () => window.measured.told.includes('Decoding a.txt…'), null,
            {timeout: 10000});
        await waitForSummary(page, aTold);
        assert.deepEqual(await chosenNames(page), ['a.txt']);
        await context.close();
      });
});

describe('the status of a copy or a save', () => {
  // Each row: what is done after the save, the summary after it, and
  // whether the status still holds.
  const after = [
    [
      'a file opened',
      async (page) => {
        await openFile(page, 'chosen', path.join(folder(), 'a.txt'));
      },
      aTold, false
    ],
    [
      'a line changed',
      async (page) => {
        await linesBox(page).press('Backspace');
      },
      '2 lines: 1 decoded, 1 without answer', false
    ],
    [
      'a line added',
      async (page) => {
        await linesBox(page).pressSequentially('\nuif dbu');
      },
      '3 lines: 2 decoded, 1 without answer', false
    ],
    [
      'a line end added after the last line, which changes no line',
      async (page) => {
        await linesBox(page).press('Enter');
      },
      '2 lines: 1 decoded, 1 without answer', true
    ],
  ];
  for (const [what, act, told, holds] of after) {
    test(`after ${what}, ${holds ? 'stays' : 'goes'}`, async () => {
      const {context, page} = await openPage(browser());
      await linesBox(page).pressSequentially('gur png\nhello world');
      await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
      await saved(page, 'Save results');
      const status = page.locator('#copy-status');
      assert.equal(
          await status.textContent(),
          'Saved 2 results as unshift-results.txt.');
      await act(page);
      await waitForSummary(page, told);
      assert.equal(
          await status.textContent(),
          holds ? 'Saved 2 results as unshift-results.txt.' : '');
      await context.close();
    });
  }
});

describe('a phone\'s screen, 360 by 800', () => {
  test('a line typed shows its result without scrolling', async (t) => {
    const {context, page} = await openPage(browser());
    const size = await page.setViewportSize({width: 360, height: 800});
    if (size.width !== 360) {
      t.diagnostic(`${engine}: checked at ${size.width}×${size.height}: ${
          browser().limits.viewport}`);
    }
    assert.equal(size.height, 800);
    await linesBox(page).pressSequentially('gur png');
    await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
    const shown = await page.evaluate(() => {
      const box = document.querySelector('#results li').getBoundingClientRect();
      return {
        scrolled: scrollY,
        top: Math.round(box.top),
        bottom: Math.round(box.bottom),
        height: innerHeight,
      };
    });
    t.diagnostic(`${engine}: the result at ${JSON.stringify(shown)}`);
    assert.equal(shown.scrolled, 0);
    assert.ok(
        shown.top >= 0 && shown.bottom <= shown.height,
        'the result is out of view');
    await context.close();
  });
});
