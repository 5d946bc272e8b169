// Large pastes in the browser that UNSHIFT_BROWSER names (see browsers.js),
// with the page opened from disk, as in line_results.test.js: a thousand
// lines and ten thousand, each held to the native program, a line of 1 MiB,
// and edits that come while the lines run.  The times and the longest tasks
// of the pastes are reported as diagnostics, never held to a limit.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/large_pastes.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {pastedName} from '../page/pasted_text.js';

import {mebibyte, nativeResult} from './native.js';
import {assertClean, linesBox, measure, openPage, paste, resetMeasures, shownResults, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {linesOf, manyLines, numberedLines} from './test_lines.js';

const {browser} = setUp();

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
    const {size, items} = await page.evaluate(() => {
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
    // Each text as the page sees it, at once, and the edit in the same
    // task as the first text: a real paste and select-all in a box of
    // 10,000 lines take seconds on a loaded machine, and a round trip from
    // the test to the page can take longer than the worker's runs of every
    // line.  The worker takes the edit between two of its slices, after the
    // first at most, and a slice of about 12 ms is far from 10,000 runs.
    const superseded = linesOf(manyLines(10000));
    await page.evaluate((texts) => {
      const box = document.getElementById('lines');
      for (const text of texts) {
        box.value = text;
        box.dispatchEvent(new InputEvent('input', {inputType: 'insertText'}));
      }
    }, [superseded.join('\n'), 'gur png\nhello world']);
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
