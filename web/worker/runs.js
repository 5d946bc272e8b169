// The runs of the program: a line typed or pasted, with its line feed, as
// from a pipe; or the next run over a file, from where the one before left
// it, as `{ unshift; unshift; ...; } < file` would run, going on past a line
// that gave back none of the file.

import {carriageReturn, escaped, escapedHead, escapedPieces, lineFeed} from '../shared/copy_format.js';

import {ProgramExit} from './wasi.js';

// Ends the input where the program reads text, as a line feed ends a line.
const ctrlZ = 0x1a;
const messagePrefix = 'unshift: ';
const encoder = new TextEncoder();
const prefix = encoder.encode(messagePrefix);

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */

/**
 * What is still to run of a file: from `at` on, until it is `done`; `line`
 * is the number of the file's line at `at`, kept as the runs go so that the
 * line feeds are counted once over the whole file.
 */
export class FileJob {
  /**
   * @param {Uint8Array} bytes
   * @param {number} id
   * @param {number} headLength
   */
  constructor(bytes, id, headLength) {
    this.bytes = bytes;
    this.id = id;
    this.headLength = headLength;
    this.at = 0;
    this.line = 1;
    this.done = false;
  }

  /**
   * Moves on to `to`, counting the line feeds passed.
   * @param {number} to
   */
  moveTo(to) {
    // Only the bytes passed are looked at, so that a file of runs ended
    // by Ctrl-Z and no line feed is not searched to its end at every run.
    const passed = this.bytes.subarray(this.at, to);
    for (let found = passed.indexOf(lineFeed); found >= 0;
         found = passed.indexOf(lineFeed, found + 1)) {
      ++this.line;
    }
    this.at = to;
    this.done = to >= this.bytes.length;
  }
}

export class Runs {
  /**
   * @param {import('./program.js').Program} program
   */
  constructor(program) {
    this.program = program;
    // The run under way, whose calls the program's instances import.
    this.wasi = program.wasi;
    this.inputBuffer = new Uint8Array(1 << 16);
  }

  /**
   * The line's UTF-8 bytes and a line feed, in a buffer that later runs use
   * again.
   * @param {string} line
   */
  inputOf(line) {
    // UTF-8 takes at most 3 bytes for each UTF-16 unit.
    const most = line.length * 3 + 1;
    if (this.inputBuffer.length < most) {
      this.inputBuffer = new Uint8Array(most * 2);
    }
    const {written} = encoder.encodeInto(line, this.inputBuffer);
    this.inputBuffer[written] = lineFeed;
    return this.inputBuffer.subarray(0, written + 1);
  }

  /**
   * One run of the program with input as its standard input.  A decoded
   * run is what the program wrote to standard output without its last CR
   * LF, escaped as the copy holds it, in pieces, and whether it had that CR
   * LF; otherwise the status and the program's message.
   * @param {Uint8Array} input
   * @param {import('./wasi.js').InputOptions} [options]
   * @returns {Result}
   */
  runOn(input, options) {
    const {wasi} = this;
    wasi.begin(input, options);
    let status = 0;
    try {
      const {instance, memory} = this.program.instantiate();
      wasi.memory = memory;
      /** @type {() => void} */ (instance.exports._start)();
    } catch (caught) {
      if (!(caught instanceof ProgramExit)) {
        return {
          status: null,
          message: escaped(encoder.encode(`the program stopped: ${caught}`))
        };
      }
      status = caught.status;
    }
    if (status === 0) {
      let bytes = wasi.output.bytes();
      const ended = bytes.length >= 2 &&
          bytes[bytes.length - 2] === carriageReturn &&
          bytes[bytes.length - 1] === lineFeed;
      if (ended) bytes = bytes.subarray(0, bytes.length - 2);
      return {status, pieces: escapedPieces(bytes), ended};
    }
    let message = wasi.error.bytes();
    if (message[message.length - 1] === lineFeed) {
      message = message.subarray(0, message.length - 1);
    }
    if (prefix.every((byte, i) => message[i] === byte)) {
      message = message.subarray(prefix.length);
    }
    return {status, message: escaped(message)};
  }

  /**
   * A line typed or pasted: its UTF-8 bytes and a line feed, as from a pipe.
   * @param {string} line
   */
  line(line) {
    return this.runOn(this.inputOf(line));
  }

  /**
   * The next run over a file, from where the one before left it.  A run
   * that ends in trouble (a line too long, or a module that traps) gives
   * back nothing, so the next goes on just past the end of the line that
   * this one began at: its line feed or Ctrl-Z.
   * @param {FileJob} job
   * @returns {FileRun}
   */
  nextFileRun(job) {
    const {bytes, line} = job;
    const from = job.at;
    const result = this.runOn(bytes, {start: from, seekable: true});
    const position = this.wasi.read;
    let end = from;
    while (end < bytes.length && bytes[end] !== lineFeed &&
           bytes[end] !== ctrlZ) {
      ++end;
    }
    // A line ended by CR LF shows without its CR.
    let lineEnd = end;
    if (bytes[end] === lineFeed && lineEnd > from &&
        bytes[lineEnd - 1] === carriageReturn) {
      --lineEnd;
    }
    /** @type {FileRun} */
    const run = {
      from,
      line,
      ...escapedHead(bytes, from, lineEnd, job.headLength),
      size: lineEnd - from,
      withinLine: from > 0 && bytes[from - 1] !== lineFeed,
      onCtrlZ: bytes[from] === ctrlZ,
      result,
      at: from,
      skippedTo: null,
    };
    // A run that exits with 0 or 1 leaves the file just past its line,
    // unless the file was used up already; one that moved nothing would run
    // again.
    const answered = result.status === 0 || result.status === 1;
    if (answered && (position > from || from === bytes.length)) {
      job.moveTo(Math.min(position, bytes.length));
    } else {
      job.moveTo(Math.min(end + 1, bytes.length));
      run.skippedTo = job.at;
    }
    run.at = job.at;
    // The file is let go once it is used up.
    if (job.done) this.release();
    return run;
  }

  /** Lets go of the file, once nothing more will run over it. */
  release() {
    this.wasi.release();
  }
}
