// How the page keeps its frames while big inputs run, in every engine
// alike: for each input, the longest gap between two animation frames after
// the input's own frame, and the time from the input to the summary of
// every result, reported as diagnostics and never held to a limit.  The
// results are held to the native program's, through the summary's counts.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     UNSHIFT_BROWSER=chromium node --test test/frames.test.js
//
// benchmark/page_frames.mjs makes the same inputs, through bigInputs, on
// two pages side by side.

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {pastedName} from '../page/pasted_text.js';

import {bigInputs} from './big_inputs.js';
import {engine, nativeFileRuns, nativeRun} from './native.js';
import {linesBox, measure, openPage, resetMeasures, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser, folder} = setUp({folder: 'unshift-frames-'});

// What the page must sum up for each input, from the native program.  The
// 10,000 lines are all alike, the clue word and a number: a spawn for each
// would cost seconds, so every hundredth stands for them.  A paste too large
// for the box runs as a file of its text.
const expectedSummaries = {
  'lines': ({lines}) => {
    const sample = lines.filter((_, index) => index % 100 === 99);
    assert.ok(
        sample.every((line) => nativeRun(line).status === 0),
        'a sampled line has no answer from the native program');
    return summaryOf(lines.map(() => ({status: 0})));
  },
  'file': ({name, distinct, repeats}) => {
    const runs = distinct.map(nativeRun);
    return `${name}: ${
        summaryOf(Array.from({length: repeats}, () => runs).flat())}`;
  },
  'pasted file': ({file}) =>
      `${pastedName}: ${summaryOf(nativeFileRuns(file))}`,
};

describe('frames while big inputs run', () => {
  for (const input of bigInputs()) {
    test(input.name, async (t) => {
      const made = input.make(folder());
      const expected = expectedSummaries[made.kind](made);
      const {context, page} = await openPage(browser());
      await resetMeasures(page);
      await input.give(page, made);
      await waitForSummary(page, expected);
      const {toAllShown, longestFrameGapAfter} = await measure(page);
      t.diagnostic(`${engine}, ${input.name}: all in after ${
          toAllShown} ms, longest gap between frames ${
          longestFrameGapAfter} ms`);
      if (made.kind === 'pasted file') {
        // The box keeps what it had, and the page says why.
        assert.equal(
            await linesBox(page).evaluate((element) => element.value), '');
        assert.match(
            await page.locator('#file-status').textContent(),
            /too large for the box/);
      }
      await context.close();
    });
  }
});
