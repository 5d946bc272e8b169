// A file's runs split among workers: the parts begin just past line feeds,
// at most as many as asked and none too small, and their messages merged
// in the file's order are those of one job over the whole file, whatever
// order the parts' messages come in: line numbers counted from the file's
// start, a result's output before the next part's runs, and the runs made
// again from where a run that read across a split left the file.  The
// program is stood in for by one that reads to just past the first line
// feed or Ctrl-Z, unless its line begins with '>' (it reads one line
// more) or '!' (refused, it reads nothing); a line that begins with '+'
// has output still to come.
//
//   node --test test/file_parts.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {fileParts, splitPoints} from '../page/file_parts.js';
import {PartMerge} from '../page/part_merge.js';
import {outputMessage, runsMessage} from '../shared/messages.js';
import {FileJob} from '../worker/file_job.js';
import {Runs} from '../worker/runs.js';
import {WindowEnd} from '../worker/wasi.js';

const lineFeed = 0x0a;
const ctrlZ = 0x1a;

class MadeUpRuns extends Runs {
  constructor() {
    super(/** @type {any} */ ({wasi: {read: 0, release() {}}}));
  }

  runOn(bytes, {start, offset, size}) {
    const first = bytes[start - offset];
    const pastEnd = (from) => {
      let at = from - offset;
      while (at < bytes.length && bytes[at] !== lineFeed &&
             bytes[at] !== ctrlZ) {
        ++at;
      }
      if (at === bytes.length && offset + at < size) throw new WindowEnd();
      return Math.min(offset + at + 1, size);
    };
    if (first === 0x21) {
      this.wasi.read = start;
      return {status: 2, message: 'refused'};
    }
    let read = pastEnd(start);
    if (first === 0x3e && read < size) read = pastEnd(read);
    this.wasi.read = read;
    const output = bytes.slice(start - offset, read - offset);
    return first === 0x2b ?
        {status: 0, bytes: output, ended: false, rest: true} :
        {status: 0, bytes: output, ended: false};
  }
}

// The messages of a job over the part of the file, as a worker sends
// them: a message a run, the last one done, and the output of a result
// that still grows after it.
async function partMessages(blob, id, {from, to}, windowBytes = 64) {
  const job = new FileJob(blob, id, 20, {windowBytes, from, to});
  const runs = new MadeUpRuns();
  const messages = [];
  while (!job.done) {
    if (job.wanted !== null) {
      const {from: start, to: end} = job.wanted;
      job.take(new Uint8Array(await blob.slice(start, end).arrayBuffer()));
      continue;
    }
    const run = runs.nextFileRun(job);
    if (run === null) continue;
    messages.push(runsMessage(id, [run], job.done, job.at, job.line));
    if (run.result.rest) {
      messages.push(outputMessage(id, run.from, new Uint8Array([0x6d]), true));
    }
  }
  return messages;
}

// The merged stream of the parts' messages, each part's messages given in
// turn in the order `order` makes of the parts, and how many times the
// runs went on from a run that read across a split.
async function merged(blob, parts, order) {
  const stream = [];
  let runsOn = 0;
  const pending = [];
  // How many messages had come when the merge told that all were in.
  const allIn = [];
  const merge =
      new PartMerge(parts, (message) => stream.push(message), (part) => {
        ++runsOn;
        pending.push(part);
      }, () => allIn.push(stream.length));
  const given = await Promise.all(
      parts.map(async (part) => [part, await partMessages(blob, 1, part)]));
  for (const [part, messages] of order(given)) {
    for (const message of messages) merge.take(part, message);
  }
  while (pending.length > 0) {
    const part = pending.shift();
    for (const message of await partMessages(blob, 1, part)) {
      merge.take(part, message);
    }
  }
  assert.deepEqual(allIn, [stream.length], 'all in, told once at the end');
  return {stream, runsOn};
}

const orders = [
  ['in order', (given) => given],
  ['last part first', (given) => [...given].reverse()],
  [
    'interleaved',
    (given) => {
      const odd = given.filter((_, i) => i % 2 === 1);
      const even = given.filter((_, i) => i % 2 === 0);
      return [...odd, ...even];
    }
  ],
];

const latin1 = (text) => new Blob([Buffer.from(text, 'latin1')]);

describe('a file split among workers', () => {
  test(
      'split points: as many parts as asked, none under the least size', () => {
        assert.deepEqual(splitPoints(100, 4, 10), [25, 50, 75]);
        assert.deepEqual(splitPoints(100, 4, 40), [50]);
        assert.deepEqual(splitPoints(39, 4, 40), []);
        assert.deepEqual(splitPoints(0, 4, 40), []);
      });

  // The file, how many parts are asked, the least size of a part, the
  // parts expected (by their starts), and whether a run reads across a
  // split.
  const cross = 'ab\n'.repeat(10) + '>x\n' +
      'cd\n'.repeat(10);
  const cases = [
    ['short lines', 'ab\n'.repeat(40), 4, 8, [0, 33, 63, 93], 0],
    ['a file smaller than a part', 'ab\ncd\n', 4, 100, [0], 0],
    ['an empty file', '', 4, 1, [0], 0],
    // The split points at 20 and 39 fall within one line: the part from
    // the first would be empty, and is left out.
    [
      'an empty part',
      'ab\n' +
          'x'.repeat(40) + '\n' +
          'cd\n'.repeat(5),
      3, 1, [0, 44], 0
    ],
    // The run from '>' ends at 36, past the split at 33.
    ['a run that crosses a split', cross, 2, 1, [0, 33], 1],
    [
      'parts that end in a Ctrl-Z and within a line',
      'ab\x1acd\n'.repeat(6) + 'ef\x1a\x1a\n' +
          '\x1a\n'.repeat(6) + 'gh\x1a',
      5, 1, [0, 12, 24, 36, 47], 0
    ],
    [
      'refused lines, CR LF and results still growing',
      '!no\r\n+ab\r\n'.repeat(8) + '+x\n!\n' +
          'uv\r\n'.repeat(8),
      4, 1, [0, 30, 60, 89], 0
    ],
  ];
  for (const [title, text, count, least, starts, crossings] of cases) {
    test(`the parts merged are the whole file's runs: ${title}`, async () => {
      const blob = latin1(text);
      const parts = await fileParts(blob, count, least);
      assert.deepEqual(parts.map(({from}) => from), starts);
      assert.equal(parts[parts.length - 1].to, blob.size);
      parts.forEach((part, i) => {
        if (i > 0) assert.equal(part.from, parts[i - 1].to);
        assert.ok(part.to > part.from || blob.size === 0, 'an empty part');
      });
      const whole = await partMessages(blob, 1, {from: 0, to: blob.size});
      for (const [order, reordered] of orders) {
        const {stream, runsOn} = await merged(blob, parts, reordered);
        assert.deepEqual(stream, whole, `the parts given ${order}`);
        assert.equal(runsOn, crossings, `the runs made again, ${order}`);
      }
    });
  }
});
