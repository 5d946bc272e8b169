// The work in hand, run in slices of time: each slice's results go to the
// page, then any message from the page that came in meanwhile is taken,
// so that newer work, which replaces whatever waits, is seen between two
// slices.  A file's runs wait while the next window of it is read, which is
// let go if newer work or a stop came meanwhile.

import {resultsMessage, unreadMessage} from '../shared/messages.js';

import {FileJob} from './file_job.js';
import {LinesJob} from './lines_job.js';
import {fileMessagesOf, messagesOf} from './slice_messages.js';

// A slice of runs lasts about this long before its results go to the page
// and the worker looks for newer work: short enough that an edit is seen
// soon, long enough that the messages cost little beside the runs.
const sliceMilliseconds = 12;

/** @typedef {import('../shared/messages.js').LineResult} LineResult */
/** @typedef {import('../shared/messages.js').RawRun} RawRun */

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
    /** @type {FileJob | null} the job whose window is being read */
    this.reading = null;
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
   * @param {import('./file_job.js').FileSource} file
   * @param {number} id
   * @param {number} headLength
   * @param {import('./file_job.js').FileOptions} [options]
   */
  runFile(file, id, headLength, options) {
    this.job = new FileJob(file, id, headLength, options);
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
          ([line]) => ({line}),
          (part) => part.length > 0 ? resultsMessage(part) : null));
      if (job.next < job.lines.length) this.scheduleSlice();
      return;
    }
    /** @type {RawRun[]} */
    const fileRuns = [];
    while (!job.done && job.wanted === null &&
           (fileRuns.length === 0 || more())) {
      const run = runs.nextFileRun(job);
      if (run !== null) fileRuns.push(run);
    }
    const {id, done, line} = job;
    if (fileRuns.length > 0 || done) {
      this.send(fileMessagesOf(id, fileRuns, done, job.at, line));
    }
    if (job.done) {
      this.job = null;
    } else if (job.wanted !== null) {
      this.readWindow(job);
    } else {
      this.scheduleSlice();
    }
  }

  /**
   * Reads the window that the file's runs wait for, and goes on with them
   * once it is in, unless other work or a stop came meanwhile.  A read that
   * fails, or gives fewer bytes than asked for (the file changed or was
   * removed since it was chosen), ends the file's runs, which the page is
   * told.  Returns once the read has ended and what follows it is done or
   * scheduled.
   * @param {FileJob} job
   * @returns {Promise<void>}
   */
  async readWindow(job) {
    if (this.reading === job) return;
    this.reading = job;
    const {from, to} = /** @type {{from: number, to: number}} */ (job.wanted);
    /** @type {ArrayBuffer | null} */
    let buffer = null;
    let why = '';
    try {
      buffer = await job.file.slice(from, to).arrayBuffer();
    } catch (error) {
      why = described(error);
    }
    if (this.reading === job) this.reading = null;
    if (this.job !== job) return;
    if (buffer !== null && buffer.byteLength < to - from) {
      why = 'it is shorter than when it was opened';
    } else if (buffer !== null) {
      job.take(new Uint8Array(buffer));
      this.scheduleSlice();
      return;
    }
    this.job = null;
    this.runs.release();
    this.post(unreadMessage(job.id, why));
  }

  /** @param {import('../shared/messages.js').FromWorker[]} messages */
  send(messages) {
    for (const message of messages) this.post(message);
  }
}

/**
 * Why a read failed, as the browser says it.
 * @param {unknown} error
 */
function described(error) {
  if (error instanceof Error || error instanceof DOMException) {
    return error.message || error.name;
  }
  return String(error);
}
