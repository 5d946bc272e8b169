// The list of results in the browser that UNSHIFT_BROWSER names, with the
// page opened from disk, as in line_results.test.js: only the items near the
// viewport are in the page, yet the list is as tall as all of its items,
// tells a screen reader each item's place in the whole, and every item is
// reached by scrolling and from the keyboard.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/result_list.test.js

import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';

import {nativeResult} from './native.js';
import {afterFrames, holdReads, linesBox, openFile, openPage, pressInField, readItems, search, shownItems, waitForStatus, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {numberedLines} from './test_lines.js';

const {browser, folder} = setUp({folder: 'unshift-list-'});

// A file of these lines, opened as a user opens it.
async function opened(page, name, lines) {
  const file = path.join(folder(), name);
  writeFileSync(file, lines.join('\n') + '\n');
  await openFile(page, 'chosen', file);
}

// Every item with its place and its box, in pixels from the top of the
// list, with the list's height read at the same moment; and the list's
// height once the page is back at its top, where the items further down
// are out of view again.
async function itemBoxes(page) {
  const items = await readItems(page, (item, list) => {
    const top = list.getBoundingClientRect().top;
    const box = item.getBoundingClientRect();
    return {
      place: Number(item.getAttribute('aria-posinset')),
      size: Number(item.getAttribute('aria-setsize')),
      top: box.top - top,
      bottom: box.bottom - top,
      room: parseFloat(getComputedStyle(item).marginBottom),
      height: list.getBoundingClientRect().height,
    };
  }, true);
  const height = await afterFrames(
      page,
      () => document.getElementById('results').getBoundingClientRect().height,
      true);
  return {height, items};
}

describe('the list', () => {
  test('is as tall as its items, whatever their heights', async () => {
    const {context, page} = await openPage(browser());
    // Results of every height: short and long, decoded and not, and a line
    // that wraps many times.
    const lines = [
      'uif dbu', 'hello world',
      'uif ' +
          'b'.repeat(700),
      '', 'xyz', 'uijt jt b uftu.', 'uif dbu '.repeat(60), 'no', 'uif',
      'uif dbu.', 'last'
    ];
    await opened(page, 'eleven.txt', lines);
    await waitForSummary(
        page, 'eleven.txt: 11 lines: 5 decoded, 6 without answer');
    const {height, items} = await itemBoxes(page);
    assert.deepEqual(
        items.map((item) => [item.place, item.size]),
        lines.map((_, index) => [index + 1, 11]));
    // Each item starts where the one before ends, with its room after it,
    // and the list ends with the last.
    items.forEach((item, index) => {
      const start =
          index === 0 ? 0 : items[index - 1].bottom + items[index - 1].room;
      assert.ok(
          Math.abs(item.top - start) < 1,
          `item ${index + 1} at ${item.top}, not ${start}`);
    });
    // The list is as tall with its items in view as with them out of view,
    // where a decoded result's output takes the rows reckoned for it.
    const last = items[items.length - 1];
    const end = last.bottom + last.room;
    for (const [when, tall] of [
             ['in view', last.height], ['at the top', height]]) {
      assert.ok(
          Math.abs(tall - end) < 1,
          `the list is ${tall} px tall ${when}, its items ${end}`);
    }
    await context.close();
  });

  test('of 40,000 runs: a few items in the page, each reached', async (t) => {
    const {context, page} = await openPage(browser());
    const lines = numberedLines(40000);
    await opened(page, 'many.txt', lines);
    await waitForSummary(
        page, 'many.txt: 40,000 lines: 40,000 decoded, 0 without answer');
    const sizes = await page.evaluate(
        () => [...document.querySelectorAll('#results li')].map(
            (item) => item.getAttribute('aria-setsize')));
    t.diagnostic(`${sizes.length} items in the page`);
    assert.ok(sizes.length < 200, `${sizes.length} items in the page at once`);
    assert.deepEqual(new Set(sizes), new Set(['40000']));
    // From the keyboard: the list is one stop of Tab, and the keys move
    // through it, each item brought into view.
    const focused = () => page.evaluate(() => {
      const item = document.activeElement;
      const box = item.getBoundingClientRect();
      return {
        place: Number(item.getAttribute('aria-posinset')),
        output: item.querySelector('.output')?.textContent,
        inView: box.top >= 0 && box.bottom <= innerHeight,
        // Tab comes back to the item focused, and to no other.
        tabStops: [...document.querySelectorAll('#results [tabindex="0"]')].map(
            (stop) => stop === item),
      };
    });
    const shown = (index) => ({
      place: index + 1,
      output: nativeResult(lines[index]).output,
      inView: true,
      tabStops: [true],
    });
    await page.locator('#results li[tabindex="0"]').focus();
    for (const [key, index] of [
             ['End', 39999], ['ArrowUp', 39998], ['Home', 0],
             ['ArrowDown', 1]]) {
      await page.keyboard.press(key);
      assert.deepEqual(await focused(), shown(index), `after ${key}`);
    }
    await page.keyboard.press('PageDown');
    const paged = await focused();
    assert.ok(
        paged.place > 3 && paged.inView, `PageDown went to ${paged.place}`);
    // A click puts the keyboard's place where it clicked.
    await page.locator(`#results li[aria-posinset="${paged.place - 1}"]`)
        .click();
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await focused(), shown(paged.place - 3), 'after a click');
    // By scrolling: at the end of the list, its last items in order.
    await page.evaluate(() => {
      document.activeElement.blur();
      const list = document.getElementById('results');
      scrollTo(0, list.getBoundingClientRect().bottom + scrollY - innerHeight);
    });
    const tail = await afterFrames(
        page,
        () => [...document.querySelectorAll('#results li')].map(
            (item) => Number(item.getAttribute('aria-posinset'))));
    assert.equal(tail[tail.length - 1], 40000);
    assert.deepEqual(
        tail, tail.map((_, i) => tail[0] + i),
        'the items in the page follow each other');
    // Numbers of five digits and more, written as the counts are, end
    // before the texts beside them begin.
    const numbers = await page.evaluate(
        () => [...document.querySelectorAll('#results li')].map((item) => {
          const number = getComputedStyle(item, '::before');
          // Placed from the item's padding box, inside its border.
          const end = item.getBoundingClientRect().left + item.clientLeft +
              parseFloat(number.left) + parseFloat(number.width);
          return {
            number: item.dataset.number,
            place: Number(item.getAttribute('aria-posinset')),
            clear: [...item.children].every(
                (part) => part.getBoundingClientRect().left >= end),
          };
        }));
    assert.deepEqual(numbers, numbers.map(({place}) => ({
                                            number: place.toLocaleString('en'),
                                            place,
                                            clear: true,
                                          })));
    await context.close();
  });

  test(
      'of 500,000 runs, far taller than an engine lays out: every item reached',
      async (t) => {
        const {context, page} = await openPage(browser());
        const count = 500000;
        const lines = numberedLines(count);
        const froms = [0];
        for (const line of lines) {
          froms.push(froms[froms.length - 1] + line.length + 1);
        }
        const begun = performance.now();
        await opened(page, 'half a million.txt', lines);
        // Scrolled to the end once the list is far past what is laid out,
        // then left there while the rest come in.
        await page.waitForFunction(
            () => Number(document.querySelector('#results li')
                             ?.getAttribute('aria-setsize')) >= 200000,
            null, {timeout: 300000, polling: 50});
        await page.evaluate(() => scrollTo(0, 1e9));
        await waitForSummary(
            page,
            'half a million.txt: 500,000 lines: 500,000 decoded, 0 without answer');
        t.diagnostic(`all in after ${
            ((performance.now() - begun) / 1000).toFixed(1)} s`);
        const number = (n) => n.toLocaleString('en');
        const shown = (index) => ({
          place: index + 1,
          size: count,
          where: `Line ${number(index + 1)}, from byte ${number(froms[index])}`,
          output: nativeResult(lines[index]).output,
          inView: true,
          hit: true,
        });
        // Run in the page: what an item shows, whether it is wholly in the
        // window, and whether a click at its middle would reach it.
        const seen = (item) => {
          const box = item.getBoundingClientRect();
          const middle = document.elementFromPoint(
              box.left + box.width / 2,
              (Math.max(box.top, 0) + Math.min(box.bottom, innerHeight)) / 2);
          return {
            place: Number(item.getAttribute('aria-posinset')),
            size: Number(item.getAttribute('aria-setsize')),
            where: item.querySelector('.where')?.textContent,
            output: item.querySelector('.output')?.textContent,
            inView: box.top >= 0 && box.bottom <= innerHeight,
            hit: item.contains(middle),
          };
        };
        const focused = () =>
            afterFrames(page, `() => (${seen})(document.activeElement)`, true);
        // Every item wholly in the window, in order.
        const inWindow = () => afterFrames(
            page, `() => [...document.querySelectorAll('#results li')]
                 .map(${seen}).filter((item) => item.inView)
                 .sort((a, b) => a.place - b.place)`,
            true);
        const scrolled = (to) => page.evaluate((share) => {
          document.activeElement.blur();
          const list = document.getElementById('results');
          const top = list.getBoundingClientRect().top + scrollY;
          scrollTo(0, top + share * (list.offsetHeight - innerHeight));
        }, to);
        // How far down the page the scroll bar stands, and how far into
        // the list the first item wholly in view is.
        const thumbAndView = async () => {
          const [first] = await inWindow();
          const thumb = await page.evaluate(() => {
            const list = document.getElementById('results');
            const top = list.getBoundingClientRect().top + scrollY;
            return (scrollY - top) / (list.offsetHeight - innerHeight);
          });
          return {thumb, view: (first.place - 1) / count};
        };
        {
          // What came in after the scroll moved the scroll bar to tell the
          // place in view, and the next step of the wheel moves on from it.
          const {thumb, view} = await thumbAndView();
          assert.ok(
              Math.abs(thumb - view) < 0.01,
              `the scroll bar at ${thumb} as the view shows ${view}`);
          await page.evaluate(() => scrollBy(0, 300));
          const next = await thumbAndView();
          assert.ok(
              Math.abs(next.view - view) < 0.001,
              `a step of the wheel moved the view from ${view} to ${
                  next.view}`);
        }
        // The list is laid out, and far shorter than its items.
        const laidOut = await page.evaluate(
            () => document.getElementById('results').offsetHeight);
        t.diagnostic(`the list is laid out ${laidOut} px tall`);
        assert.ok(laidOut > 1e6 && laidOut < 17895697, `${laidOut} px`);

        // From the keyboard, to each end and back.
        await page.locator('#results li[tabindex="0"]').focus();
        for (const [key, index] of [
                 ['End', count - 1], ['ArrowUp', count - 2], ['Home', 0],
                 ['End', count - 1]]) {
          await page.keyboard.press(key);
          assert.deepEqual(await focused(), shown(index), `after ${key}`);
        }

        // The search, by line number, to an item in the middle, on from the
        // top since the keyboard's place is the last item, and to one near
        // the end, each focused in the window.
        for (const [index, round] of [
                 [312344, ', on from the top'], [count - 3, '']]) {
          await search(page, 'line', number(index + 1));
          await waitForStatus(page, '1 match');
          await pressInField(page, 'Enter');
          await waitForStatus(page, `1 of 1 match${round}`);
          assert.deepEqual(
              await focused(), shown(index), `line ${index + 1} searched`);
        }
        // The search's bar folded away again, so that the list starts where
        // it did at the page's top.
        await pressInField(page, 'Escape');

        // A drag of the scroll bar to the middle lands in proportion, and
        // the items there read as the native program's runs.
        await scrolled(0.5);
        const middle = await inWindow();
        assert.ok(middle.length > 0, 'no item in the window');
        const at = middle[0].place - 1;
        assert.ok(
            Math.abs(at - count / 2) < count / 200,
            `the middle of the scroll bar shows item ${at + 1}`);
        assert.deepEqual(middle, middle.map((_, i) => shown(at + i)));
        // Scrolls of a few hundred pixels move every item about the
        // viewport as far, as the items laid out one to one move with it.
        // Those within half a viewport's height of it are in the window,
        // which holds the items a viewport beyond each edge at least.  The
        // item the keyboard left, here the one near the end that the search
        // reached, stays in the page as the Tab stop, out of the window at
        // its scaled place, which a move of the window shifts by other than
        // the scroll.
        const tops = (near) => page.evaluate((near) => {
          const tops = {};
          for (const item of document.querySelectorAll('#results li')) {
            const box = item.getBoundingClientRect();
            if (!near ||
                (box.bottom > -innerHeight / 2 &&
                 box.top < innerHeight * 1.5)) {
              tops[item.getAttribute('aria-posinset')] = box.top;
            }
          }
          return tops;
        }, near);
        // The page scrolls by other than the step where the window moves.
        let windowMoves = 0;
        for (const step of [...Array(12).fill(300), ...Array(12).fill(-300)]) {
          const before = await tops(true);
          await page.evaluate((by) => {
            window.scrolledFrom = scrollY;
            scrollBy(0, by);
          }, step);
          await afterFrames(page, () => null, true);
          if (await page.evaluate(() => scrollY - window.scrolledFrom) !==
              step) {
            ++windowMoves;
          }
          const after = await tops(false);
          const moves = Object.keys(before)
                            .filter((place) => place in after)
                            .map((place) => after[place] - before[place]);
          assert.ok(moves.length > 0, 'no item stayed in the page');
          for (const move of moves) {
            assert.ok(
                Math.abs(move + step) <= 1,
                `a scroll of ${step} px moved an item ${move} px`);
          }
        }
        assert.ok(windowMoves > 1, `the window moved ${windowMoves} times`);
        // Scrolls of several viewports in one go, as of Space pressed twice
        // or the wheel's steps piled up in a long frame, move the list as
        // far, item by item.
        for (const viewports of [-2, 4, -4, 2]) {
          const [before, second] = await inWindow();
          const pitch = await page.evaluate(([a, b]) => {
            const box = (place) =>
                document.querySelector(`#results li[aria-posinset="${place}"]`)
                    .getBoundingClientRect();
            return box(b).top - box(a).top;
          }, [before.place, second.place]);
          const by = await page.evaluate((viewports) => {
            const by = viewports * innerHeight;
            scrollBy(0, by);
            return by;
          }, viewports);
          const [after] = await inWindow();
          const expected = by / pitch;
          assert.ok(
              Math.abs(after.place - before.place - expected) <= 1.5,
              `a scroll of ${viewports} viewports moved ${
                  after.place - before.place} items, not ${expected}`);
        }
        // On from there by the keyboard.
        const [from] = await inWindow();
        await page.locator(`#results li[aria-posinset="${from.place}"]`)
            .click();
        await page.keyboard.press('ArrowDown');
        assert.deepEqual(await focused(), shown(from.place), 'ArrowDown');
        await page.keyboard.press('PageDown');
        const paged = await focused();
        assert.ok(paged.place > from.place + 2, `PageDown to ${paged.place}`);
        assert.deepEqual(paged, shown(paged.place - 1), 'PageDown');
        // Out to what follows the list, at the page's end, and back.
        await page.keyboard.press('Tab');
        await afterFrames(page, () => null, true);
        await page.keyboard.press('Shift+Tab');
        assert.deepEqual(
            await focused(), shown(paged.place - 1), 'after Shift+Tab');

        // A scroll to the page's top, then to its bottom, shows the first
        // item, then the last.
        const scrolledTo = (y) => page.evaluate((to) => {
          document.activeElement.blur();
          scrollTo(0, to);
        }, y);
        await scrolledTo(0);
        assert.deepEqual((await inWindow())[0], shown(0), 'at the top');
        await scrolledTo(1e9);
        const end = await inWindow();
        assert.deepEqual(end[end.length - 1], shown(count - 1), 'at the end');
        await context.close();
      });

  test(
      'Tab out and Shift+Tab back: the item left, wholly in view', async () => {
        const {context, page} = await openPage(browser());
        const lines = numberedLines(300);
        await opened(page, 'three hundred.txt', lines);
        await waitForSummary(
            page,
            'three hundred.txt: 300 lines: 300 decoded, 0 without answer');
        const focused = () => page.evaluate(() => {
          const item = document.activeElement;
          const box = item.getBoundingClientRect();
          return {
            place: Number(item.getAttribute('aria-posinset')),
            inView: box.top >= 0 && box.bottom <= innerHeight,
          };
        });
        const inList = () => page.evaluate(
            () => document.getElementById('results').contains(
                document.activeElement));
        await page.locator('#results li[tabindex="0"]').focus();
        for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowDown');
        assert.deepEqual(await focused(), {place: 5, inView: true});
        // Out to what follows the list, at the page's end, and back.
        await page.keyboard.press('Tab');
        assert.equal(await inList(), false, 'Tab leaves the list');
        // The list has followed the page's scroll to its end.
        await afterFrames(page, () => null);
        await page.keyboard.press('Shift+Tab');
        assert.deepEqual(
            await focused(), {place: 5, inView: true}, 'after Shift+Tab');
        // Out again, and the page scrolled to where the item left is mostly
        // above the window.
        await page.keyboard.press('Tab');
        await page.evaluate(() => {
          const item = document.querySelector('#results li[aria-posinset="5"]');
          const box = item.getBoundingClientRect();
          scrollBy(0, Math.round(box.top + box.height * 0.7));
        });
        await afterFrames(page, () => null);
        await page.keyboard.press('Shift+Tab');
        assert.deepEqual(
            await focused(), {place: 5, inView: true},
            'after Shift+Tab, scrolled');
        await context.close();
      });

  test('read through by scrolling, every item in its place', async () => {
    const {context, page} = await openPage(browser());
    const lines =
        numberedLines(1500, 10).map((line, i) => i % 3 ? line : `line ${i}`);
    await opened(page, 'some.txt', lines);
    await waitForSummary(
        page, 'some.txt: 1,500 lines: 1,000 decoded, 500 without answer');
    const items = await shownItems(page);
    assert.equal(items.length, 1500);
    assert.deepEqual(items.map((item) => item.line), lines);
    assert.deepEqual(
        items.map((item) => item.status),
        lines.map((_, i) => i % 3 ? '0' : '1'));
    await context.close();
  });

  test(
      'what is in view stays as the progress above the list hides',
      async () => {
        const {context, page} = await openPage(browser());
        // More than one window of the file, or more than one part, so that
        // it still runs while the page's reads after the first are held,
        // once its progress shows, after a quarter of a second, and the page
        // has scrolled.
        const file = path.join(folder(), 'long.txt');
        writeFileSync(
            file,
            numberedLines(40000, 10)
                .map((line) => `${line}\n`)
                .join('')
                .repeat(10));
        await holdReads(page);
        await openFile(page, 'chosen', file);
        await page.waitForFunction(
            () => !document.getElementById('progress-box').hidden &&
                document.getElementById('results').offsetHeight > 10000);
        // Into the list, the progress above the window.
        await page.evaluate(() => {
          const list = document.getElementById('results');
          scrollTo(0, list.getBoundingClientRect().top + scrollY + 5000);
        });
        const inView = () => afterFrames(
            page,
            () => ({
              box: document.getElementById('progress-box').hidden,
              items: Object.fromEntries(
                  [...document.querySelectorAll('#results li')]
                      .map((item) => [item, item.getBoundingClientRect().top])
                      .filter(([, top]) => top >= 0 && top < innerHeight)
                      .map(([item, top]) => [item.dataset.number, top])),
            }),
            true);
        const before = await inView();
        assert.equal(before.box, false, 'the progress shows');
        assert.ok(Object.keys(before.items).length > 2, 'items in view');
        await page.evaluate(() => document.getElementById('stop').click());
        await page.waitForFunction(
            () => document.getElementById('summary').textContent.includes(
                'stopped after'));
        const after = await inView();
        assert.equal(after.box, true, 'the progress hidden');
        for (const [number, top] of Object.entries(before.items)) {
          assert.ok(
              Math.abs(after.items[number] - top) <= 1,
              `item ${number} from ${top} px to ${after.items[number]} px`);
        }
        await context.close();
      });
});

// A line of the box heads its result whole up to 120 characters, counted as
// the box counts them, whatever their bytes; a longer one is cut there and
// its length told.
describe('each result headed by its line', () => {
  const cut = (line) =>
      `${line.slice(0, 120)}… (${line.length.toLocaleString('en')} characters)`;
  const lineOf = (length, character) => 'uif ' + character.repeat(length - 4);
  // Each row: the line's length, the character that fills it, and whether
  // its heading is cut.
  const cases = [
    [119, 'b', false],
    [120, 'b', false],
    [121, 'b', true],
    [120, '\u65e5', false],
    [121, '\u65e5', true],
  ];
  test(
      'lines of 119 to 121 characters, of one byte each and of three',
      async () => {
        const {context, page} = await openPage(browser());
        const lines =
            cases.map(([length, character]) => lineOf(length, character));
        await linesBox(page).focus();
        await page.keyboard.insertText(lines.join('\n'));
        await waitForSummary(page, '5 lines: 5 decoded, 0 without answer');
        assert.deepEqual(
            (await shownItems(page)).map((item) => item.line),
            lines.map((line, i) => cases[i][2] ? cut(line) : line));
        await context.close();
      });
});
