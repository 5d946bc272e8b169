// What a search of the results means by what was typed, and which entries it
// finds: text in any case within a result's output as shown, across its
// pieces, or in its message; a line number; a byte offset of a file.
//
//   node --test test/find_rule.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {matches, queryOf} from '../page/find_rule.js';

import {madeUpRun as run} from './made_up_run.js';

const decoded = (...pieces) => ({status: 0, pieces, ended: true});

test('what each kind of search takes from what was typed', () => {
  for (const [by, typed, query] of [
           ['text', '', null],
           ['text', 'The CAT ', {by: 'text', text: 'the cat '}],
           ['line', '', null],
           ['line', '  ', null],
           ['line', '40,000', {by: 'line', line: 40000}],
           ['line', ' 007 ', {by: 'line', line: 7}],
           ['line', '1 500', {by: 'line', line: 1500}],
           ['byte', '0', {by: 'byte', byte: 0}],
           ['byte', '1_048_576', {by: 'byte', byte: 1048576}],
  ]) {
    assert.deepEqual(queryOf(by, typed), query, `${by} ${typed}`);
  }
  // A number that cannot be one says why.
  for (const [by, typed] of [
           ['line', '0'], ['line', '-3'], ['line', '1.5'], ['line', 'ten'],
           ['byte', '12a'], ['byte', '9'.repeat(20)], ['byte', '0x10']]) {
    const why = queryOf(by, typed);
    assert.equal(typeof why, 'string', `${by} ${typed}`);
    assert.match(why, /\.$/);
  }
});

test('text within a result as shown, in any case', () => {
  const text = (typed) => queryOf('text', typed);
  const cases = [
    ['within one piece', decoded('the cat sat'), 'CAT', true],
    ['across two pieces', decoded('the c', 'at sat'), 'cat s', true],
    ['across three pieces', decoded('th', 'e', ' cat'), 'the c', true],
    [
      'not made by joining what two pieces hold apart', decoded('ab', 'cd'),
      'bd', false
    ],
    ['an escape as it shows', decoded('caf\\xc3\\xa9'), '\\XC3\\xa9', true],
    ['a backslash shows doubled', decoded('a \\\\ b'), 'a \\\\ b', true],
    // A CR LF shows as a line end, which a search cannot type.
    [
      'a CR LF is no escape once shown', decoded('a\\x0d\\x0ab'), '\\x0d', false
    ],
    ['a lone CR is', decoded('a\\x0db'), 'a\\x0db', true],
    [
      'the message of a line without an answer',
      {status: 1, message: 'no clue word at any shift'}, 'Clue word', true
    ],
    ['a result still to come', undefined, 'running', false],
    ['a decoded result has no message', decoded('the cat'), 'decoded', false],
  ];
  for (const [name, result, typed, found] of cases) {
    assert.equal(matches(text(typed), 0, run({result}), result), found, name);
    assert.equal(matches(text(typed), 0, 'a line', result), found, name);
  }
});

test('a line number: a line of the box by its place, a run by its line', () => {
  const line = queryOf('line', '3');
  assert.equal(matches(line, 2, 'gur png', undefined), true);
  assert.equal(matches(line, 3, 'gur png', undefined), false);
  // Two runs of one line, split by a Ctrl-Z: both are on it.
  assert.equal(matches(line, 7, run({line: 3}), undefined), true);
  assert.equal(
      matches(line, 8, run({line: 3, withinLine: true}), undefined), true);
  assert.equal(matches(line, 2, run({line: 4}), undefined), false);
});

test('a byte offset: the run that read it', () => {
  const from10 = run({from: 10, at: 20});
  for (const [byte, found] of [
           [9, false], [10, true], [19, true], [20, false]]) {
    assert.equal(
        matches(queryOf('byte', String(byte)), 0, from10, undefined), found,
        `byte ${byte}`);
  }
  // The run over an empty file read no byte, and a line of the box is in no
  // file.
  assert.equal(
      matches(queryOf('byte', '0'), 0, run({from: 0, at: 0}), undefined),
      false);
  assert.equal(matches(queryOf('byte', '0'), 0, 'gur png', undefined), false);
});
