// The messages between the worker and the page: a slice's results cut into
// messages short enough for the page to take in, and taken in again by the
// page's work as they were, pieces of a long result joined back.
//
//   node --test test/messages.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {Work} from '../page/work.js';
import {messageCharacters, messagesOf, readFromWorker} from '../shared/messages.js';

const decoded = (length, pieceLength = 1000) => ({
  status: 0,
  pieces: Array.from(
      {length: Math.ceil(length / pieceLength)},
      (_, i) => String(i % 10).repeat(pieceLength)),
  ended: true,
});
const unanswered = {
  status: 1,
  message: 'no clue word'
};

// A slice of lines and its messages, as the worker makes them.
function lineMessages(results) {
  return messagesOf(
      results, ([, result]) => result, ([line], result) => [line, result],
      (part) => part.length > 0 ? {results: part} : null);
}

// The characters of pieces in a message.
const size = (message) => {
  const {kind, message: read} = readFromWorker(message);
  const pieces = kind === 'pieces' ? [read.pieces] :
      kind === 'results' ? read.results.map(([, r]) => r.pieces ?? []) :
                           read.runs.map((run) => run.result.pieces ?? []);
  return pieces.flat().reduce((sum, piece) => sum + piece.length, 0);
};

describe('a slice of lines in messages', () => {
  const cases = [
    ['short results, one message', [['a', decoded(10)], ['b', unanswered]], 1],
    [
      'results that together are too long',
      Array.from(
          {length: 5}, (_, i) => [`${i}`, decoded(messageCharacters / 3)]),
      3
    ],
    [
      'one result longer than a message, between two others',
      [
        ['a', unanswered], ['b', decoded(3 * messageCharacters)],
        ['c', decoded(10)]
      ],
      5
    ],
  ];
  for (const [title, results, count] of cases) {
    test(title, () => {
      const before = structuredClone(results);
      const messages = lineMessages(results);
      assert.deepEqual(results, before, 'the results were changed');
      assert.equal(messages.length, count);
      for (const message of messages) {
        assert.ok(
            size(message) <= messageCharacters + 1000, 'a message is too long');
      }
      // The page takes them in as the results they were.
      const work = new Work();
      work.edit(results.map(([line]) => line).join('\n'));
      for (const message of messages) work.received(message);
      for (const [line, result] of results) {
        const got = work.resultOf.get(line);
        assert.deepEqual(got.pieces, result.pieces, `${line}'s pieces`);
        assert.equal(got.status, result.status);
        assert.ok(!got.rest, `${line} still waits for pieces`);
      }
    });
  }
});

describe('a file\'s runs in messages', () => {
  test('late runs are let go; the last message says the file is done', () => {
    const run = (result, at) =>
        ({head: 'x', headBytes: 1, size: 1, result, at, skippedTo: null});
    const runs = [run(decoded(2 * messageCharacters), 2), run(unanswered, 4)];
    const messages = (id, done) => messagesOf(
        runs, (entry) => entry.result, (entry, result) => ({...entry, result}),
        (part, last) => ({file: id, runs: part, done: done && last}));
    const sent = messages(2, true);
    assert.deepEqual(
        sent.map((message) => message.done ?? 'pieces'),
        [false, 'pieces', 'pieces', true]);
    const work = new Work();
    work.openFile('older', 4);
    const file = work.openFile('newer', 4);
    // Runs of the file opened first come late, and are let go.
    for (const message of messages(file.id - 1, true)) work.received(message);
    assert.deepEqual(file.runs, []);
    for (const message of sent) work.received(message);
    assert.equal(file.runs.length, 2);
    assert.deepEqual(file.runs[0].result.pieces, runs[0].result.pieces);
    assert.equal(file.done, true);
    assert.equal(file.at, 4);
  });
});
