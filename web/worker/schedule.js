// The work in hand, run in slices of time: each slice's results go to the
// page, then any message from the page that came in meanwhile is taken,
// so that newer work, which replaces whatever waits, is seen between two
// slices.

import {messagesOf, resultsMessage, runsMessage} from '../shared/messages.js';

import {FileJob} from './runs.js';

// A slice of runs lasts about this long before its results go to the page
// and the worker looks for newer work: short enough that an edit is seen
// soon, long enough that the messages cost little beside the runs.
const sliceMilliseconds = 12;

/** @typedef {import('../shared/messages.js').LineResult} LineResult */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */

/** Lines still to run, from next on. */
class LinesJob {
  /** @param {string[]} lines */
  constructor(lines) {
    this.lines = lines;
    this.next = 0;
  }
}

export class Schedule {
  /**
   * @param {import('./runs.js').Runs} runs
   * @param {(message: import('../shared/messages.js').FromWorker) => void}
   *     post
   */
  constructor(runs, post) {
    this.runs = runs;
    this.post = post;
    /** @type {LinesJob | FileJob | null} */
    this.job = null;
    this.slicePending = false;
    this.yielding = new MessageChannel();
    this.yielding.port1.onmessage = () => this.runSlice();
  }

  /** @param {string[]} lines */
  runLines(lines) {
    this.job = new LinesJob(lines);
    this.scheduleSlice();
  }

  /**
   * @param {Uint8Array} bytes
   * @param {number} id
   * @param {number} headLength
   */
  runFile(bytes, id, headLength) {
    this.job = new FileJob(bytes, id, headLength);
    this.scheduleSlice();
  }

  /**
   * Drops the file under way: none of its runs is made or sent after this.
   * Lines are left to run, as the page stops only files.
   */
  stop() {
    if (this.job instanceof FileJob) {
      this.job = null;
      this.runs.release();
    }
  }

  // The next slice as a task of its own, after any message from the page
  // that came in meanwhile.
  scheduleSlice() {
    if (this.slicePending) return;
    this.slicePending = true;
    this.yielding.port2.postMessage(null);
  }

  runSlice() {
    this.slicePending = false;
    const {job, runs} = this;
    if (job === null) return;
    const start = performance.now();
    const more = () => performance.now() - start < sliceMilliseconds;
    if (job instanceof LinesJob) {
      /** @type {LineResult[]} */
      const results = [];
      while (job.next < job.lines.length && (results.length === 0 || more())) {
        const line = job.lines[job.next++];
        results.push([line, runs.line(line)]);
      }
      this.send(messagesOf(
          results, ([, result]) => result,
          ([line], result) => /** @type {LineResult} */ ([line, result]),
          (part) => part.length > 0 ? resultsMessage(part) : null));
      if (job.next < job.lines.length) this.scheduleSlice();
      return;
    }
    /** @type {FileRun[]} */
    const fileRuns = [];
    while (!job.done && (fileRuns.length === 0 || more())) {
      fileRuns.push(runs.nextFileRun(job));
    }
    const {id, done} = job;
    this.send(messagesOf(
        fileRuns, (run) => run.result, (run, result) => ({...run, result}),
        (part, last) => runsMessage(id, part, done && last)));
    if (job.done) {
      this.job = null;
    } else {
      this.scheduleSlice();
    }
  }

  /** @param {import('../shared/messages.js').FromWorker[]} messages */
  send(messages) {
    for (const message of messages) this.post(message);
  }
}
