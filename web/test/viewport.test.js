// Which items the list holds in the page and lays out one to one, the
// scroll that shows an item, over made-up heights, and the scroll that keeps
// the list in view while the page above it changes, in a made-up page; the
// anchoring is tried with the page's positions in position_map.test.js.
//
//   node --test test/viewport.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {Heights} from '../page/heights.js';
import {keepingView, mostItems, rangeAt, scrollToShow, wantedIndices, windowAt} from '../page/viewport.js';

/** @param {number[]} values */
function heightsOf(values) {
  const heights = new Heights();
  heights.resize(values.length);
  values.forEach((value, index) => heights.set(index, value));
  return heights;
}

test('the range: a viewport beyond each edge, at most so many items', () => {
  // 100 items of 10 px; a viewport of 50 px.
  const heights = heightsOf(Array(100).fill(10));
  for (const [top, first, last] of [
           [0, 0, 10], [200, 15, 30], [255, 20, 35], [960, 91, 99],
           [5000, 99, 99]]) {
    assert.deepEqual(rangeAt(heights, top, 50), {first, last}, `at ${top}`);
  }
  // Items reckoned a pixel tall, as in a page not laid out: not every item
  // near the viewport goes in the page.
  const flat = heightsOf(Array(1000).fill(1));
  assert.deepEqual(rangeAt(flat, 0, 800), {first: 0, last: mostItems - 1});
});

test('the window: the range and as much again beyond each edge', () => {
  // 100 items of 10 px; a viewport of 50 px.
  const heights = heightsOf(Array(100).fill(10));
  for (const [top, first, last] of [
           [0, 0, 15], [200, 10, 35], [955, 85, 99], [5000, 99, 99]]) {
    assert.deepEqual(windowAt(heights, top, 50), {first, last}, `at ${top}`);
    const range = rangeAt(heights, top, 50);
    assert.ok(range.first >= first && range.last <= last);
  }
});

test('the items wanted, with the keyboard\'s in its place', () => {
  assert.deepEqual(wantedIndices(3, 5, 4), [3, 4, 5]);
  assert.deepEqual(wantedIndices(3, 5, 0), [0, 3, 4, 5]);
  assert.deepEqual(wantedIndices(3, 5, 9), [3, 4, 5, 9]);
});

test('the scroll that shows an item', () => {
  for (const [top, size, by, name] of [
           [10, 100, 0, 'in view'],
           [-40.5, 100, -41, 'above'],
           [950.2, 100, 51, 'below, to whole pixels'],
           [-10, 2000, -10, 'taller than the view, from above'],
           [300, 2000, 300, 'taller than the view, from below'],
  ]) {
    assert.equal(scrollToShow(top, size, 1000), by, name);
  }
});

// A page 600 px tall in view, a list below what is above it, and as a
// browser does, a scroll kept between the page's top and its end.
class MadeUpPage {
  /**
   * @param {number} above the height of the page above the list
   * @param {number} scrollY
   */
  constructor(above, scrollY) {
    this.above = above;
    this.list = 10000;
    this.view = 600;
    this.scrollY = 0;
    this.scrollTo(scrollY);
    /** @type {number[]} */
    this.scrolls = [];
  }

  listTop() {
    return this.above - this.scrollY;
  }

  /** @param {number} by */
  scroll(by) {
    this.scrolls.push(by);
    this.scrollTo(this.scrollY + by);
  }

  /** @param {number} y */
  scrollTo(y) {
    const end = this.above + this.list - this.view;
    this.scrollY = Math.min(Math.max(0, y), end);
  }

  /**
   * What is above the list grows by `by` pixels, or shrinks.
   * @param {number} by
   */
  grow(by) {
    this.above += by;
    this.scrollTo(this.scrollY);
  }
}

test('the list kept in view while the page above it changes', () => {
  for (const [above, scrollY, by, scrolls, name] of [
           [500.875, 3000, -38.75, [-39], 'a box above hides'],
           [500.875, 3000, 38.75, [39], 'a box above shows'],
           [500.875, 3000, 0, [], 'nothing moves'],
           [
             500.875, 1e6, -38.75, [], 'at the page\'s end, scrolled up with it'
           ],
           [
             500.875, 9880, -38.75, [-21],
             'near the end, scrolled up part of the way'
           ],
           [500.875, 300, -38.75, [], 'the list\'s top in view'],
           [500.875, 500, 38.75, [], 'the list\'s top at the window\'s'],
  ]) {
    const page = new MadeUpPage(above, scrollY);
    const before = page.listTop();
    keepingView(
        before, () => page.listTop(), (by) => page.scroll(by),
        () => page.grow(by));
    assert.deepEqual(page.scrolls, scrolls, name);
    if (before < 0) {
      assert.ok(Math.abs(page.listTop() - before) <= 0.5, name);
    } else {
      assert.equal(page.listTop(), before + page.above - above, name);
    }
  }
  // Where the list was placed with its top in view, the page is not read.
  const page = new MadeUpPage(500, 0);
  keepingView(0, () => {
    throw new Error('the page laid out');
  }, (by) => page.scroll(by), () => page.grow(-40));
  assert.deepEqual(page.scrolls, []);
  assert.equal(page.above, 460);
});
