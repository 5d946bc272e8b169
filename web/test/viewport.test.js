// Which items the list holds in the page, which keeps its place as heights
// change, and the scroll that shows an item, over made-up heights.
//
//   node --test test/viewport.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {Heights} from '../page/heights.js';
import {anchorAt, mostItems, rangeAt, scrollToShow, wantedIndices} from '../page/viewport.js';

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

test('the items wanted, with the keyboard\'s in its place', () => {
  assert.deepEqual(wantedIndices(3, 5, 4), [3, 4, 5]);
  assert.deepEqual(wantedIndices(3, 5, 0), [0, 3, 4, 5]);
  assert.deepEqual(wantedIndices(3, 5, 9), [3, 4, 5, 9]);
});

test('the item at the top keeps its place as heights above it change', () => {
  const heights = heightsOf(Array(10).fill(100));
  // 250 px in: item 2, 50 px of it above the viewport.
  const moved = anchorAt(heights, 250);
  heights.set(0, 130);
  heights.set(1, 90);
  assert.equal(moved(), 20);
  // The item itself, or one below, changing moves nothing.
  heights.set(2, 500);
  heights.set(5, 1);
  assert.equal(moved(), 20);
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
