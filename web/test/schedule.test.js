// The schedule of the worker's work, over runs that stand in for the
// program and take as long as each test wants: newer work replaces what
// waits, the last message of a file's runs alone says it is done, the runs
// go in slices of time, at least one run a slice, and a file's runs wait for
// each window of it to be read.
//
//   node --test test/schedule.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {Schedule} from '../worker/schedule.js';
import {messageCharacters} from '../worker/slice_messages.js';

import {madeUpRun, rawRun, runsOf} from './made_up_run.js';

const busy = (milliseconds) => {
  const until = performance.now() + milliseconds;
  while (performance.now() < until) {
  }
};

const decoded = (characters) => ({
  status: 0,
  pieces: Array.from(
      {length: Math.ceil(characters / 1000)}, () => 'x'.repeat(1000)),
  ended: true,
});

// Runs that take `milliseconds` each and give `result`; a file's run reads
// one byte, which its window must hold.
class StandInRuns {
  constructor(milliseconds, result = decoded(10)) {
    this.milliseconds = milliseconds;
    this.result = result;
    this.released = 0;
  }

  release() {
    ++this.released;
  }

  line() {
    busy(this.milliseconds);
    return this.result;
  }

  nextFileRun(job) {
    if (!job.holdsStart()) return null;
    busy(this.milliseconds);
    const from = job.at;
    job.at += 1;
    job.done = job.at >= job.size;
    return rawRun(madeUpRun({
      from,
      head: '',
      headBytes: 0,
      size: 1,
      result: this.result,
      at: job.at,
    }));
  }
}

// A schedule over those runs and the messages it posts; `settled` waits
// until the schedule has nothing left to do: a slice has ended, the answers
// to its messages have been given, and no slice is pending.  react(message,
// schedule) is called once the slice that posted the message has ended and
// before the next, as the page's answer comes to the worker.  (Node.js
// takes up to a thousand messages of one port before it runs a timer, so
// a timer would come only after the last slice.)
function scheduled(t, runs, react = () => {}) {
  const posted = [];
  const schedule = new Schedule(runs, (message) => {
    posted.push(message);
    queueMicrotask(() => react(message, schedule));
  });
  t.after(() => schedule.yielding.port1.close());
  // The answers were queued as the slice posted, so they run before this
  // check, and any work they give schedules a slice first.
  // A window being read is work still to do, as is a slice pending.
  let idle = () => {};
  const busy = () => schedule.slicePending || schedule.reading !== null;
  const checkIdle = () => queueMicrotask(() => {
    if (!busy()) idle();
  });
  const runSlice = schedule.runSlice.bind(schedule);
  schedule.runSlice = () => {
    runSlice();
    checkIdle();
  };
  const readWindow = schedule.readWindow.bind(schedule);
  schedule.readWindow = (job) => readWindow(job).then(checkIdle);
  const settled = () => new Promise((resolve) => {
    if (!busy()) resolve(posted);
    idle = () => resolve(posted);
  });
  return {schedule, posted, settled};
}

const linesOf = (posted) =>
    posted.filter((m) => m.type === 'results')
        .flatMap((m) => m.results.map(([line]) => line));
const lines = (name, count) =>
    Array.from({length: count}, (_, i) => `${name} ${i}`);

describe('newer work replaces what waits', () => {
  test('new lines in place of those waiting', async (t) => {
    const older = lines('old', 500);
    const {schedule, settled} =
        scheduled(t, new StandInRuns(2), (message, schedule) => {
          if (linesOf([message]).includes(older[0])) {
            schedule.runLines(['new 0', 'new 1']);
          }
        });
    schedule.runLines(older);
    const ran = linesOf(await settled());
    const firstNew = ran.indexOf('new 0');
    assert.ok(firstNew > 0, 'the new lines did not run');
    assert.ok(firstNew < older.length, 'every older line ran');
    assert.deepEqual(ran.slice(firstNew), ['new 0', 'new 1']);
    assert.deepEqual(ran.slice(0, firstNew), older.slice(0, firstNew));
  });

  const file = (id, size) => [new Blob([new Uint8Array(size)]), id, 40];
  const cases = [
    ['a file in place of lines', 'lines', 'file'],
    ['lines in place of a file', 'file', 'lines'],
    ['a file in place of another', 'file', 'file'],
  ];
  for (const [title, first, second] of cases) {
    test(title, async (t) => {
      const start = (schedule, kind, id) => kind === 'lines' ?
          schedule.runLines(lines(`lines ${id}`, 500)) :
          schedule.runFile(...file(id, 500));
      let replaced = false;
      const {schedule, settled} =
          scheduled(t, new StandInRuns(2), (message, schedule) => {
            if (!replaced) start(schedule, second, 2);
            replaced = true;
          });
      start(schedule, first, 1);
      const posted = await settled();
      // Which work a message belongs to: a file by its id, lines by their
      // names; the pieces of none here.
      const work = posted.map(
          (m) => m.type === 'runs' ? `file ${m.file}` :
                                     `lines ${m.results[0][0].split(' ')[1]}`);
      const firstOfNew = work.indexOf(`${second} 2`);
      assert.ok(firstOfNew > 0, 'the newer work did not run');
      assert.ok(
          work.slice(firstOfNew).every((w) => w === `${second} 2`),
          `older work after newer: ${work.join(', ')}`);
      const older = posted.slice(0, firstOfNew);
      assert.ok(
          older.every((m) => m.type !== 'runs' || !m.done),
          'the older file was said to be done');
      const newer = posted.slice(firstOfNew);
      if (second === 'file') {
        assert.deepEqual(newer.at(-1), {...newer.at(-1), done: true});
        // Every run of the newer file, each once and in turn, to its end.
        assert.deepEqual(
            newer.flatMap((m) => runsOf(m).map((run) => run.at)),
            Array.from({length: 500}, (_, i) => i + 1));
      } else {
        assert.equal(linesOf(newer).length, 500);
      }
    });
  }
});

describe('a stop', () => {
  test('drops the file under way, and lets it go', async (t) => {
    const runs = new StandInRuns(2);
    let stopped = 0;
    const {schedule, settled} = scheduled(t, runs, (message, schedule) => {
      if (stopped++ === 0) schedule.stop();
    });
    schedule.runFile(new Blob([new Uint8Array(500)]), 3, 40);
    const posted = await settled();
    assert.equal(posted.length, 1, 'runs were sent after the stop');
    assert.equal(posted[0].done, false);
    assert.ok(runsOf(posted[0]).at(-1).at < 500, 'the whole file ran');
    assert.equal(runs.released, 1);
    assert.equal(schedule.job, null);
  });

  test('leaves lines to run, and a file opened after it runs', async (t) => {
    const runs = new StandInRuns(0);
    const {schedule, settled} = scheduled(t, runs);
    schedule.stop();
    schedule.runLines(lines('line', 50));
    schedule.stop();
    assert.equal(linesOf(await settled()).length, 50);
    schedule.runFile(new Blob([new Uint8Array(5)]), 4, 40);
    const posted = await settled();
    assert.deepEqual(posted.at(-1), {...posted.at(-1), file: 4, done: true});
    assert.equal(runs.released, 0);
  });
});

describe('a file\'s messages', () => {
  // Runs over files of a few bytes, each result short or long enough to go
  // on in messages of pieces, in one slice or one a slice.
  const cases = [
    ['short results in one slice', 0, decoded(10), 20],
    ['short results, a slice each', 15, decoded(10), 4],
    ['long results in one slice', 0, decoded(2 * messageCharacters), 3],
    ['long results, a slice each', 15, decoded(2 * messageCharacters), 3],
  ];
  for (const [title, milliseconds, result, size] of cases) {
    test(`${title}: the last alone is done`, async (t) => {
      const {schedule, settled} =
          scheduled(t, new StandInRuns(milliseconds, result));
      schedule.runFile(new Blob([new Uint8Array(size)]), 7, 40);
      const posted = await settled();
      const last = posted.at(-1);
      assert.equal(last.type, 'runs');
      assert.equal(last.done, true);
      assert.ok(
          posted.slice(0, -1).every((m) => m.type !== 'runs' || !m.done),
          'a message before the last is done');
      const runs = posted.flatMap((m) => m.type === 'runs' ? runsOf(m) : []);
      assert.deepEqual(
          runs.map((run) => run.at),
          Array.from({length: size}, (_, i) => i + 1));
      assert.ok(posted.every((m) => m.type !== 'runs' || m.file === 7));
    });
  }
});

describe('slices of time', () => {
  // How long each run takes, how many lines, and how many runs a slice
  // (of about 12 ms) may hold at most.
  const cases = [
    ['runs longer than a slice, one a slice', 20, 5, 1],
    ['runs of a quarter of a slice', 3, 20, 4],
  ];
  for (const [title, milliseconds, count, most] of cases) {
    test(title, async (t) => {
      const {schedule, settled} = scheduled(t, new StandInRuns(milliseconds));
      schedule.runLines(lines('line', count));
      const posted = await settled();
      const sizes = posted.map((m) => m.results.length);
      assert.equal(linesOf(posted).length, count);
      assert.ok(Math.max(...sizes) <= most, `slices of ${sizes.join(', ')}`);
    });
  }

  test('quick runs go many to a slice', async (t) => {
    const {schedule, settled} = scheduled(t, new StandInRuns(0));
    schedule.runLines(lines('line', 1000));
    const posted = await settled();
    assert.equal(linesOf(posted).length, 1000);
    assert.ok(posted.length <= 100, `${posted.length} slices`);
  });
});

// A file whose every window read waits until the test ends it, by letting
// it go on, by giving fewer bytes than asked for, or by failing it.
class HeldFile {
  constructor(size) {
    this.size = size;
    this.bytes = new Blob([new Uint8Array(size)]);
    this.asked = [];
    this.waiting = null;
  }

  slice(from, to) {
    return {
      arrayBuffer: () => new Promise((resolve, reject) => {
        const read = {
          from,
          to,
          go: () => this.bytes.slice(from, to).arrayBuffer().then(resolve),
          // As a file that has shrunk since: a read's first bytes.
          give: (size) =>
              this.bytes.slice(from, from + size).arrayBuffer().then(resolve),
          fail: reject,
        };
        this.asked.push(read);
        this.waiting?.(read);
      }),
    };
  }

  // The read asked for next, once it is asked for.
  nextRead() {
    return new Promise((resolve) => {
      this.waiting = (read) => {
        this.waiting = null;
        resolve(read);
      };
    });
  }
}

const fileRunsOf = (posted, file = 5) => posted.flatMap(
    (m) => m.type === 'runs' && m.file === file ?
        runsOf(m).map((run) => run.at) :
        []);

// A file of 20 bytes run over windows of 6, once its first window has been
// read and the second is asked for: that read, held.
async function atSecondWindow(t) {
  const file = new HeldFile(20);
  const runs = new StandInRuns(0);
  const {schedule, posted, settled} = scheduled(t, runs);
  const first = file.nextRead();
  schedule.runFile(file, 5, 40, {windowBytes: 6});
  (await first).go();
  const read = await file.nextRead();
  return {file, runs, schedule, posted, settled, read};
}

describe('a file read in windows', () => {
  test('runs wait for each window, and go on in it', async (t) => {
    const file = new HeldFile(20);
    const {schedule, posted, settled} = scheduled(t, new StandInRuns(0));
    let read = file.nextRead();
    schedule.runFile(file, 5, 40, {windowBytes: 6});
    const ranUpTo = [];
    for (;;) {
      const {from, to, go} = await read;
      // Nothing ran past what the windows before held.
      ranUpTo.push([fileRunsOf(posted).at(-1) ?? 0, from, to]);
      read = file.nextRead();
      go();
      if (to === file.size) break;
    }
    await settled();
    assert.deepEqual(
        ranUpTo, [[0, 0, 6], [6, 5, 12], [12, 11, 18], [18, 17, 20]]);
    assert.deepEqual(
        fileRunsOf(posted), Array.from({length: 20}, (_, i) => i + 1));
    assert.equal(posted.at(-1).done, true);
  });

  // What comes while a window is still being read, and what must then have
  // been posted of the file: nothing after it, once the read ends.
  const meanwhile = [
    ['a stop', (schedule) => schedule.stop(), []],
    ['lines', (schedule) => schedule.runLines(['a']), ['results']],
    [
      'another file', (schedule) => schedule.runFile(new Blob(['ab']), 9, 40),
      ['runs']
    ],
  ];
  for (const [title, give, after] of meanwhile) {
    for (const end of ['go', 'fail']) {
      test(
          `${title} while a window is read, which then ends: ${end}`,
          async (t) => {
            const {file, schedule, posted, settled, read} =
                await atSecondWindow(t);
            const before = posted.length;
            give(schedule);
            read[end](new DOMException('gone', 'NotReadableError'));
            await settled();
            // The runs of the first window, and none after.
            assert.deepEqual(fileRunsOf(posted), [1, 2, 3, 4, 5, 6]);
            assert.deepEqual(
                posted.slice(before).map((m) => m.type), after,
                'the file went on after newer work');
            assert.ok(posted.every(
                (m) => m.type !== 'runs' || m.file !== 5 || !m.done));
            assert.equal(file.asked.length, 2);
          });
    }
  }

  test(
      'a file smaller than the page took it to be fails to read', async (t) => {
        const {schedule, posted, settled} = scheduled(t, new StandInRuns(0));
        schedule.runFile(new Blob(['ab']), 5, 40, {size: 20, windowBytes: 6});
        await settled();
        assert.deepEqual(posted, [{
                           type: 'unread',
                           file: 5,
                           why: 'it is shorter than when it was opened'
                         }]);
      });

  // Each way a window's read fails, and why the page is told it failed.
  const failures = [
    [
      'an error',
      (read) => read.fail(
          new DOMException('The file could not be read', 'NotReadableError')),
      'The file could not be read'
    ],
    [
      'fewer bytes than asked for', (read) => read.give(2),
      'it is shorter than when it was opened'
    ],
  ];
  for (const [title, fail, why] of failures) {
    test(
        `a read that gives ${title} ends the file, and the page is told`,
        async (t) => {
          const {runs, schedule, posted, settled, read} =
              await atSecondWindow(t);
          fail(read);
          await settled();
          assert.deepEqual(fileRunsOf(posted), [1, 2, 3, 4, 5, 6]);
          assert.deepEqual(posted.at(-1), {type: 'unread', file: 5, why});
          assert.equal(schedule.job, null);
          assert.equal(runs.released, 1);
        });
  }
});
