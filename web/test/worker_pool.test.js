// The page's workers, over stand-ins that keep what the page sends them:
// each made with the module first, a file's parts given out in order, a
// worker's read answered to that worker alone, the parts' runs handed on in
// the file's order, a stop sent to every worker given a part and the later
// parts let go, lines to the first alone, and a new file stops only the
// workers it does not use.
//
//   node --test test/worker_pool.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {leastPartBytes} from '../page/file_parts.js';
import {WorkerPool} from '../page/worker_pool.js';
import {linesMessage, readMessage, runsMessage, stopMessage, windowMessage} from '../shared/messages.js';

import {madeUpRun, rawRun} from './made_up_run.js';

class StandInWorker {
  constructor() {
    this.sent = [];
    /** @type {((event: {data: unknown}) => void) | null} */
    this.onmessage = null;
  }

  postMessage(message) {
    this.sent.push(message);
  }

  terminate() {
    this.ended = true;
  }

  // What the page sent it, by type, from the `from`th message on.
  types(from = 0) {
    return this.sent.slice(from).map(({type}) => type);
  }

  tell(data) {
    this.onmessage({data});
  }
}

// A pool of at most three stand-in workers, and the workers it made.
function poolOfThree() {
  const workers = [];
  const pool = new WorkerPool(() => {
    const worker = new StandInWorker();
    workers.push(worker);
    return /** @type {any} */ (worker);
  }, new Uint8Array([0, 97, 115, 109]), 3);
  return {pool, workers};
}

// Until every task queued before, the pool's slices among them, has run.
const tasks = () => new Promise((resolve) => setTimeout(resolve, 0));

test('a file\'s parts among the workers, and what each is sent', async () => {
  const {pool, workers} = poolOfThree();
  const received = [];
  const reads = [];
  pool.listen((message) => received.push(message), async (message) => {
    reads.push(message);
    return windowMessage(message.file, new Uint8Array([message.from]), '');
  });
  assert.equal(workers.length, 1, 'the first worker is made at once');

  const line = 'ab\n';
  const size = 3 * leastPartBytes + line.length;
  const blob = new Blob([line.repeat(size / line.length)]);
  await pool.runFile(blob, 7, 20);
  assert.deepEqual(
      workers.map((worker) => worker.types()),
      [['module', 'file'], ['module', 'file'], ['module', 'file']]);
  const parts = workers.map((worker) => worker.sent[1]);
  assert.equal(parts[0].from, 0);
  assert.equal(parts[2].to, size);
  for (let i = 1; i < parts.length; ++i) {
    assert.equal(parts[i].from, parts[i - 1].to);
    assert.equal(parts[i].from % line.length, 0, 'a part begins past a line');
  }

  // A read is answered to the worker that asked.
  workers[1].tell(readMessage(7, parts[1].from - 1, parts[1].to));
  await tasks();
  assert.deepEqual(reads.map(({from}) => from), [parts[1].from - 1]);
  assert.deepEqual(
      workers.map((worker) => worker.types(2)), [[], ['window'], []]);

  // The second part's runs wait for the first's, and come with their lines
  // counted from the file's start.
  const lines = (part) => (part.to - part.from) / line.length;
  const runsOf = (index, done) => runsMessage(
      7, [rawRun(madeUpRun({
        from: parts[index].to - 3,
        at: parts[index].to,
        line: lines(parts[index])
      }))],
      done, parts[index].to, lines(parts[index]) + 1);
  workers[1].tell(runsOf(1, true));
  await tasks();
  assert.deepEqual(received, []);
  workers[0].tell(runsOf(0, true));
  await tasks();
  assert.deepEqual(
      received.map(({runs, done}) => [runs.from[0], runs.line[0], done]), [
        [parts[0].to - 3, lines(parts[0]), false],
        [parts[1].to - 3, lines(parts[0]) + lines(parts[1]), false],
      ]);

  // Once the last part is in, every worker but the first is let go, and
  // the next file makes them again.
  workers[2].tell(runsOf(2, true));
  await tasks();
  assert.deepEqual(received.map(({done}) => done), [false, false, true]);
  assert.deepEqual(
      workers.map(({ended}) => ended ?? false), [false, true, true]);
  await pool.runFile(blob, 11, 20);
  assert.equal(workers.length, 5);
  workers.splice(1, 2);

  // A stop goes to every worker given a part; lines to the first alone.
  pool.send(stopMessage());
  assert.deepEqual(
      workers.map((worker) => worker.types(2).at(-1)),
      ['stop', 'stop', 'stop']);
  // The first part's worker is kept, for the rest of its last result; the
  // others are let go, and made again for the next file.
  assert.deepEqual(
      workers.map(({ended}) => ended ?? false), [false, true, true]);
  workers.splice(1, 2);
  const before = workers.map((worker) => worker.sent.length);
  await pool.runFile(blob, 8, 20);
  pool.send(linesMessage(['abc']));
  assert.deepEqual(workers.map((worker, i) => worker.types(before[i])), [
    ['file', 'lines'], ['module', 'file', 'stop'], ['module', 'file', 'stop']
  ]);

  // A small file needs one worker: the others stop.
  const after = workers.map((worker) => worker.sent.length);
  await pool.runFile(blob, 9, 20);
  await pool.runFile(new Blob([line]), 10, 20);
  assert.deepEqual(
      workers.map((worker, i) => worker.types(after[i])),
      [['file', 'file'], ['file', 'stop'], ['file', 'stop']]);
  pool.slices.port1.close();
});

test('a stop lets the later parts go, and runs nothing on', async () => {
  const {pool, workers} = poolOfThree();
  const received = [];
  pool.listen((message) => received.push(message), async (message) => {
    return windowMessage(message.file, null, 'no file here');
  });
  const line = 'ab\n';
  const size = 3 * leastPartBytes + line.length;
  await pool.runFile(new Blob([line.repeat(size / line.length)]), 7, 20);
  const parts = workers.map((worker) => worker.sent[1]);
  const runsTo = (index, at) => runsMessage(
      7, [rawRun(madeUpRun({from: parts[index].from, at}))], true, at, 2);

  // The later parts are in and held; the second one's run read past the
  // split, so the runs would go on from there once the first is in.
  workers[2].tell(runsTo(2, parts[2].to));
  workers[1].tell(runsTo(1, parts[1].to + 5));
  await tasks();
  pool.send(stopMessage());
  assert.deepEqual(
      workers.map(({ended}) => ended ?? false), [false, true, true],
      'the workers of the later parts are let go');
  const before = workers.map((worker) => worker.sent.length);

  // The first part's last runs, sent before the stop reached its worker.
  workers[0].tell(runsTo(0, parts[0].to));
  await tasks();
  assert.deepEqual(
      workers.map((worker, i) => worker.types(before[i])), [[], [], []],
      'nothing runs on after the stop');
  assert.deepEqual(received.map(({runs}) => runs.from[0]), [0]);
  assert.equal(pool.busy.size, 0);
  pool.slices.port1.close();
});
