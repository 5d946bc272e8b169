// The WASI calls that the program makes, over one run at a time; every
// other call fails with ENOSYS, so that a module that imports one more
// still loads.  Standard input is either a file, from wherever the run
// before left it, which the program seeks on to give back what it read past
// its line, or a line as from a pipe, which cannot seek.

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
 * @typedef {{start?: number, seekable?: boolean}} InputOptions
 * @typedef {(...args: any[]) => number} Call
 */

/**
 * The run under way: its standard input, where the program reads it from
 * and whether it may seek on it, what it wrote to standard output and to
 * standard error, the streams it closed, and the instance's memory once the
 * instance exists.  Its calls are the same functions for every run, so that
 * an instance's imports are made once for the module.
 */
export class WasiRun {
  constructor() {
    /** @type {Uint8Array | null} */
    this.input = null;
    this.read = 0;
    this.seekable = false;
    this.output = new Written();
    this.error = new Written();
    /** @type {Set<number>} */
    this.closed = new Set();
    /** @type {WebAssembly.Memory | null} */
    this.memory = null;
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
  begin(input, {start = 0, seekable = false} = {}) {
    this.input = input;
    this.read = start;
    this.seekable = seekable;
    this.output.size = 0;
    this.error.size = 0;
    this.closed.clear();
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

  /** @param {number} fd */
  open(fd) {
    return fd >= standardInput && fd <= standardError && !this.closed.has(fd);
  }

  /**
   * Each of the count buffers that a list at iovs describes, as a view into
   * the memory.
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
    // No arguments and no environment: no strings, of no size.
    /** @param {number} countPointer @param {number} sizePointer */
    const noStrings = (countPointer, sizePointer) => {
      run.view().setUint32(countPointer, 0, true);
      run.view().setUint32(sizePointer, 0, true);
      return errno.success;
    };
    return {
      /**
       * @param {number} fd @param {number} iovs @param {number} count
       * @param {number} readPointer
       */
      fd_read(fd, iovs, count, readPointer) {
        if (fd !== standardInput || !run.open(fd)) return errno.badf;
        const bytes = input();
        let moved = 0;
        for (const buffer of run.buffers(iovs, count)) {
          const piece = bytes.subarray(run.read, run.read + buffer.length);
          buffer.set(piece);
          run.read += piece.length;
          moved += piece.length;
          if (piece.length < buffer.length) break;
        }
        run.view().setUint32(readPointer, moved, true);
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
        if (sink === null || !run.open(fd)) return errno.badf;
        let moved = 0;
        for (const buffer of run.buffers(iovs, count)) {
          sink.add(buffer);
          moved += buffer.length;
        }
        run.view().setUint32(writtenPointer, moved, true);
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
        const base = [0, run.read, input().length][whence];
        if (base === undefined) return errno.inval;
        const to = BigInt(base) + offset;
        if (to < 0n) return errno.inval;
        run.read = Number(to);
        run.view().setBigUint64(newOffsetPointer, to, true);
        return errno.success;
      },
      /** @param {number} fd */
      fd_close(fd) {
        if (!run.open(fd)) return errno.badf;
        run.closed.add(fd);
        return errno.success;
      },
      /** @param {number} status @returns {never} */
      proc_exit(status) {
        throw new ProgramExit(status);
      },
      args_sizes_get: noStrings,
      args_get() {
        return errno.success;
      },
      environ_sizes_get: noStrings,
      environ_get() {
        return errno.success;
      },
      /** @param {number} clock @param {number} resolutionPointer */
      clock_res_get(clock, resolutionPointer) {
        run.view().setBigUint64(resolutionPointer, 1000n, true);
        return errno.success;
      },
      /**
       * @param {number} clock @param {bigint} precision
       * @param {number} timePointer
       */
      clock_time_get(clock, precision, timePointer) {
        const milliseconds = clock === 0 ?
            Date.now() :
            performance.timeOrigin + performance.now();
        run.view().setBigUint64(
            timePointer, BigInt(Math.round(milliseconds * 1e6)), true);
        return errno.success;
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
        for (let i = 0; i < count; ++i) {
          const subscription = subscriptions + subscriptionSize * i;
          const event = events + eventSize * i;
          const type = v.getUint8(subscription + 8);
          new Uint8Array(v.buffer, event, eventSize).fill(0);
          v.setBigUint64(event, v.getBigUint64(subscription, true), true);
          v.setUint8(event + 10, type);
          if (type !== clockEvent) {
            const fd = v.getUint32(subscription + 16, true);
            if (!run.open(fd)) {
              v.setUint16(event + 8, errno.badf, true);
              continue;
            }
            const waiting = fd === standardInput ?
                Math.max(0, input().length - run.read) :
                0;
            v.setBigUint64(event + 16, BigInt(waiting), true);
          }
        }
        v.setUint32(eventCountPointer, count, true);
        return errno.success;
      },
    };
  }
}

/** A call that the program imports and this host does not make. */
export const unknownCall = () => errno.nosys;
