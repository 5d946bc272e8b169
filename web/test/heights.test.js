// The heights of the list's items and where each starts, held to sums and
// searches made the plain way over the same heights, through growing,
// shrinking and changes.
//
//   node --test test/heights.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {Heights} from '../page/heights.js';

// The same questions asked of a plain array.
function check(heights, plain) {
  assert.equal(heights.count, plain.length);
  let sum = 0;
  for (let index = 0; index <= plain.length; ++index) {
    assert.equal(heights.before(index), sum, `before ${index}`);
    if (index < plain.length) {
      assert.equal(heights.at(index), plain[index]);
      // The start, the middle and the last point of an item with room are
      // in it.
      if (plain[index] > 0) {
        assert.equal(heights.indexAt(sum), index);
        assert.equal(heights.indexAt(sum + plain[index] / 2), index);
        assert.equal(heights.indexAt(sum + plain[index] - 0.5), index);
      }
      sum += plain[index];
    }
  }
  assert.equal(heights.total(), sum);
  if (plain.length > 0) {
    assert.equal(heights.indexAt(-5), 0);
    assert.equal(heights.indexAt(sum + 1000), plain.length - 1);
  }
}

// Chunks of the usual size, and of 4 numbers, so that the counts below
// grow through many chunks, with heights in before each growth.
for (const shift of [16, 2]) {
  test(
      `sums and searches through growing, changes and shrinking, in chunks of ${
          2 ** shift}`,
      () => {
        const heights = new Heights(shift);
        const plain = [];
        // A seeded sequence, so that a failure comes again.
        let seed = 7;
        const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
        // Each step: grow to, or shrink to, a count; then change some heights.
        for (const count of [0, 1, 5, 16, 17, 40, 3, 0, 100, 1000, 999, 1025]) {
          heights.resize(count);
          plain.length = Math.min(plain.length, count);
          while (plain.length < count) plain.push(0);
          for (let i = 0; i < count; ++i) {
            const height = next() % 7 === 0 ? 0 : (next() % 400) / 4;
            heights.set(i, height);
            plain[i] = height;
          }
          check(heights, plain);
          // Changes after the first, and a grow within the room already there.
          if (count > 2) {
            heights.set(1, 123.5);
            plain[1] = 123.5;
            heights.set(count - 1, 0);
            plain[count - 1] = 0;
            check(heights, plain);
          }
        }
      });
}

test('items shrunk away leave no height behind when grown back', () => {
  const heights = new Heights();
  heights.resize(10);
  for (let i = 0; i < 10; ++i) heights.set(i, 10);
  heights.resize(4);
  heights.resize(10);
  assert.equal(heights.total(), 40);
  assert.equal(heights.at(9), 0);
});
