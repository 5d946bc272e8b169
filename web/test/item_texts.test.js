// What each kind of item says, and the rows a text takes: the parts that
// both an item's elements and its height reckoned before layout are made
// from.
//
//   node --test test/item_texts.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {lineHeadLength, outputRowsOf, rowsOf, textsOf} from '../page/item_texts.js';

import {madeUpRun as run} from './made_up_run.js';

const decoded = {
  status: 0,
  pieces: ['the cat'],
  ended: true
};
const unanswered = {
  status: 1,
  message: 'no clue word at any shift'
};

test('the texts of each kind of entry', () => {
  const cases = [
    [
      'a typed line, running', 'uif dbu', undefined, undefined, {
        where: null,
        head: 'uif dbu',
        empty: false,
        kind: 'running',
        mark: '',
        lead: 'running…',
        reason: '',
        note: null,
      }
    ],
    [
      'an empty typed line, decoded', '', decoded, undefined, {
        where: null,
        head: '(empty line)',
        empty: true,
        kind: 'decoded',
        mark: 'Decoded',
        lead: ':',
        reason: '',
        note: null,
      }
    ],
    [
      'a long typed line, cut', 'x'.repeat(lineHeadLength + 5), unanswered,
      undefined, {
        where: null,
        head: `${'x'.repeat(lineHeadLength)}… (125 characters)`,
        empty: false,
        kind: 'message',
        mark: 'No answer',
        lead: ' (exit status 1): ',
        reason: 'no clue word at any shift',
        note: null,
      }
    ],
    [
      'a run far into a file, its head cut',
      run({line: 40000, from: 1234567, head: 'ab', headBytes: 2, size: 5000}),
      decoded, 9999999, {
        where: 'Line 40,000, from byte 1,234,567',
        head: 'ab… (5,000 bytes)',
        empty: false,
        kind: 'decoded',
        mark: 'Decoded',
        lead: ':',
        reason: '',
        note: null,
      }
    ],
    [
      'an empty file', run({size: 0, head: '', headBytes: 0}), unanswered, 0, {
        where: 'Line 1, from byte 0',
        head: '(empty file)',
        empty: true,
        kind: 'message',
        mark: 'No answer',
        lead: ' (exit status 1): ',
        reason: 'no clue word at any shift',
        note: null,
      }
    ],
    [
      'a refused run that skips to the next line', run({skippedTo: 10}),
      {status: 2, message: 'too long'}, 20, {
        where: 'Line 1, from byte 0',
        head: 'abc',
        empty: false,
        kind: 'message',
        mark: 'Refused',
        lead: ' (exit status 2): ',
        reason: 'too long',
        note: 'The program gave back none of the file: the next run starts ' +
            'past this line\'s end, 10 bytes into the file.',
      }
    ],
    [
      'a failed run to the file\'s end', run({skippedTo: 20}),
      {status: null, message: 'trap'}, 20, {
        where: 'Line 1, from byte 0',
        head: 'abc',
        empty: false,
        kind: 'message',
        mark: 'Failed',
        lead: ' (no exit status): ',
        reason: 'trap',
        note: 'The program gave back none of the file, and this line runs ' +
            'to its end: nothing is left to run.',
      }
    ],
    [
      'a run on a Ctrl-Z, after another on the same line', run({
        from: 8,
        size: 0,
        head: '',
        headBytes: 0,
        withinLine: true,
        onCtrlZ: true
      }),
      decoded, 20, {
        where: 'Within line 1, from byte 8',
        head: '(Ctrl-Z: the input ends at once)',
        empty: true,
        kind: 'decoded',
        mark: 'Decoded',
        lead: ':',
        reason: '',
        note: null,
      }
    ],
  ];
  for (const [name, key, result, fileSize, expected] of cases) {
    assert.deepEqual(textsOf(key, result, fileSize), expected, name);
  }
});

test('rows: each line at least one, a long one wrapped', () => {
  for (const [text, columns, rows] of [
           ['', 10, 1], ['abc', 10, 1], ['x'.repeat(10), 10, 1],
           ['x'.repeat(11), 10, 2], ['a\n\nb', 10, 3], ['a\n', 10, 2], [
             'x'.repeat(25) + '\n' +
                 'y'.repeat(5),
             10, 4
           ]]) {
    assert.equal(rowsOf(text, columns), rows, JSON.stringify(text));
  }
});

// A block of output laid out as the browser does: a line feed at its end
// closes the last row and starts none, one before it starts an empty row.
test('rows of output: no row after a closing line feed', () => {
  for (const [text, rows] of [
           ['', 1], ['\n', 1], ['the cat\n', 1], ['a\n\n', 2], ['a\nb', 2],
           ['x'.repeat(11) + '\n', 2]]) {
    assert.equal(outputRowsOf(text, 10), rows, JSON.stringify(text));
  }
});
