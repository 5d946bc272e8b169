// The heights reckoned for items before they are laid out, from a made-up
// style: each kind of item takes its frame and rows, and a decoded output
// that grows is counted again only for its new pieces.
//
//   node --test test/estimates.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {Estimates} from '../page/estimates.js';
import {textsOf} from '../page/item_texts.js';

const metrics = {
  frame: 10,
  gap: 4,
  where: 7,
  headRow: 11,
  headColumns: 10,
  bodyRow: 13,
  bodyColumns: 20,
  outputRow: 17,
  outputColumns: 5,
  noteRow: 19,
  noteColumns: 30,
};

/** @param {Estimates} estimates */
function height(estimates, key, result, fileSize) {
  return estimates.height(textsOf(key, result, fileSize), result);
}

const fileRun = {
  from: 0,
  line: 1,
  head: 'x'.repeat(15),
  headBytes: 15,
  size: 15,
  result: {status: 1, message: ''},
  at: 16,
  skippedTo: null,
};

test('each kind of item: its frame, its head and its rows', () => {
  const estimates = new Estimates(() => metrics);
  const cases = [
    // Frame, one head row, the line "running…".
    ['running', 'abc', undefined, undefined, 10 + 11 + 13],
    // A head of two rows, the line "Decoded:", three rows of output.
    [
      'decoded', 'x'.repeat(11),
      {status: 0, pieces: ['abcdefghijkl'], ended: true}, undefined,
      10 + 2 * 11 + 13 + 3 * 17
    ],
    // No output at all still takes a row.
    [
      'decoded, empty', 'abc', {status: 0, pieces: [], ended: false}, undefined,
      10 + 11 + 13 + 17
    ],
    // "No answer (exit status 1): " and the reason, 47 characters: 3 rows.
    [
      'unanswered', 'abc', {status: 1, message: 'x'.repeat(20)}, undefined,
      10 + 11 + 3 * 13
    ],
    // A file's run adds its place; a run skipped adds its note.
    [
      'a file\'s run', fileRun, {status: 1, message: ''}, 100,
      10 + 7 + 2 * 11 + 2 * 13
    ],
    [
      'a file\'s run skipped', {...fileRun, skippedTo: 16},
      {status: 2, message: ''}, 100, 10 + 7 + 2 * 11 + 2 * 13 + 4 * 19
    ],
  ];
  for (const [name, key, result, fileSize, expected] of cases) {
    assert.equal(height(estimates, key, result, fileSize), expected, name);
  }
});

test(
    'an output that grows: its new pieces counted, and all at a new width',
    () => {
      let columns = 5;
      const estimates =
          new Estimates(() => ({...metrics, outputColumns: columns}));
      const result =
          {status: 0, pieces: ['abcdefghij'], ended: false, rest: true};
      assert.equal(estimates.outputRows(result), 2);
      // A piece of two lines, one of them wrapped; an escaped line end shown as
      // a line break.
      result.pieces.push('abcdef\nab', 'a\\x0d\\x0ab');
      assert.equal(estimates.outputRows(result), 2 + 3 + 2);
      // The count is kept: a piece changed behind it is not counted again.
      result.pieces[0] = 'x'.repeat(100);
      assert.equal(estimates.outputRows(result), 7);
      columns = 100;
      estimates.widthChanged();
      assert.equal(estimates.outputRows(result), 1 + 2 + 2);
    });
