'use strict';
// Runs the program off the page's thread.  Each line is one run of the
// module, in an instance of its own, with the line and its line feed as
// standard input, through the few WASI calls that the program makes; every
// other call fails with ENOSYS, so a module that imports one more still
// loads.  The page sends the module's bytes once, then the lines to run a
// batch at a time, each answered with the batch's results.

const errno = {
  success: 0,
  badf: 8,
  nosys: 52,
  spipe: 70
};
const standardInput = 0;
const standardOutput = 1;
const standardError = 2;
const carriageReturn = 0x0d;
const lineFeed = 0x0a;
const messagePrefix = 'unshift: ';

class ProgramExit {
  constructor(status) {
    this.status = status;
  }
}

// What the page shows of a byte: printable ASCII as itself, the backslash
// doubled, anything else as \xHH.
const shownByte = Array.from({length: 256}, (_, byte) => {
  if (byte === 0x5c) return '\\\\';
  if (byte >= 0x20 && byte <= 0x7e) return String.fromCharCode(byte);
  return '\\x' + byte.toString(16).padStart(2, '0');
});

// The bytes as the page shows them, with each CR LF as a line end.
function shown(bytes) {
  const parts = [];
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === carriageReturn && bytes[i + 1] === lineFeed) {
      parts.push('\n');
      ++i;
    } else {
      parts.push(shownByte[bytes[i]]);
    }
  }
  return parts.join('');
}

function joined(chunks) {
  const size = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// The WASI calls for one run, over the instance's memory once it exists.
function systemFor(input, output, error) {
  let memory = null;
  let read = 0;
  const closed = new Set();
  const view = () => new DataView(memory.buffer);
  const bytes = () => new Uint8Array(memory.buffer);
  const open = (fd) =>
      fd >= standardInput && fd <= standardError && !closed.has(fd);
  // Each of the count buffers that a list at iovs describes, as a view into
  // the memory.
  const buffers = (iovs, count) => {
    const v = view();
    const list = [];
    for (let i = 0; i < count; ++i) {
      const at = v.getUint32(iovs + 8 * i, true);
      const size = v.getUint32(iovs + 8 * i + 4, true);
      list.push(bytes().subarray(at, at + size));
    }
    return list;
  };
  // No arguments and no environment: no strings, of no size.
  const noStrings = (countPointer, sizePointer) => {
    view().setUint32(countPointer, 0, true);
    view().setUint32(sizePointer, 0, true);
    return errno.success;
  };
  const calls = {
    fd_read(fd, iovs, count, readPointer) {
      if (fd !== standardInput || !open(fd)) return errno.badf;
      let moved = 0;
      for (const buffer of buffers(iovs, count)) {
        const piece = input.subarray(read, read + buffer.length);
        buffer.set(piece);
        read += piece.length;
        moved += piece.length;
        if (piece.length < buffer.length) break;
      }
      view().setUint32(readPointer, moved, true);
      return errno.success;
    },
    fd_write(fd, iovs, count, writtenPointer) {
      const sink = fd === standardOutput ? output :
          fd === standardError           ? error :
                                           null;
      if (sink === null || !open(fd)) return errno.badf;
      let moved = 0;
      for (const buffer of buffers(iovs, count)) {
        sink.push(buffer.slice());
        moved += buffer.length;
      }
      view().setUint32(writtenPointer, moved, true);
      return errno.success;
    },
    // The line comes as from a pipe, which cannot seek.
    fd_seek(fd) {
      return open(fd) ? errno.spipe : errno.badf;
    },
    fd_close(fd) {
      if (!open(fd)) return errno.badf;
      closed.add(fd);
      return errno.success;
    },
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
    clock_res_get(clock, resolutionPointer) {
      view().setBigUint64(resolutionPointer, 1000n, true);
      return errno.success;
    },
    clock_time_get(clock, precision, timePointer) {
      const milliseconds =
          clock === 0 ? Date.now() : performance.timeOrigin + performance.now();
      view().setBigUint64(
          timePointer, BigInt(Math.round(milliseconds * 1e6)), true);
      return errno.success;
    },
    // Every stream is always ready and a clock is never waited for: the
    // line is all there from the start, and output takes any amount.
    poll_oneoff(subscriptions, events, count, eventCountPointer) {
      const v = view();
      const subscriptionSize = 48;
      const eventSize = 32;
      const clockEvent = 0;
      for (let i = 0; i < count; ++i) {
        const subscription = subscriptions + subscriptionSize * i;
        const event = events + eventSize * i;
        const type = v.getUint8(subscription + 8);
        new Uint8Array(memory.buffer, event, eventSize).fill(0);
        v.setBigUint64(event, v.getBigUint64(subscription, true), true);
        v.setUint8(event + 10, type);
        if (type !== clockEvent) {
          const fd = v.getUint32(subscription + 16, true);
          if (!open(fd)) v.setUint16(event + 8, errno.badf, true);
          const waiting = fd === standardInput ? input.length - read : 0;
          v.setBigUint64(event + 16, BigInt(waiting), true);
        }
      }
      v.setUint32(eventCountPointer, count, true);
      return errno.success;
    },
  };
  const imports = new Proxy(calls, {
    get: (known, name) => name in known ? known[name] : () => errno.nosys,
  });
  return {
    imports,
    useMemory(instanceMemory) {
      memory = instanceMemory;
    },
  };
}

let programModule = null;

// One run of the program on the bytes of a line and its line feed: what it
// wrote to standard output as shown, or its message, and its status.
function run(line) {
  const input = new TextEncoder().encode(line + '\n');
  const output = [];
  const error = [];
  const system = systemFor(input, output, error);
  let status = 0;
  try {
    const instance = new WebAssembly.Instance(
        programModule, {wasi_snapshot_preview1: system.imports});
    system.useMemory(instance.exports.memory);
    instance.exports._start();
  } catch (caught) {
    if (!(caught instanceof ProgramExit)) {
      return {status: null, message: `the program stopped: ${caught}`};
    }
    status = caught.status;
  }
  if (status === 0) return {status, output: shown(joined(output))};
  let message = shown(joined(error));
  if (message.endsWith('\\x0a')) message = message.slice(0, -4);
  if (message.startsWith(messagePrefix)) {
    message = message.slice(messagePrefix.length);
  }
  return {status, message};
}

onmessage = (event) => {
  const {moduleBytes, lines} = event.data;
  if (moduleBytes) {
    programModule = new WebAssembly.Module(moduleBytes);
    return;
  }
  postMessage({results: lines.map((line) => [line, run(line)])});
};
