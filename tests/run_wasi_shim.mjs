// node run_wasi_shim.mjs MODULE [ARGUMENT...]: runs the WASI command module
// MODULE with the process's standard streams, as packaging/run_wasi.mjs
// does, but under browser_wasi_shim, a WASI host in JavaScript alone that
// shares no code with Node.js's: the end-to-end tests' second host.  It
// takes the package from web/node_modules, where `npm ci` in web/ puts it.
//
// The streams are given as a program that embeds the shim would give them:
//   - a standard input that is a regular file as the shim's own in-memory
//     file (OpenFile), which seeks: the file's bytes from where it stands to
//     its end, after which the real file is moved on by as much as the
//     module moved through them;
//   - any other standard input as a pipe: a plain Fd of the shim's, which
//     reads the process's descriptor and does not seek;
//   - standard output and error as plain Fds that write to the process's.
// A call that fails in the process answers with the WASI error of the same
// name.  The shim's poll_oneoff waits on clocks only, so a stream left
// non-blocking that would block ends the run with a read or write error.
//
// Where a file stands is read from /proc/self/fdinfo, which only Linux has:
// elsewhere a file as standard input is refused, not taken for a pipe.
import {fstatSync, readFileSync, readSync, writeSync} from 'node:fs';
import process from 'node:process';

// The program's status for trouble (src/main.cc), for a module that traps
// or cannot be run, and the prefix of its messages.
const exitTrouble = 2;
const messagePrefix = 'unshift: ';
const standardInput = 0;

const shimPath = '../web/node_modules/@bjorn3/browser_wasi_shim/dist/index.js';
let shim;
try {
  shim = await import(new URL(shimPath, import.meta.url));
} catch {
  process.stderr.write(
      `${messagePrefix}browser_wasi_shim is missing: run npm ci in web/\n`);
  process.exit(exitTrouble);
}
const {WASI, Fd, File, OpenFile, wasi} = shim;

// The WASI error for a failed call of Node.js's, by its name.
const errnoOf = (error) =>
    wasi[`ERRNO_${String(error.code).slice(1)}`] ?? wasi.ERRNO_IO;

class ProcessInput extends Fd {
  fd_read(size) {
    const data = new Uint8Array(size);
    try {
      return {ret: 0, data: data.subarray(0, readSync(standardInput, data))};
    } catch (error) {
      return {ret: errnoOf(error), data: new Uint8Array()};
    }
  }
}

class ProcessOutput extends Fd {
  constructor(descriptor) {
    super();
    this.descriptor = descriptor;
  }
  fd_write(data) {
    try {
      return {ret: 0, nwritten: writeSync(this.descriptor, data)};
    } catch (error) {
      return {ret: errnoOf(error), nwritten: 0};
    }
  }
}

// Where the process's standard input stands, if it is a regular file.
function fileOffset() {
  if (!fstatSync(standardInput).isFile()) return null;
  try {
    const info = readFileSync('/proc/self/fdinfo/0', 'latin1');
    return Number(info.match(/^pos:\s*(\d+)/m)[1]);
  } catch {
    const why = 'cannot tell where standard input stands: no /proc/self/fdinfo';
    process.stderr.write(`${messagePrefix}${why}\n`);
    process.exit(exitTrouble);
  }
}

// The bytes of the process's standard input from offset to its end, read
// without moving it.
function bytesFrom(offset) {
  const data =
      new Uint8Array(Math.max(0, fstatSync(standardInput).size - offset));
  for (let at = 0, count; at < data.length; at += count) {
    count = readSync(standardInput, data, at, data.length - at, offset + at);
    if (count === 0) return data.subarray(0, at);
  }
  return data;
}

// Moves the process's standard input on by count bytes, as far as its end:
// Node.js has no lseek, but a read from where the file stands moves it.
function moveOn(count) {
  const scratch = new Uint8Array(1 << 16);
  while (count > 0) {
    const moved = readSync(
        standardInput, scratch, 0, Math.min(count, scratch.length), null);
    if (moved === 0) return;
    count -= moved;
  }
}

const [path, ...args] = process.argv.slice(2);
if (path === undefined) {
  process.stderr.write('usage: node run_wasi_shim.mjs MODULE [ARGUMENT...]\n');
  process.exit(exitTrouble);
}
const offset = fileOffset();
const input = offset === null ? new ProcessInput() :
                                new OpenFile(new File(bytesFrom(offset)));
const host = new WASI(
    [path, ...args], [], [input, new ProcessOutput(1), new ProcessOutput(2)]);
try {
  const module = await WebAssembly.compile(readFileSync(path));
  const instance = await WebAssembly.instantiate(
      module, {wasi_snapshot_preview1: host.wasiImport});
  process.exitCode = host.start(instance);
} catch (error) {
  const what = error instanceof WebAssembly.RuntimeError ?
      `the module trapped: ${error.message}` :
      String(error?.message ?? error);
  process.stderr.write(`${messagePrefix}${what.replace(/\s+/g, ' ')}\n`);
  process.exitCode = exitTrouble;
}
if (input instanceof OpenFile) moveOn(Number(input.file_pos));
