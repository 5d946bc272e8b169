// A file's runs, read in windows of its bytes rather than whole: where each
// run begins and the line it began at, and the window that must be read
// before the runs can go on.  A window is read from the byte before the next
// run's start, so that whether the run begins within a line, and the CR of
// a CR LF, can be seen.

import {carriageReturn, lineFeed} from '../shared/copy_format.js';

// Ends the input where the program reads text, as a line feed ends a line.
const ctrlZ = 0x1a;

// The bytes of the file that a window holds past where it was wanted from.
// A run reads at most the program's line buffer: 1 MiB, the longest line it
// takes, and 64 KiB more of room for its last read, unless carriage returns
// fill the line, which count toward no limit (worker.test.js holds a window
// of this size to the longest line and a refused one).  A window of 4 MiB
// holds that more than three times over, so that the run cut off at a
// window's end, and made again over the next window, from its own start, is
// one run in 4 MiB of them, while the worker holds a few MiB of the file,
// however large.  Only a run that reads further itself, over a line of
// more carriage returns than that, needs a window as large as its line,
// which reachFurther makes by doubling.
export const fileWindowBytes = 4 << 20;

/** @typedef {import('../shared/messages.js').RawResult} Result */
/** @typedef {import('../shared/messages.js').RawRun} RawRun */

/**
 * What a file's bytes are read from: a Blob, or what reads as one.
 * @typedef {{size: number, slice: (from: number, to: number) =>
 *     {arrayBuffer: () => Promise<ArrayBuffer>}}} FileSource
 */

/**
 * How much of the file a window holds, and the file's size, which is the
 * one the page took: a file that changed or was removed since may read
 * fewer bytes, which must fail rather than be taken for a shorter file.
 * `from` and `to` bound the part of the file to run, the whole unless
 * given: the runs begin at `from`, which must be the file's start or just
 * past a line feed, and end once one reaches `to` or past it, each still
 * reading the file as a whole, so that a run that reads across `to` is
 * made as it would be over the whole file.
 * @typedef {{windowBytes?: number, size?: number, from?: number,
 *     to?: number}} FileOptions
 */

/**
 * A run made, whose line is still searched for its end: the first line
 * feed or Ctrl-Z from where it began, over as many windows as that takes.
 * `read` is where the program left the file, `searched` how far the search
 * has gone, and `head` the line's first bytes, as many as a head can show.
 * @typedef {{from: number, line: number, result: Result, read: number,
 *     withinLine: boolean, onCtrlZ: boolean, searched: number,
 *     head: Uint8Array}} Unfinished
 */

/**
 * What is still to run of a file: from `at` on, until it is `done`; `line`
 * is the number of the line at `at`, counted from 1 at the part's start,
 * kept as the runs go so that the line feeds are counted once over the
 * whole part.  `bytes` is the window
 * of the file from its byte at `offset`; `wanted` is the window to read
 * next, before any run, or null while the runs can go on.
 */
export class FileJob {
  /**
   * @param {FileSource} file
   * @param {number} id
   * @param {number} headLength
   * @param {FileOptions} [options]
   */
  constructor(file, id, headLength, {
    windowBytes = fileWindowBytes,
    size = file.size,
    from = 0,
    to = size
  } = {}) {
    this.file = file;
    this.size = size;
    this.end = Math.min(to, size);
    this.id = id;
    this.headLength = headLength;
    this.windowBytes = windowBytes;
    /** @type {Uint8Array} */
    this.bytes = new Uint8Array(0);
    this.offset = from;
    this.at = from;
    this.line = 1;
    this.done = false;
    /** @type {Unfinished | null} */
    this.unfinished = null;
    /** @type {{from: number, to: number} | null} */
    this.wanted = null;
    this.want(from, windowBytes);
  }

  /**
   * Whether the window holds the byte where the next run begins, if the
   * file has one; if not, a window from there is wanted.
   */
  holdsStart() {
    const {at} = this;
    if (at >= this.size || at < this.windowEnd()) return true;
    this.want(at, this.windowBytes);
    return false;
  }

  /** Where the window ends in the file. */
  windowEnd() {
    return this.offset + this.bytes.length;
  }

  /**
   * Asks for a window that holds `length` bytes from `from` on, and the
   * byte before.
   * @param {number} from
   * @param {number} length
   */
  want(from, length) {
    this.wanted = {
      from: Math.max(0, from - 1),
      to: Math.min(this.size, from + length),
    };
  }

  /**
   * Takes the window asked for, read from the file.
   * @param {Uint8Array} bytes
   */
  take(bytes) {
    const wanted = /** @type {{from: number, to: number}} */ (this.wanted);
    this.bytes = bytes;
    this.offset = wanted.from;
    this.wanted = null;
  }

  /**
   * The run from `at` read past the window's end: it is made again over a
   * window from its start, which reaches twice as far if this one began
   * there already.
   */
  reachFurther() {
    const {at} = this;
    const reach =
        this.offset === Math.max(0, at - 1) ? 2 * (this.windowEnd() - at) : 0;
    this.want(at, Math.max(this.windowBytes, reach));
  }

  /**
   * The byte of the file at `at`, which the window holds, or -1 past the
   * file's end.
   * @param {number} at
   */
  byteAt(at) {
    return at < this.size ? this.bytes[at - this.offset] : -1;
  }

  /**
   * A run just made from `at`, that left the file at `read`, with its line
   * still to search.
   * @param {Result} result
   * @param {number} read
   * @returns {Unfinished}
   */
  begun(result, read) {
    const from = this.at;
    return {
      from,
      line: this.line,
      result,
      read,
      withinLine: from > 0 && this.byteAt(from - 1) !== lineFeed,
      onCtrlZ: this.byteAt(from) === ctrlZ,
      searched: from,
      head: new Uint8Array(0),
    };
  }

  /**
   * Searches the window for the end of the run's line: where it is, or null
   * if the search goes on in the next window, which is then wanted.
   * @param {Unfinished} run
   */
  lineEnd(run) {
    const {bytes, offset} = this;
    const start = run.searched - offset;
    let end = start;
    while (end < bytes.length && bytes[end] !== lineFeed &&
           bytes[end] !== ctrlZ) {
      ++end;
    }
    const room = this.headLength - run.head.length;
    if (room > 0) {
      const more = bytes.subarray(start, Math.min(end, start + room));
      run.head = run.head.length === 0 ? more : joined(run.head, more);
    }
    if (end < bytes.length || offset + end >= this.size) return offset + end;
    // The window is let go, and the head with it unless it is copied.
    if (run.head.length > 0) run.head = run.head.slice();
    run.searched = offset + bytes.length;
    this.want(run.searched, this.windowBytes);
    return null;
  }

  /**
   * The run, now that its line ends at `end`, and the file moved on past
   * it.  A run that ends in trouble (a line too long, or a module that
   * traps) gives back nothing, so the next goes on just past the end of the
   * line that this one began at: its line feed or Ctrl-Z.
   * @param {Unfinished} run
   * @param {number} end
   * @returns {RawRun}
   */
  finish(run, end) {
    const {from, result, read} = run;
    // A line ended by CR LF shows without its CR, which the window holds:
    // each window after the first begins a byte before the search goes on.
    const lineEnd = this.byteAt(end) === lineFeed && end > from &&
            this.byteAt(end - 1) === carriageReturn ?
        end - 1 :
        end;
    // The head's bytes are copied out of the window, which is let go.
    /** @type {RawRun} */
    const made = {
      from,
      line: run.line,
      head: run.head.slice(0, Math.min(lineEnd - from, run.head.length)),
      size: lineEnd - from,
      withinLine: run.withinLine,
      onCtrlZ: run.onCtrlZ,
      result,
      at: from,
      skippedTo: null,
    };
    // A run that exits with 0 or 1 leaves the file just past its line,
    // unless the file was used up already; one that moved nothing would run
    // again.
    const answered = result.status === 0 || result.status === 1;
    if (answered && (read > from || from === this.size)) {
      this.moveTo(Math.min(read, this.size), end);
    } else {
      this.moveTo(Math.min(end + 1, this.size), end);
      made.skippedTo = this.at;
    }
    made.at = this.at;
    return made;
  }

  /**
   * Moves on to `to`, counting the line feeds passed: none before the line's
   * end at `end`, and from there on, bytes that the window holds, since the
   * run read them.
   * @param {number} to
   * @param {number} end
   */
  moveTo(to, end) {
    // Only the bytes passed are looked at, so that a file of runs ended
    // by Ctrl-Z and no line feed is not searched to its end at every run.
    if (to > end) {
      const passed = this.bytes.subarray(end - this.offset, to - this.offset);
      for (let found = passed.indexOf(lineFeed); found >= 0;
           found = passed.indexOf(lineFeed, found + 1)) {
        ++this.line;
      }
    }
    this.at = to;
    this.done = to >= this.end;
  }
}

/**
 * @param {Uint8Array} first
 * @param {Uint8Array} second
 */
function joined(first, second) {
  const both = new Uint8Array(first.length + second.length);
  both.set(first);
  both.set(second, first.length);
  return both;
}
