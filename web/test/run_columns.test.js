// A file's runs as the page keeps them in columns: each run read back as
// the worker made it, through offsets past 4 GiB, an output that spans the
// arena's chunks, and a last output that grows while its entry is shown.
//
//   node --test test/run_columns.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {RunColumns} from '../page/run_columns.js';
import {escapedPieces} from '../shared/copy_format.js';
import {outputMessage, runsMessage} from '../shared/messages.js';

const unanswered = {
  status: 2,
  message: 'line too long'
};

/** A run from `from` to `at`, given its fields and output. */
const run = (from, at, fields = {}) => ({
  from,
  line: 1,
  head: Uint8Array.of(0x61, 0x5c),
  size: 2,
  withinLine: false,
  onCtrlZ: false,
  result: {status: 0, bytes: Uint8Array.of(0x62), ended: true},
  at,
  skippedTo: null,
  ...fields,
});

test('runs read back as made, past 4 GiB and across chunks', () => {
  const big = 2 ** 33 + 3;
  // More than one arena chunk of output, and a message's runs that fall
  // in two chunks of the columns.
  const long = new Uint8Array((8 << 20) + 5).fill(0x0a);
  const many = Array.from({length: 70000}, (_, i) => run(i, i + 1));
  const columns = new RunColumns();
  columns.append(runsMessage(1, many, false));
  columns.append(runsMessage(
      1,
      [
        run(70000, big, {
          line: big,
          size: big,
          withinLine: true,
          result: {status: 0, bytes: long, ended: false},
        }),
        run(big, big + 1, {
          onCtrlZ: true,
          result: unanswered,
          skippedTo: big + 1,
        }),
        run(big + 1, big + 2, {result: {...unanswered}}),
      ],
      true));
  assert.equal(columns.count, 70003);
  assert.deepEqual(columns.entryAt(69999).key, {
    from: 69999,
    line: 1,
    head: 'a\\\\',
    headBytes: 2,
    size: 2,
    withinLine: false,
    onCtrlZ: false,
    result: {status: 0, pieces: ['b'], ended: true},
    at: 70000,
    skippedTo: null,
  });
  const {key, result} = columns.entryAt(70000);
  assert.deepEqual(
      [key.from, key.line, key.size, key.withinLine, key.at],
      [70000, big, big, true, big]);
  assert.deepEqual(columns.outputOf(70000), long);
  assert.deepEqual(result, {
    status: 0,
    pieces: escapedPieces(long),
    ended: false,
  });
  const skipped = columns.entryAt(70001).key;
  assert.deepEqual(
      [skipped.onCtrlZ, skipped.skippedTo, skipped.result],
      [true, big + 1, unanswered]);
  // The same result without an answer is kept once.
  assert.equal(columns.resultAt(70002), columns.resultAt(70001));
  assert.equal(columns.atAfter(70002), big + 2);
  assert.equal(columns.kindCode(70002), 2);
  assert.equal(columns.kindCode(0), 1);
});

test('the last output grows, in its entry shown too, until it is whole', () => {
  const columns = new RunColumns();
  const first =
      {status: 0, bytes: Uint8Array.of(0x0a), ended: true, rest: true};
  columns.append(
      runsMessage(4, [run(0, 3), run(3, 9, {result: first})], false));
  assert.equal(columns.growing, true);
  const shown = columns.entryAt(1).result;
  assert.equal(shown.rest, true);
  // Output of another run is not this one's.
  assert.equal(columns.appendOutput(0, Uint8Array.of(0x78), true), false);
  assert.equal(columns.appendOutput(3, Uint8Array.of(0x5c, 0x63), false), true);
  // Many entries read meanwhile do not let the growing one go.
  for (let i = 0; i < 2000; ++i) columns.entryAt(0);
  assert.equal(columns.appendOutput(3, Uint8Array.of(0x64), true), true);
  assert.equal(columns.growing, false);
  assert.equal(shown.rest, false);
  assert.equal(shown.pieces.join(''), '\\x0a\\\\cd');
  // Read afresh once let go, it is the same.
  columns.kept.clear();
  assert.deepEqual(
      columns.resultAt(1), {status: 0, pieces: ['\\x0a\\\\cd'], ended: true});
  assert.equal(columns.appendOutput(3, Uint8Array.of(0x65), true), false);
});
