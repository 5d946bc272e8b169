'use strict';
// Runs the program off the page's thread.  Each run is one of the module,
// in an instance of its own, through the few WASI calls that the program
// makes; every other call fails with ENOSYS, so a module that imports one
// more still loads.  The page sends the module's bytes once, then what to
// run, which replaces whatever waits: either lines typed or pasted, each
// run with the line and its line feed as standard input, as from a pipe; or
// a file's bytes, run as `{ unshift; unshift; ...; } < file` would, each run
// reading the file where the one before left it.  The worker runs them in
// slices of time and answers each slice with its results, so that newer
// work is seen between two slices.

const errno = {
  success: 0,
  badf: 8,
  inval: 28,
  nosys: 52,
  spipe: 70
};
const standardInput = 0;
const standardOutput = 1;
const standardError = 2;
const carriageReturn = 0x0d;
const lineFeed = 0x0a;
// Ends the input where the program reads text, as a line feed ends a line.
const ctrlZ = 0x1a;
const wasiModule = 'wasi_snapshot_preview1';
const messagePrefix = 'unshift: ';

class ProgramExit {
  constructor(status) {
    this.status = status;
  }
}

// The bytes as the copy holds them: printable ASCII as itself but the
// backslash, which is doubled; every other byte \x and two lower-case hex
// digits.  The page shows a CR LF in this text as a line end.
const escapedByte = Array.from({length: 256}, (_, byte) => {
  if (byte === 0x5c) return '\\\\';
  if (byte >= 0x20 && byte <= 0x7e) return String.fromCharCode(byte);
  return '\\x' + byte.toString(16).padStart(2, '0');
});

// A long result goes to the page in pieces that it can show one at a time
// within a frame: each at most this many characters escaped, or this many
// CR LFs, and never with a CR LF split between two.
const pieceCharacters = 32768;
const pieceLineEnds = 2048;

// A byte that stands as itself, and a decoder for runs of them, which takes
// a megabyte of plain text far faster than a byte at a time.
const plain = (byte) => byte >= 0x20 && byte <= 0x7e && byte !== 0x5c;
const plainDecoder = new TextDecoder('latin1');

// The bytes escaped, in pieces.
function escapedPieces(bytes) {
  const pieces = [];
  let parts = [];
  let characters = 0;
  let lineEnds = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (plain(bytes[i])) {
      let end = i + 1;
      const room = i + pieceCharacters - characters;
      while (end < bytes.length && end < room && plain(bytes[end])) ++end;
      parts.push(plainDecoder.decode(bytes.subarray(i, end)));
      characters += end - i;
      i = end - 1;
    } else {
      const part = escapedByte[bytes[i]];
      parts.push(part);
      characters += part.length;
      if (bytes[i] === lineFeed && i > 0 && bytes[i - 1] === carriageReturn) {
        ++lineEnds;
      }
    }
    const splitsLineEnd =
        bytes[i] === carriageReturn && bytes[i + 1] === lineFeed;
    if ((characters >= pieceCharacters || lineEnds === pieceLineEnds) &&
        !splitsLineEnd) {
      pieces.push(parts.join(''));
      parts = [];
      characters = 0;
      lineEnds = 0;
    }
  }
  if (parts.length > 0 || pieces.length === 0) pieces.push(parts.join(''));
  return pieces;
}

function escaped(bytes) {
  return escapedPieces(bytes).join('');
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

// The bytes that a run writes to a stream, in a buffer that later runs use
// again: a new array buffer for each write, and one more to join them, gave
// the collector work for every line.
class Written {
  constructor() {
    this.buffer = new Uint8Array(1 << 16);
    this.size = 0;
  }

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

  // The bytes so far, valid until the next run.
  bytes() {
    return this.buffer.subarray(0, this.size);
  }
}

// The run under way: its standard input, where the program reads it from
// and whether it may seek on it, what it wrote to standard output and to
// standard error, the streams it closed, and the instance's memory once the
// instance exists.  Standard input is either a file, from wherever the run
// before left it, which the program seeks on to give back what it read past
// its line, or a line as from a pipe, which cannot seek.
const current = {
  input: null,
  read: 0,
  seekable: false,
  output: new Written(),
  error: new Written(),
  closed: new Set(),
  memory: null,
};

function startRun(input, {start = 0, seekable = false} = {}) {
  current.input = input;
  current.read = start;
  current.seekable = seekable;
  current.output.size = 0;
  current.error.size = 0;
  current.closed.clear();
  current.memory = null;
}

// Views of the memory, made again only once a grown memory has a new buffer.
let viewedBuffer = null;
let memoryView = null;
let memoryBytes = null;
function view() {
  if (current.memory.buffer !== viewedBuffer) {
    viewedBuffer = current.memory.buffer;
    memoryView = new DataView(viewedBuffer);
    memoryBytes = new Uint8Array(viewedBuffer);
  }
  return memoryView;
}
function bytes() {
  view();
  return memoryBytes;
}

const open = (fd) =>
    fd >= standardInput && fd <= standardError && !current.closed.has(fd);
// Each of the count buffers that a list at iovs describes, as a view into
// the memory.
function buffers(iovs, count) {
  const v = view();
  const list = [];
  for (let i = 0; i < count; ++i) {
    const at = v.getUint32(iovs + 8 * i, true);
    const size = v.getUint32(iovs + 8 * i + 4, true);
    list.push(bytes().subarray(at, at + size));
  }
  return list;
}
// No arguments and no environment: no strings, of no size.
function noStrings(countPointer, sizePointer) {
  view().setUint32(countPointer, 0, true);
  view().setUint32(sizePointer, 0, true);
  return errno.success;
}

// The WASI calls, over the run under way.  They are the same functions for
// every run, so that the instance's imports are made once for the module.
const calls = {
  fd_read(fd, iovs, count, readPointer) {
    if (fd !== standardInput || !open(fd)) return errno.badf;
    const {input} = current;
    let moved = 0;
    for (const buffer of buffers(iovs, count)) {
      const piece = input.subarray(current.read, current.read + buffer.length);
      buffer.set(piece);
      current.read += piece.length;
      moved += piece.length;
      if (piece.length < buffer.length) break;
    }
    view().setUint32(readPointer, moved, true);
    return errno.success;
  },
  fd_write(fd, iovs, count, writtenPointer) {
    const sink = fd === standardOutput ? current.output :
        fd === standardError           ? current.error :
                                         null;
    if (sink === null || !open(fd)) return errno.badf;
    let moved = 0;
    for (const buffer of buffers(iovs, count)) {
      sink.add(buffer);
      moved += buffer.length;
    }
    view().setUint32(writtenPointer, moved, true);
    return errno.success;
  },
  // Offsets beyond the end are allowed, as in a file, and read nothing.
  fd_seek(fd, offset, whence, newOffsetPointer) {
    if (!open(fd)) return errno.badf;
    if (fd !== standardInput || !current.seekable) return errno.spipe;
    const base = [0, current.read, current.input.length][whence];
    if (base === undefined) return errno.inval;
    const to = BigInt(base) + offset;
    if (to < 0n) return errno.inval;
    current.read = Number(to);
    view().setBigUint64(newOffsetPointer, to, true);
    return errno.success;
  },
  fd_close(fd) {
    if (!open(fd)) return errno.badf;
    current.closed.add(fd);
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
      new Uint8Array(current.memory.buffer, event, eventSize).fill(0);
      v.setBigUint64(event, v.getBigUint64(subscription, true), true);
      v.setUint8(event + 10, type);
      if (type !== clockEvent) {
        const fd = v.getUint32(subscription + 16, true);
        if (!open(fd)) {
          v.setUint16(event + 8, errno.badf, true);
          continue;
        }
        const waiting = fd === standardInput ?
            Math.max(0, current.input.length - current.read) :
            0;
        v.setBigUint64(event + 16, BigInt(waiting), true);
      }
    }
    v.setUint32(eventCountPointer, count, true);
    return errno.success;
  },
};
const unknownCall = () => errno.nosys;

// The module as the page runs it: the released one with its memory, the one
// it defines and exports, made an import instead, and nothing else changed.
// The worker then gives every run the same memory, zeroed first, which is
// the state a memory of the run's own would start in: the instance writes
// the data segments into it as it would into a new one.  A new memory for
// each run costs more than the run: the browser maps it afresh and faults
// it in page by page, and collects the old ones.
const section = {
  import: 2,
  memory: 5
};
const memoryImport = {
  module: 'env',
  name: 'memory'
};
const importKindMemory = 2;

// An unsigned LEB128 number at bytes[at]: its value and where it ends.
function leb128(bytes, at) {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return {value, end: at};
}

function leb128Bytes(value) {
  const bytes = [];
  do {
    let byte = value % 128;
    value = Math.floor(value / 128);
    if (value > 0) byte |= 0x80;
    bytes.push(byte);
  } while (value > 0);
  return bytes;
}

function nameBytes(name) {
  const utf8 = new TextEncoder().encode(name);
  return [...leb128Bytes(utf8.length), ...utf8];
}

// The module's bytes with its one memory imported, and the memory's limits,
// or null if it does not define exactly one memory.
function withImportedMemory(bytes) {
  const headerSize = 8;
  const sections = [];
  for (let at = headerSize; at < bytes.length;) {
    const id = bytes[at];
    const size = leb128(bytes, at + 1);
    sections.push(
        {id, start: at, contents: size.end, end: size.end + size.value});
    at = size.end + size.value;
  }
  const memories = sections.filter((found) => found.id === section.memory);
  if (memories.length !== 1) return null;
  const memory = memories[0];
  const memoryCount = leb128(bytes, memory.contents);
  if (memoryCount.value !== 1) return null;
  const limits = bytes.subarray(memoryCount.end, memory.end);
  const flags = limits[0];
  const hasMaximum = 1;
  if (flags & ~hasMaximum) return null;  // shared or 64-bit
  const initial = leb128(limits, 1);
  const maximum =
      flags & hasMaximum ? leb128(limits, initial.end).value : undefined;
  const entry = [
    ...nameBytes(memoryImport.module), ...nameBytes(memoryImport.name),
    importKindMemory, ...limits
  ];
  const imports = sections.find((found) => found.id === section.import);
  let importSection;
  if (imports) {
    const count = leb128(bytes, imports.contents);
    const contents = [
      ...leb128Bytes(count.value + 1),
      ...bytes.subarray(count.end, imports.end), ...entry
    ];
    importSection =
        [section.import, ...leb128Bytes(contents.length), ...contents];
  } else {
    const contents = [1, ...entry];
    importSection =
        [section.import, ...leb128Bytes(contents.length), ...contents];
  }
  const parts = [bytes.subarray(0, headerSize)];
  let placed = false;
  for (const found of sections) {
    if (found.id === section.memory) continue;
    if (found.id === section.import) {
      parts.push(Uint8Array.from(importSection));
      placed = true;
      continue;
    }
    // The import section comes before every other known section but the
    // type section and custom ones.
    if (!placed && found.id !== 0 && found.id > section.import) {
      parts.push(Uint8Array.from(importSection));
      placed = true;
    }
    parts.push(bytes.subarray(found.start, found.end));
  }
  return {
    bytes: joined(parts),
    limits: {initial: initial.value, maximum},
  };
}

let programModule = null;
let memoryLimits = null;
let sharedMemory = null;

// A memory for the next run, all zero and of the size that the module asks
// for: the one before, cleared, unless the last run grew it.
function freshMemory() {
  const pageSize = 65536;
  if (sharedMemory === null ||
      sharedMemory.buffer.byteLength !== memoryLimits.initial * pageSize) {
    sharedMemory = new WebAssembly.Memory(memoryLimits);
  } else {
    new Uint8Array(sharedMemory.buffer).fill(0);
  }
  return sharedMemory;
}

const encoder = new TextEncoder();
let inputBuffer = new Uint8Array(1 << 16);

// The line's UTF-8 bytes and a line feed, in a buffer that later runs use
// again.
function inputOf(line) {
  // UTF-8 takes at most 3 bytes for each UTF-16 unit.
  const most = line.length * 3 + 1;
  if (inputBuffer.length < most) inputBuffer = new Uint8Array(most * 2);
  const {written} = encoder.encodeInto(line, inputBuffer);
  inputBuffer[written] = lineFeed;
  return inputBuffer.subarray(0, written + 1);
}

// The imports of an instance of the module, made again only for another
// module or another memory: the WASI calls that it imports, each that the
// worker does not know failing with ENOSYS, and the memory if it imports one.
let imports = {module: null, memory: null, object: null};
function importsFor(memory) {
  if (imports.module === programModule && imports.memory === memory) {
    return imports.object;
  }
  const system = {};
  for (const {module, name, kind} of WebAssembly.Module.imports(
           programModule)) {
    if (module !== wasiModule || kind !== 'function') continue;
    system[name] = Object.hasOwn(calls, name) ? calls[name] : unknownCall;
  }
  const object = {[wasiModule]: system};
  if (memory !== null) {
    object[memoryImport.module] = {[memoryImport.name]: memory};
  }
  imports = {module: programModule, memory, object};
  return object;
}

function instantiate() {
  if (memoryLimits === null) {
    const instance = new WebAssembly.Instance(programModule, importsFor(null));
    return {instance, memory: instance.exports.memory};
  }
  const memory = freshMemory();
  const instance = new WebAssembly.Instance(programModule, importsFor(memory));
  return {instance, memory};
}

// One run of the program with input as its standard input, from the
// offset start and seekable if it is a file.  A decoded run is what the
// program wrote to standard output without its last CR LF, escaped as the
// copy holds it, in pieces, and whether it had that CR LF; otherwise the
// status and the program's message.  With the result comes where the run
// left its input.
function runOn(input, options) {
  startRun(input, options);
  const ran = (result) => ({result, position: current.read});
  let status = 0;
  try {
    const {instance, memory} = instantiate();
    current.memory = memory;
    instance.exports._start();
  } catch (caught) {
    if (!(caught instanceof ProgramExit)) {
      return ran({
        status: null,
        message: escaped(encoder.encode(`the program stopped: ${caught}`))
      });
    }
    status = caught.status;
  }
  const {output, error} = current;
  if (status === 0) {
    let bytes = output.bytes();
    const ended = bytes.length >= 2 &&
        bytes[bytes.length - 2] === carriageReturn &&
        bytes[bytes.length - 1] === lineFeed;
    if (ended) bytes = bytes.subarray(0, bytes.length - 2);
    return ran({status, pieces: escapedPieces(bytes), ended});
  }
  let message = error.bytes();
  const prefix = encoder.encode(messagePrefix);
  if (message[message.length - 1] === lineFeed) {
    message = message.subarray(0, message.length - 1);
  }
  if (prefix.every((byte, i) => message[i] === byte)) {
    message = message.subarray(prefix.length);
  }
  return ran({status, message: escaped(message)});
}

// A line typed or pasted: its UTF-8 bytes and a line feed, as from a pipe.
function run(line) {
  return runOn(inputOf(line)).result;
}

// The next run over a file, from where the one before left it: its result,
// and the head of the line it began at: as many of its bytes as fit in
// headLength characters escaped, how many, and the line's size.
// A run that ends in trouble (a line too long, or a module that traps)
// gives back nothing, so the next goes on just past the end of the line
// that this one began at: its line feed or Ctrl-Z.
function nextFileRun(job) {
  const {bytes} = job;
  const from = job.at;
  const {result, position} = runOn(bytes, {start: from, seekable: true});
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
  let head = '';
  let at = from;
  while (at < lineEnd &&
         head.length + escapedByte[bytes[at]].length <= job.headLength) {
    head += escapedByte[bytes[at++]];
  }
  const run = {
    head,
    headBytes: at - from,
    size: lineEnd - from,
    result,
    skippedTo: null,
  };
  // A run that exits with 0 or 1 leaves the file just past its line, unless
  // the file was used up already; one that moved nothing would run again.
  const answered = result.status === 0 || result.status === 1;
  if (answered && (position > from || from === bytes.length)) {
    job.at = Math.min(position, bytes.length);
  } else {
    job.at = Math.min(end + 1, bytes.length);
    run.skippedTo = job.at;
  }
  job.done = job.at >= bytes.length;
  // The file is let go once it is used up.
  if (job.done) current.input = null;
  return run;
}

// What is still to run: lines from next on, or a file from at on.
let job = null;
// A slice of runs lasts about this long before its results go to the page
// and the worker looks for newer work: short enough that an edit is seen
// soon, long enough that the messages cost little beside the runs.
const sliceMilliseconds = 12;
const yielding = new MessageChannel();
let slicePending = false;

function runSlice() {
  slicePending = false;
  const start = performance.now();
  const more = () => performance.now() - start < sliceMilliseconds;
  if (job.lines) {
    const results = [];
    while (job.next < job.lines.length && (results.length === 0 || more())) {
      const line = job.lines[job.next++];
      results.push([line, run(line)]);
    }
    send(
        results, (part) => part.length > 0 && {results: part},
        ([, result]) => result);
    if (job.next < job.lines.length) scheduleSlice();
    return;
  }
  const runs = [];
  while (!job.done && (runs.length === 0 || more())) {
    runs.push(nextFileRun(job));
  }
  const {id, at, done} = job;
  send(
      runs, (part, last) => ({file: id, runs: part, at, done: done && last}),
      (run) => run.result);
  if (job.done) {
    job = null;
  } else {
    scheduleSlice();
  }
}

// Taking in a message costs the page a task as long as the message is big,
// so a slice's results go in messages of at most about this many characters
// of pieces: a long decoded result is sent with its first pieces and marked
// `rest`, and the rest follow at once in messages of their own, the last
// marked so.
const messageCharacters = 1 << 18;

// Posts what message(part, last) makes of each part of the list, cut where
// the next entry's pieces would make a message too long, where resultOf
// gives an entry's result; a message of false is not posted.
function send(list, message, resultOf) {
  let from = 0;
  let characters = 0;
  const post = (to, last) => {
    const made = message(list.slice(from, to), last);
    if (made) postMessage(made);
    from = to;
    characters = 0;
  };
  list.forEach((entry, index) => {
    const result = resultOf(entry);
    if (result.status !== 0) return;
    const parts = partsOf(result.pieces);
    const size = parts[0].reduce((sum, piece) => sum + piece.length, 0);
    if (characters + size > messageCharacters && index > from) {
      post(index, false);
    }
    characters += size;
    if (parts.length === 1) return;
    result.pieces = parts[0];
    result.rest = true;
    post(index + 1, false);
    parts.slice(1).forEach((pieces, part) => {
      postMessage({pieces, last: part === parts.length - 2});
    });
  });
  post(list.length, true);
}

// The pieces in groups of about messageCharacters characters.
function partsOf(pieces) {
  const parts = [[]];
  let characters = 0;
  for (const piece of pieces) {
    if (characters + piece.length > messageCharacters && characters > 0) {
      parts.push([]);
      characters = 0;
    }
    parts.at(-1).push(piece);
    characters += piece.length;
  }
  return parts;
}

// The next slice as a task of its own, after any message from the page that
// came in meanwhile.
function scheduleSlice() {
  if (slicePending) return;
  slicePending = true;
  yielding.port2.postMessage(null);
}
yielding.port1.onmessage = runSlice;

onmessage = (event) => {
  const {moduleBytes, lines, file, id, headLength} = event.data;
  if (moduleBytes) {
    const imported = withImportedMemory(moduleBytes);
    if (imported && WebAssembly.validate(imported.bytes)) {
      programModule = new WebAssembly.Module(imported.bytes);
      memoryLimits = imported.limits;
    } else {
      programModule = new WebAssembly.Module(moduleBytes);
    }
    return;
  }
  job = file ? {bytes: file, id, headLength, at: 0, done: false} :
               {lines, next: 0};
  scheduleSlice();
};
