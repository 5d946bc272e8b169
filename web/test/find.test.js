// The page's own search of its results, in the browser that UNSHIFT_BROWSER
// names, with the page opened from disk as in line_results.test.js: over a
// file of thousands of runs, of which the page holds only those near the
// window, each match that the search moves to is focused, wholly in view,
// and the native program's run; the count follows results that come in
// while it searches.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/find.test.js

import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {before, describe, test} from 'node:test';

import {nativeFileRuns, nativeResult, shownResultOf} from './native.js';
import {afterFrames, barShown, field, linesBox, openFile, openPage, pressInField, search, statusOf, summaryOf, waitForStatus, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {shifted} from './test_lines.js';

const {browser, folder} = setUp({folder: 'unshift-find-'});

// The line's number in letters, a for 0 to j for 9, which the program's
// shift gives back as they were, where it moves digits too.
const lettered = (line) =>
    String(line).replace(/\d/g, (digit) => String.fromCharCode(97 + +digit));

// Lines that decode, each to "the line" and its number in letters, but one
// in ten, which has no answer; line 1,500 is two runs, split by a Ctrl-Z. Their
// outputs together are more than the worker sends in one message.
const lineCount = 4000;
const splitLine = 1500;
function fileText() {
  const lines = [];
  for (let line = 1; line <= lineCount; ++line) {
    if (line === splitLine) {
      lines.push(
          `${shifted(`the line ${line}`, 3)}\x1a${shifted('the cat', 5)}`);
    } else if (line % 10 === 3) {
      lines.push(`abc def ${line}`);
    } else {
      lines.push(shifted(
          `the line ${lettered(line)} and the rest of it, ${
                                    'more of it. '.repeat(8)}`,
          line % 26));
    }
  }
  return lines.map((line) => `${line}\n`).join('');
}

let file;
let runs;
let shown;
before(() => {
  file = path.join(folder(), 'lines.txt');
  writeFileSync(file, fileText());
  runs = nativeFileRuns(file);
  shown = runs.map(shownResultOf);
});

const summary = () => `lines.txt: ${summaryOf(runs)}`;

// The indices of the runs whose output, as the page shows it, has the text
// in any case.
const runsWith = (text, count = runs.length) => shown.slice(0, count).flatMap(
    (result, index) =>
        result.output?.toLowerCase().includes(text.toLowerCase()) ? [index] :
                                                                    []);

const matchesOf = (count) => count === 1 ? '1 match' : `${count} matches`;

async function opened(way = 'chosen') {
  const {context, page} = await openPage(browser());
  await openFile(page, way, file);
  await waitForSummary(page, summary());
  return {context, page};
}

// The item that has the focus once the list has settled: its place, whether
// it is wholly in view, where its run began, and what it shows.
async function focusedItem(page) {
  return afterFrames(page, () => {
    const item = document.activeElement;
    if (item?.getAttribute('role') !== 'listitem') {
      return {focused: item?.id ?? item?.tagName ?? null};
    }
    const box = item.getBoundingClientRect();
    const text = (name) => item.querySelector(`.${name}`)?.textContent ?? null;
    return {
      index: Number(item.getAttribute('aria-posinset')) - 1,
      inView: box.top >= 0 && box.bottom <= innerHeight,
      where: text('where'),
      result: {
        status: item.dataset.status,
        outcome: text('outcome'),
        output: text('output'),
        reason: text('reason'),
      },
    };
  }, true);
}

// The focused item must be the run at index, in view, as the native
// program ran it.
async function assertFocusedOn(page, index, what) {
  const item = await focusedItem(page);
  assert.deepEqual(
      item, {
        index,
        inView: true,
        where: item.where,
        result: shown[index],
      },
      what);
  const line = item.where.match(/[Ll]ine ([\d,]+)/)[1].replaceAll(',', '');
  const from = item.where.match(/byte ([\d,]+)/)[1].replaceAll(',', '');
  assert.equal(Number(from), runs[index].start, `${what}: where it began`);
  return Number(line);
}

describe('the page\'s own search of the results', () => {
  test(
      'by text, in any case: each match in turn, round both ends', async () => {
        const {context, page} = await opened();
        const found = runsWith('line cj');
        assert.ok(found.length > 50 && found.at(-1) > 2900, 'the fixture');
        await search(page, 'text', 'LINE CJ');
        await waitForStatus(page, matchesOf(found.length));
        const moves = [
          ['Enter', 0, ''],
          ['Enter', 1, ''],
          ['Shift+Enter', 0, ''],
          ['Shift+Enter', found.length - 1, ', on from the bottom'],
          ['Enter', 0, ', on from the top'],
        ];
        for (const [key, at, round] of moves) {
          await pressInField(page, key);
          const status = `${at + 1} of ${matchesOf(found.length)}${round}`;
          await waitForStatus(page, status);
          await assertFocusedOn(page, found[at], `${key} to ${status}`);
        }
        // From the result focused, F3 and Shift+F3 move on and back, and
        // Ctrl+F comes back to the field, its text chosen.
        for (const [key, at] of [['F3', 1], ['F3', 2], ['Shift+F3', 1]]) {
          await page.keyboard.press(key);
          await waitForStatus(page, `${at + 1} of ${matchesOf(found.length)}`);
          await assertFocusedOn(page, found[at], `${key} to ${at + 1}`);
        }
        await page.keyboard.press('Control+f');
        assert.deepEqual(
            await page.evaluate(() => {
              const chosen = document.activeElement;
              return [chosen.id, chosen.selectionStart, chosen.selectionEnd];
            }),
            ['find', 0, 'LINE CJ'.length]);
        await context.close();
      });

  test('by line number: both runs of a line split by a Ctrl-Z', async () => {
    const {context, page} = await opened();
    const bytes = readFileSync(file);
    const lineStart = bytes.indexOf(`\n${shifted(`the line ${splitLine}`, 3)}`);
    const lineEnd = bytes.indexOf(0x0a, lineStart + 1);
    const onLine = runs.flatMap(
        (run, index) =>
            run.start > lineStart && run.start <= lineEnd ? [index] : []);
    assert.equal(onLine.length, 2, 'the fixture');
    await search(page, 'line', '1,500');
    await waitForStatus(page, matchesOf(2));
    for (const [at, round] of [[0, ''], [1, ''], [0, ', on from the top']]) {
      await pressInField(page, 'Enter');
      await waitForStatus(page, `${at + 1} of 2 matches${round}`);
      assert.equal(
          await assertFocusedOn(page, onLine[at], `match ${at + 1}`),
          splitLine);
    }
    await context.close();
  });

  test('by byte offset: the run that read it', async () => {
    const {context, page} = await opened('dropped');
    // A byte within a run far down the file, and the last byte of all.
    const within = runs.length - 700;
    const cases = [
      [runs[within].start + 17, within],
      [readFileSync(file).length - 1, runs.length - 1],
    ];
    for (const [byte, index] of cases) {
      await search(page, 'byte', byte.toLocaleString('en'));
      await waitForStatus(page, '1 match');
      await pressInField(page, 'Enter');
      await waitForStatus(page, '1 of 1 match');
      await assertFocusedOn(page, index, `byte ${byte}`);
    }
    await context.close();
  });

  test('no match, and what cannot be searched for, says so', async () => {
    const {context, page} = await opened();
    // Folded away until Ctrl+F among the results opens it.
    assert.deepEqual(await barShown(page), [false, 'false']);
    await page.locator('#copy').focus();
    await page.keyboard.press('Control+f');
    assert.deepEqual(await barShown(page), [true, 'true']);
    assert.equal((await focusedItem(page)).focused, 'find');
    const cases = [
      ['text', 'zebra', 'No match'],
      ['byte', '99,999,999', 'No match'],
      ['line', '12b', 'A line number is a whole number, in digits.'],
    ];
    for (const [by, text, status] of cases) {
      await search(page, by, text);
      await waitForStatus(page, status);
      await pressInField(page, 'Enter');
      await waitForStatus(page, status);
      assert.equal((await focusedItem(page)).focused, 'find', `${by} ${text}`);
    }
    // Escape folds the bar, keeping what was typed, and Find opens it again.
    await page.keyboard.press('Escape');
    assert.deepEqual(await barShown(page), [false, 'false']);
    assert.equal((await focusedItem(page)).focused, 'find-open');
    await page.keyboard.press('Enter');
    assert.deepEqual(await barShown(page), [true, 'true']);
    assert.deepEqual(
        await page.evaluate(
            () => [document.activeElement.id, document.activeElement.value]),
        ['find', '12b']);
    await context.close();
  });
});

test('the lines of the box, searched again as they are edited', async () => {
  const {context, page} = await openPage(browser());
  const lines = ['gur png', 'abc def', 'uif eph', 'gur png'];
  await linesBox(page).pressSequentially(lines.join('\n'));
  await waitForSummary(page, summaryOf(lines.map(nativeResult)));
  await search(page, 'text', 'the');
  await waitForStatus(page, matchesOf(3));
  // Lines edited above and below a match: the count follows, and the match
  // moved to is the line's place in the box now.
  await linesBox(page).focus();
  await page.keyboard.press('ControlOrMeta+Home');
  await page.keyboard.type('uif fnv\nabc\n');
  const edited = ['uif fnv', 'abc', ...lines];
  await waitForSummary(page, summaryOf(edited.map(nativeResult)));
  await waitForStatus(page, matchesOf(4));
  await search(page, 'line', '5');
  await waitForStatus(page, '1 match');
  await pressInField(page, 'Enter');
  await waitForStatus(page, '1 of 1 match');
  const item = await focusedItem(page);
  assert.deepEqual(
      item,
      {index: 4, inView: true, where: null, result: nativeResult(edited[4])});
  // A byte offset is a file's alone.
  await search(page, 'byte', '0');
  await waitForStatus(
      page, 'Only a file\'s runs have byte offsets: open one to find by them.');
  await context.close();
});

// From now on the page's worker's messages to the page wait in the page
// until the test lets each go on, in order: the worker's handler, which the
// page set before, is found at the page's next message to the worker and
// given the messages only as they are let go.  The worker's asks for a
// window of the file go on at once, since its runs wait on the answer.
async function holdMessages(page) {
  await page.evaluate(() => {
    const post = Worker.prototype.postMessage;
    window.heldMessages = [];
    Worker.prototype.postMessage = function(...args) {
      if (!window.letMessageGo) {
        const handler = this.onmessage;
        this.onmessage = (event) => event.data.type === 'read' ?
            handler.call(this, event) :
            window.heldMessages.push(event);
        window.letMessageGo = () =>
            handler.call(this, window.heldMessages.shift());
      }
      return post.apply(this, args);
    };
  });
}

test(
    'a search while the file still comes in counts each run as it comes',
    async () => {
      const {context, page} = await openPage(browser());
      await holdMessages(page);
      await search(page, 'text', 'line cj');
      await waitForStatus(page, 'No match');
      await openFile(page, 'chosen', file);
      await page.waitForFunction(
          () => window.heldMessages.some(({data}) => data.done));
      const sizes = await page.evaluate(
          () => window.heldMessages.map(({data}) => data.runs?.count ?? 0));
      assert.ok(
          sizes.filter((size) => size > 0).length >= 2,
          `the file came in one message: ${sizes}`);
      let came = 0;
      let moved = false;
      for (const [index, size] of sizes.entries()) {
        await page.evaluate(() => window.letMessageGo());
        came += size;
        if (index === sizes.length - 1) break;
        const found = runsWith('line cj', came);
        const soFar = found.length === 0 ? 'No match so far' :
                                           `${matchesOf(found.length)} so far`;
        await waitForStatus(page, moved ? `1 of ${soFar}` : soFar);
        // A match moved to while the rest still comes.
        if (!moved && found.length > 0) {
          await pressInField(page, 'Enter');
          await waitForStatus(page, `1 of ${soFar}`);
          await assertFocusedOn(page, found[0], 'the first match so far');
          moved = true;
        }
      }
      assert.ok(moved, 'no match came before the last message');
      await waitForSummary(page, summary());
      await waitForStatus(
          page, `1 of ${matchesOf(runsWith('line cj').length)}`);
      await context.close();
    });
