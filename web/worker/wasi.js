// The WASI calls that the program imports, and no others, over one run at a
// time (worker.test.js holds the page's module to them).  Standard input is
// either a file, from wherever the run before left it, which the program seeks
// on to give back what it read past its line, or a line as from a pipe, which
// cannot seek.  A file is held as a window of its bytes: a run that reads
// past the window's end, where the file goes on, ends with WindowEnd, to be
// made again over a window that reaches further.

export const errno = {
  success: 0,
  badf: 8,
  inval: 28,
  nosys: 52,
  spipe: 70
};
const standardInput = 0;
const standardOutput = 1;
const standardError = 2;
export const wasiModule = 'wasi_snapshot_preview1';

/** What proc_exit throws, to end the run with its status. */
export class ProgramExit {
  /** @param {number} status */
  constructor(status) {
    this.status = status;
  }
}

/** What a read past the window's end throws, to end the run unmade. */
export class WindowEnd {}

/**
 * The bytes that a run writes to a stream, in a buffer that later runs use
 * again: a new array buffer for each write, and one more to join them, gave
 * the collector work for every line.
 */
export class Written {
  constructor() {
    this.buffer = new Uint8Array(1 << 16);
    this.size = 0;
  }

  /** @param {Uint8Array} bytes */
  add(bytes) {
    const size = this.size + bytes.length;
    if (size > this.buffer.length) {
      const larger = new Uint8Array(Math.max(size, 2 * this.buffer.length));
      larger.set(this.bytes());
      this.buffer = larger;
    }
    this.buffer.set(bytes, this.size);
    this.size = size;
  }

  /** The bytes so far, valid until the next run. */
  bytes() {
    return this.buffer.subarray(0, this.size);
  }
}

/**
 * Where the run starts reading, whether it may seek, and for a window of a
 * file, the file's offset of the window's first byte and the file's size.
 * @typedef {{start?: number, seekable?: boolean, offset?: number,
 *     size?: number}} InputOptions
 * @typedef {(...args: any[]) => number} Call
 */

/**
 * The run under way: its standard input, where the program reads it from
 * and whether it may seek on it, what it wrote to standard output and to
 * standard error, and the instance's memory once the instance exists.  Its
 * calls are the same functions for every run, so that an instance's imports are
 * made once for the module.
 */
export class WasiRun {
  constructor() {
    /** @type {Uint8Array | null} */
    this.input = null;
    // Offsets, here and in `read`, are the file's: input[0] is its byte at
    // `offset`.
    this.offset = 0;
    this.size = 0;
    this.read = 0;
    this.seekable = false;
    this.output = new Written();
    this.error = new Written();
    /** @type {WebAssembly.Memory | null} */
    this.memory = null;
    // The end of the furthest bytes that the calls wrote in the memory, or
    // gave the program to fill, since the memory was last cleared, as
    // writable() notes it: the program, which clears it, sets it back to 0.
    this.reach = 0;
    // Views of the memory, made again only once a grown memory has a new
    // buffer.
    /** @type {ArrayBufferLike | null} */
    this.viewedBuffer = null;
    this.memoryView = new DataView(new ArrayBuffer(0));
    this.memoryBytes = new Uint8Array(0);
    /** @type {Record<string, Call>} */
    this.calls = this.makeCalls();
  }

  /**
   * Starts a run over input, from the offset start, seekable if a file.
   * @param {Uint8Array} input
   * @param {InputOptions} [options]
   */
  begin(input, {start = 0, seekable = false, offset = 0, size} = {}) {
    this.input = input;
    this.offset = offset;
    this.size = size ?? offset + input.length;
    this.read = start;
    this.seekable = seekable;
    this.output.size = 0;
    this.error.size = 0;
    this.memory = null;
  }

  /** Lets go of the input, once nothing more will run over it. */
  release() {
    this.input = null;
  }

  view() {
    const {buffer} = /** @type {WebAssembly.Memory} */ (this.memory);
    if (buffer !== this.viewedBuffer) {
      this.viewedBuffer = buffer;
      this.memoryView = new DataView(buffer);
      this.memoryBytes = new Uint8Array(buffer);
    }
    return this.memoryView;
  }

  bytes() {
    this.view();
    return this.memoryBytes;
  }

  /**
   * The bytes [at, at + size) of the memory, for a call to write or to give
   * the program to fill, noted as reached: the calls write the memory
   * through these alone (the views above are for reading), so that none
   * writes past what the worker clears after the run.
   * @param {number} at
   * @param {number} size
   */
  writable(at, size) {
    if (at + size > this.reach) this.reach = at + size;
    return this.bytes().subarray(at, at + size);
  }

  /**
   * Writes value as the 4 bytes at `at`, noted as writable() notes them.
   * @param {number} at
   * @param {number} value
   */
  setUint32(at, value) {
    if (at + 4 > this.reach) this.reach = at + 4;
    this.view().setUint32(at, value, true);
  }

  /**
   * Writes value as the 8 bytes at `at`, noted as writable() notes them.
   * @param {number} at
   * @param {bigint} value
   */
  setBigUint64(at, value) {
    if (at + 8 > this.reach) this.reach = at + 8;
    this.view().setBigUint64(at, value, true);
  }

  /**
   * Whether fd is one of the three streams, which stay open: the program
   * closes none of them.
   * @param {number} fd
   */
  open(fd) {
    return fd >= standardInput && fd <= standardError;
  }

  /**
   * Each of the count buffers that a list at iovs describes, as a view into
   * the memory, to read.
   * @param {number} iovs
   * @param {number} count
   */
  buffers(iovs, count) {
    const v = this.view();
    const list = [];
    for (let i = 0; i < count; ++i) {
      const at = v.getUint32(iovs + 8 * i, true);
      const size = v.getUint32(iovs + 8 * i + 4, true);
      list.push(this.bytes().subarray(at, at + size));
    }
    return list;
  }

  /** @returns {Record<string, Call>} */
  makeCalls() {
    const run = this;
    const input = () => /** @type {Uint8Array} */ (run.input);
    return {
      /**
       * @param {number} fd @param {number} iovs @param {number} count
       * @param {number} readPointer
       */
      fd_read(fd, iovs, count, readPointer) {
        if (fd !== standardInput) return errno.badf;
        const bytes = input();
        const v = run.view();
        let asked = 0;
        for (let i = 0; i < count; ++i)
          asked += v.getUint32(iovs + 8 * i + 4, true);
        const windowEnd = run.offset + bytes.length;
        // Even a read that the window's bytes would answer in part ends the
        // run, so that each run reads as it would over the whole file.
        if (run.read + asked > windowEnd && windowEnd < run.size) {
          throw new WindowEnd();
        }
        if (run.read < run.offset) {
          throw new Error('the program read before where its run began');
        }
        let moved = 0;
        // The whole of each buffer is the program's to fill, whatever
        // this read puts there.
        for (let i = 0; i < count; ++i) {
          const buffer = run.writable(
              v.getUint32(iovs + 8 * i, true),
              v.getUint32(iovs + 8 * i + 4, true));
          const from = run.read - run.offset;
          const piece = bytes.subarray(from, from + buffer.length);
          buffer.set(piece);
          run.read += piece.length;
          moved += piece.length;
          if (piece.length < buffer.length) break;
        }
        run.setUint32(readPointer, moved);
        return errno.success;
      },
      /**
       * @param {number} fd @param {number} iovs @param {number} count
       * @param {number} writtenPointer
       */
      fd_write(fd, iovs, count, writtenPointer) {
        const sink = fd === standardOutput ? run.output :
            fd === standardError           ? run.error :
                                             null;
        if (sink === null) return errno.badf;
        let moved = 0;
        for (const buffer of run.buffers(iovs, count)) {
          sink.add(buffer);
          moved += buffer.length;
        }
        run.setUint32(writtenPointer, moved);
        return errno.success;
      },
      // Offsets beyond the end are allowed, as in a file, and read nothing.
      /**
       * @param {number} fd @param {bigint} offset @param {number} whence
       * @param {number} newOffsetPointer
       */
      fd_seek(fd, offset, whence, newOffsetPointer) {
        if (!run.open(fd)) return errno.badf;
        if (fd !== standardInput || !run.seekable) return errno.spipe;
        const base = [0, run.read, run.size][whence];
        if (base === undefined) return errno.inval;
        const to = BigInt(base) + offset;
        if (to < 0n) return errno.inval;
        run.read = Number(to);
        run.setBigUint64(newOffsetPointer, to);
        return errno.success;
      },
      /** @param {number} status @returns {never} */
      proc_exit(status) {
        throw new ProgramExit(status);
      },
      // Every stream is always ready and a clock is never waited for: the
      // line is all there from the start, and output takes any amount.
      /**
       * @param {number} subscriptions @param {number} events
       * @param {number} count @param {number} eventCountPointer
       */
      poll_oneoff(subscriptions, events, count, eventCountPointer) {
        const v = run.view();
        const subscriptionSize = 48;
        const eventSize = 32;
        const clockEvent = 0;
        const written = run.writable(events, eventSize * count);
        const out =
            new DataView(written.buffer, written.byteOffset, written.length);
        for (let i = 0; i < count; ++i) {
          const subscription = subscriptions + subscriptionSize * i;
          const event = eventSize * i;
          const type = v.getUint8(subscription + 8);
          written.fill(0, event, event + eventSize);
          out.setBigUint64(event, v.getBigUint64(subscription, true), true);
          out.setUint8(event + 10, type);
          if (type !== clockEvent) {
            const fd = v.getUint32(subscription + 16, true);
            if (!run.open(fd)) {
              out.setUint16(event + 8, errno.badf, true);
              continue;
            }
            const waiting =
                fd === standardInput ? Math.max(0, run.size - run.read) : 0;
            out.setBigUint64(event + 16, BigInt(waiting), true);
          }
        }
        run.setUint32(eventCountPointer, count);
        return errno.success;
      },
    };
  }
}

/**
 * What a module given to the worker gets for a call that it imports and the
 * program does not.  The page's own module imports none, but without an
 * answer to each import a module would not instantiate at all: a test's
 * module, or one built with a call more before this layer makes it, could
 * not run to show which call fails.
 */
export const unknownCall = () => errno.nosys;
