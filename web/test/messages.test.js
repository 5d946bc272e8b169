// The messages between the worker and the page: a slice's results cut into
// messages short enough for the page to take in, and taken in again by the
// page's work as they were, pieces of a long result joined back.
//
//   node --test test/messages.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {Work} from '../page/work.js';
import {escapedPieces} from '../shared/copy_format.js';
import {fileMessage, linesMessage, moduleMessage, outputMessage, piecesMessage, readFromWorker, readMessage, readToWorker, resultsMessage, runsCount, runsEnd, runsMessage, shiftLines, stillGrows, stopMessage, stoppedMessage, transferFromWorker, unreadMessage, windowMessage} from '../shared/messages.js';
import {fileMessagesOf, messageBytes, messageCharacters, messagesOf} from '../worker/slice_messages.js';

import {runsOf} from './made_up_run.js';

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
      ([line]) => ({line}),
      (part) => part.length > 0 ? resultsMessage(part) : null);
}

// The characters of pieces in a message.
const size = (message) =>
    readFromWorker(message, {
      pieces: (read) => [read.pieces],
      results: (read) => read.results.map(([, r]) => r.pieces ?? []),
      runs: (read) => read.runs.map((run) => run.result.pieces ?? []),
    })
        .flat()
        .reduce((sum, piece) => sum + piece.length, 0);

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
    // An output longer than two messages, with a CR LF where the first cut
    // would fall, which it must not split.
    const output = new Uint8Array(2 * messageBytes + 10).fill(0x61);
    output.set([0x0d, 0x0a], messageBytes - 1);
    const run = (result, from, at) => ({
      from,
      line: 1,
      head: Uint8Array.of(0x78),
      size: 1,
      withinLine: false,
      onCtrlZ: false,
      result,
      at,
      skippedTo: null
    });
    const runs = [
      run({status: 0, bytes: output, ended: true}, 0, 2), run(unanswered, 2, 4)
    ];
    const messages = (id) => fileMessagesOf(id, runs, true, 4);
    const sent = messages(2);
    assert.deepEqual(
        sent.map(
            (message) => message.type === 'runs' ? message.done : message.type),
        [false, 'output', 'output', true]);
    const [, first] = sent;
    assert.deepEqual(
        [...first.bytes.subarray(0, 2)], [0x0d, 0x0a],
        'a CR LF split between messages');
    const work = new Work();
    work.openFile('older', 4);
    const file = work.openFile('newer', 4);
    // Runs of the file opened first come late, and are let go.
    for (const message of messages(file.id - 1)) work.received(message);
    assert.equal(file.runs.count, 0);
    for (const message of sent) work.received(message);
    assert.equal(file.runs.count, 2);
    assert.deepEqual(file.runs.outputOf(0), output);
    assert.deepEqual(file.runs.resultAt(0), {
      status: 0,
      pieces: escapedPieces(output),
      ended: true,
    });
    assert.deepEqual(
        runsOf(sent[3]).map(({head, result}) => [head, result]),
        [['x', unanswered]]);
    assert.equal(file.done, true);
    assert.equal(file.at, 4);
  });
});

describe('a runs message read without unpacking it', () => {
  test('where its last run ends, and its lines shifted', () => {
    const run = (from, line, at) => ({
      from,
      line,
      head: new Uint8Array(0),
      size: 0,
      withinLine: false,
      onCtrlZ: false,
      result: unanswered,
      at,
      skippedTo: at
    });
    const message = runsMessage(3, [run(0, 1, 5), run(5, 2, 9)], false);
    assert.equal(runsCount(message), 2);
    assert.equal(runsEnd(message), 9);
    // One with no runs ends where the file was left.
    assert.equal(runsEnd(runsMessage(3, [], true, 9)), 9);
    shiftLines(message, 40);
    assert.deepEqual(runsOf(message).map(({line}) => line), [41, 42]);
    // Every column goes over to the page rather than being copied, and
    // still reads the same once it has.
    const transfer = transferFromWorker(message);
    assert.equal(transfer.length, 8);
    assert.deepEqual(
        runsOf(structuredClone(message, {transfer}))
            .map(({from,
                   line,
                   at,
                   skippedTo,
                   result}) => [from, line, at, skippedTo, result]),
        [[0, 41, 5, 5, unanswered], [5, 42, 9, 9, unanswered]]);
  });
});

describe('each message read by its type', () => {
  // Each reader is a function that gives back its name and the message.
  const readers = (names) => Object.fromEntries(
      names.map((name) => [name, (message) => [name, message]]));
  const toWorker = readers(['module', 'lines', 'file', 'window', 'stop']);
  const fromWorker = readers(
      ['results', 'runs', 'pieces', 'output', 'stopped', 'read', 'unread']);
  const bytes = new Uint8Array([0, 0x61, 0x73, 0x6d]);
  // A message and the reader it must reach, after a copy between threads.
  const cases = [
    [readToWorker, toWorker, moduleMessage(bytes), 'module'],
    [readToWorker, toWorker, linesMessage(['a', 'b']), 'lines'],
    // A file's message has a `file` key, as a message of runs has.
    [readToWorker, toWorker, fileMessage(12, 3, 40), 'file'],
    [readToWorker, toWorker, windowMessage(3, bytes, ''), 'window'],
    [readToWorker, toWorker, windowMessage(3, null, 'gone'), 'window'],
    [readToWorker, toWorker, stopMessage(), 'stop'],
    [
      readFromWorker, fromWorker, resultsMessage([['a', unanswered]]), 'results'
    ],
    [readFromWorker, fromWorker, runsMessage(3, [], true), 'runs'],
    [
      readFromWorker, fromWorker, piecesMessage({line: 'a'}, ['x'], false),
      'pieces'
    ],
    [readFromWorker, fromWorker, stoppedMessage(), 'stopped'],
    [readFromWorker, fromWorker, unreadMessage(3, 'gone'), 'unread'],
    [readFromWorker, fromWorker, readMessage(3, 0, 10), 'read'],
    // An empty list is still a message of its kind.
    [readToWorker, toWorker, linesMessage([]), 'lines'],
    [
      readFromWorker, fromWorker, outputMessage(3, 0, new Uint8Array(0), true),
      'output'
    ],
  ];
  for (const [read, handlers, message, name] of cases) {
    test(`${JSON.stringify(message)} goes to ${name}`, () => {
      const copied = structuredClone(message);
      assert.deepEqual(read(copied, handlers), [name, copied]);
    });
  }

  // Messages as they were told apart by their keys, and others no reader
  // knows: each is refused, not taken for lines or results.
  const refused = [
    [readToWorker, toWorker, {lines: ['a']}, /keys \["lines"\]/],
    [readToWorker, toWorker, {moduleBytes: bytes}, /keys/],
    [readToWorker, toWorker, resultsMessage([]), /type "results"/],
    [readToWorker, toWorker, {type: 'Lines', lines: []}, /type "Lines"/],
    [readToWorker, toWorker, null, /null/],
    [readFromWorker, fromWorker, {results: []}, /keys \["results"\]/],
    [readFromWorker, fromWorker, linesMessage([]), /type "lines"/],
    [readFromWorker, fromWorker, undefined, /undefined/],
    [readFromWorker, fromWorker, 'results', /results/],
  ];
  for (const [read, handlers, data, why] of refused) {
    test(`${JSON.stringify(data) ?? data} is refused`, () => {
      assert.throws(() => read(data, handlers), why);
    });
  }
});

describe('a result still grows', () => {
  const cases = [
    ['decoded, its pieces to come', {...decoded(1), rest: true}, true],
    ['decoded, its last pieces in', {...decoded(1), rest: false}, false],
    ['decoded in one message', decoded(1), false],
    ['unanswered', unanswered, false],
  ];
  for (const [title, result, grows] of cases) {
    test(title, () => assert.equal(stillGrows(result), grows));
  }
});
