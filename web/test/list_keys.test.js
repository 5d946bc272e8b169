// Where each key that moves through the list goes, held to the list's ends.
//
//   node --test test/list_keys.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {moveFor} from '../page/list_keys.js';

test('moves from an item, held to the list', () => {
  // 50 items; an item of 100 px in a viewport of 450: 4 a page.
  for (const [key, from, to] of [
           ['ArrowDown', 10, 11], ['ArrowUp', 10, 9], ['ArrowUp', 0, 0],
           ['ArrowDown', 49, 49], ['PageDown', 10, 14], ['PageUp', 10, 6],
           ['PageUp', 2, 0], ['PageDown', 48, 49], ['Home', 30, 0],
           ['End', 3, 49], ['Tab', 3, null], ['a', 3, null],
           ['constructor', 3, null]]) {
    assert.equal(moveFor(key, from, 50, 100, 450), to, `${key} from ${from}`);
  }
});

test(
    'a page of items taller than the view moves by one; of no height, to an end',
    () => {
      assert.equal(moveFor('PageDown', 5, 50, 2000, 450), 6);
      assert.equal(moveFor('PageDown', 5, 50, 0, 450), 49);
      assert.equal(moveFor('PageUp', 5, 50, 0, 450), 0);
    });
