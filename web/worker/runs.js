// The runs of the program: a line typed or pasted, with its line feed, as
// from a pipe; or the next run over a file, from where the one before left
// it, as `{ unshift; unshift; ...; } < file` would run, going on past a line
// that gave back none of the file.

import {carriageReturn, escaped, escapedPieces, lineFeed} from '../shared/copy_format.js';

import {ProgramExit, WindowEnd} from './wasi.js';

const messagePrefix = 'unshift: ';
const encoder = new TextEncoder();
const prefix = encoder.encode(messagePrefix);

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').RawResult} RawResult */
/** @typedef {import('../shared/messages.js').RawRun} RawRun */
/** @typedef {import('./file_job.js').FileJob} FileJob */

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
   * LF, copied out of the run's buffer, and whether it had that CR LF;
   * otherwise the status and the program's message.
   * @param {Uint8Array} input
   * @param {import('./wasi.js').InputOptions} [options]
   * @returns {RawResult}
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
      if (caught instanceof WindowEnd) throw caught;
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
      return {status, bytes: bytes.slice(), ended};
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
   * A line typed or pasted: its UTF-8 bytes and a line feed, as from a
   * pipe; its output escaped as the copy holds it, in pieces.
   * @param {string} line
   * @returns {Result}
   */
  line(line) {
    const result = this.runOn(this.inputOf(line));
    if (!('bytes' in result)) return result;
    const {bytes, ended} = result;
    return {status: 0, pieces: escapedPieces(bytes), ended};
  }

  /**
   * The next run over a file, from where the one before left it, once the
   * window holds all that it reads and the end of its line: null until
   * then, with the window to read next wanted.
   * @param {FileJob} job
   * @returns {RawRun | null}
   */
  nextFileRun(job) {
    let run = job.unfinished;
    if (run === null) {
      if (!job.holdsStart()) return null;
      let result;
      try {
        result = this.runOn(job.bytes, {
          start: job.at,
          seekable: true,
          offset: job.offset,
          size: job.size,
        });
      } catch (caught) {
        if (!(caught instanceof WindowEnd)) throw caught;
        job.reachFurther();
        return null;
      }
      run = job.begun(result, this.wasi.read);
    }
    const end = job.lineEnd(run);
    job.unfinished = end === null ? run : null;
    if (end === null) return null;
    const made = job.finish(run, end);
    // The file is let go once it is used up.
    if (job.done) this.release();
    return made;
  }

  /** Lets go of the file, once nothing more will run over it. */
  release() {
    this.wasi.release();
  }
}
