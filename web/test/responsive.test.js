// The web page while it works, in the browser that UNSHIFT_BROWSER names
// (chromium, firefox or webkit; see browsers.js), with the page opened from
// disk, as in line_results.test.js: what the summary says while lines run,
// results too long to lay out at once, which must still hold every byte, and
// the headings of the lines.  The longest task and animation frame on the
// page's main thread after a paste, and the time the page's handler takes
// for a keystroke, are reported as diagnostics where the engine has them,
// never held to a limit.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {pastedName} from '../page/pasted_text.js';

import {copiedLineOf, nativeRun, shownResultOf} from './native.js';
import {linesBox, measure, openPage, paste, resetMeasures, summariesTold, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {numberedLines} from './test_lines.js';

// What the page shows of a decoded line's output, and its line in the copy,
// from the native program's bytes.
function nativeDecoded(line) {
  const run = nativeRun(line);
  assert.equal(
      run.status, 0, `the native program decodes ${line.slice(0, 20)}`);
  return {shown: shownResultOf(run).output, copied: copiedLineOf(run)};
}

const {browser} = setUp();

describe('results too long to lay out at once', () => {
  // Each row: what the line gives, and the line.
  const longResults = [
    [
      'a million line ends',
      'sgd ' +
          '\t'.repeat(1e6)
    ],
    [
      '4 MiB of escapes',
      'sgd ' +
          '\x01'.repeat(1e6)
    ],
  ];
  for (const [name, line] of longResults) {
    test(`${name}: every byte shown and copied`, async (t) => {
      const {context, page} = await openPage(browser());
      const expected = nativeDecoded(line);
      await resetMeasures(page);
      // Too large for the box, the paste runs as a file of its text.
      await paste(page, line);
      await waitForSummary(
          page, `${pastedName}: 1 line: 1 decoded, 0 without answer`);
      t.diagnostic(`${name}: longest after the paste ${
          JSON.stringify(await measure(page))} ms`);
      const shown = await page.evaluate(
          () => document.querySelector('#results .output').textContent);
      assert.ok(shown === expected.shown, 'the page shows other bytes');
      await page.getByRole('button', {name: 'Copy all results'}).click();
      await page.getByRole('status')
          .filter({hasText: 'Copied 1 result.'})
          .waitFor();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.ok(
          copied === expected.copied + '\n', 'the copy holds other bytes');
      await context.close();
    });
  }
});

describe('while lines run', () => {
  test(
      'the summary tells the run, not the text before; keystrokes after',
      async (t) => {
        const {context, page} = await openPage(browser());
        const box = linesBox(page);
        await box.pressSequentially('gur png');
        await waitForSummary(page, '1 line: 1 decoded, 0 without answer');
        const lines = numberedLines(10000);
        await resetMeasures(page);
        await box.press('End');
        await paste(page, '\n' + lines.join('\n'));
        const final = '10,001 lines: 10,001 decoded, 0 without answer';
        await waitForSummary(page, final);
        const told = await summariesTold(page);
        assert.deepEqual(
            [...new Set(told)], ['Decoding 10,001 lines…', final],
            'the summary said something else while the lines ran');
        t.diagnostic(`10,001 lines: longest after the input ${
            JSON.stringify(await measure(page))} ms`);
        // Each keystroke's handler, from the browser's own event timing.
        await page.evaluate(() => {
          const times = [];
          const observer = new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
              if (entry.name === 'input') {
                times.push(entry.processingEnd - entry.processingStart);
              }
            }
          });
          observer.observe({type: 'event', durationThreshold: 16});
          window.keystrokeTimes = times;
        });
        await box.press('ControlOrMeta+Home');
        await box.pressSequentially('gur ');
        await waitForSummary(page, final);
        await new Promise((resolve) => setTimeout(resolve, 200));
        const times = await page.evaluate(() => window.keystrokeTimes);
        t.diagnostic(`keystrokes at the top of 10,001 lines, handler ms: ${
            JSON.stringify(
                times.map(Math.round))} (of events of 16 ms or more)`);
        await context.close();
      });
});

describe('the lines\' headings', () => {
  test('keep every space, as the line has them', async () => {
    const {context, page} = await openPage(browser());
    const lines = ['foe.  uif dbu', '  uif   dbu  '];
    const box = linesBox(page);
    await box.pressSequentially(lines.join('\n'));
    await waitForSummary(page, '2 lines: 2 decoded, 0 without answer');
    // Each heading's text, if its style keeps every space; a result out of
    // view is not laid out, so its rendered text cannot be read.
    const headings = await page.evaluate(
        () => [...document.querySelectorAll('#results .line')].map(
            (heading) => {
              const style = getComputedStyle(heading);
              const keepsSpaces = ['pre', 'pre-wrap', 'break-spaces'].includes(
                  style.whiteSpace);
              return keepsSpaces ? heading.textContent : null;
            }));
    assert.deepEqual(headings, lines);
    await context.close();
  });
});
