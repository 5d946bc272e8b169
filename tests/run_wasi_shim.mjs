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
// name.  The shim is synchronous: it expects an Fd's read or write to block
// until it can be done, and its poll_oneoff waits on clocks alone.
//
// So the runner never touches process.stdin, process.stdout or
// process.stderr, nor imports node:process, whose namespace reads them:
// Node.js opens a standard stream that is a pipe or a terminal through
// libuv, which makes it non-blocking for every process that shares it.
// Its own messages go to descriptor 2 with writeSync, and the shim's debug
// log, which is on unless turned off and goes to console.log, is off.
//
// A stream that is non-blocking all the same, made so by another process
// that shares it, answers EAGAIN where it would block.  Passed on, that
// would send the module to poll_oneoff, which under the shim cannot wait on
// a stream, and the run would end with status 2.  Node.js has no call that
// blocks until a descriptor is ready, so the Fd waits a while and tries
// again: the bytes and the status are those of a blocking stream, only
// later.
//
// With UNSHIFT_TEST_HOST_REPORT set to a descriptor, the runner writes the
// host's package name and version there, one line, before the module runs:
// the end-to-end tests check by it which host ran them.
//
// Where a file stands is read from /proc/self/fdinfo, which only Linux has:
// elsewhere a file as standard input is refused, not taken for a pipe.
import {closeSync, fstatSync, readFileSync, readSync, writeSync} from 'node:fs';

const {argv, env} = globalThis.process;

// The program's status for trouble (src/main.cc), for a module that traps
// or cannot be run, and the prefix of its messages.
const exitTrouble = 2;
const messagePrefix = 'unshift: ';
const standardInput = 0;

// Calls call again while it fails with EAGAIN, waiting from 1 ms, doubled up
// to 50 ms while the stream stays unready: little delay where it is soon
// ready, few tries where it is not.
const pause = new Int32Array(new SharedArrayBuffer(4));
const longestWait = 50;
function untilReady(call) {
  for (let wait = 1;; wait = Math.min(2 * wait, longestWait)) {
    try {
      return call();
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
    }
    Atomics.wait(pause, 0, 0, wait);
  }
}

// The runner's own messages, a line each on standard error.
function say(message) {
  untilReady(() => writeSync(2, `${message}\n`));
}

function fail(message) {
  say(message);
  globalThis.process.exit(exitTrouble);
}

const shimFolder =
    new URL('../web/node_modules/@bjorn3/browser_wasi_shim/', import.meta.url);
let shim;
let shimPackage;
try {
  shimPackage = JSON.parse(readFileSync(new URL('package.json', shimFolder)));
  shim = await import(new URL('dist/index.js', shimFolder));
} catch {
  fail(`${messagePrefix}browser_wasi_shim is missing: run npm ci in web/`);
}
const {WASI, Fd, File, OpenFile, wasi} = shim;

if (env.UNSHIFT_TEST_HOST_REPORT !== undefined) {
  const report = Number(env.UNSHIFT_TEST_HOST_REPORT);
  writeSync(report, `${shimPackage.name} ${shimPackage.version}\n`);
  closeSync(report);
}

// The WASI error for a failed call of Node.js's, by its name.
const errnoOf = (error) =>
    wasi[`ERRNO_${String(error.code).slice(1)}`] ?? wasi.ERRNO_IO;

class ProcessInput extends Fd {
  fd_read(size) {
    const data = new Uint8Array(size);
    try {
      const count = untilReady(() => readSync(standardInput, data));
      return {ret: 0, data: data.subarray(0, count)};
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
      return {
        ret: 0,
        nwritten: untilReady(() => writeSync(this.descriptor, data)),
      };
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
    fail(
        `${messagePrefix}cannot tell where standard input stands: ` +
        'no /proc/self/fdinfo');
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

const [path, ...args] = argv.slice(2);
if (path === undefined)
  fail('usage: node run_wasi_shim.mjs MODULE [ARGUMENT...]');
const offset = fileOffset();
const input = offset === null ? new ProcessInput() :
                                new OpenFile(new File(bytesFrom(offset)));
const host = new WASI(
    [path, ...args], [], [input, new ProcessOutput(1), new ProcessOutput(2)],
    {debug: false});
try {
  const module = await WebAssembly.compile(readFileSync(path));
  const instance = await WebAssembly.instantiate(
      module, {wasi_snapshot_preview1: host.wasiImport});
  globalThis.process.exitCode = host.start(instance);
} catch (error) {
  const what = error instanceof WebAssembly.RuntimeError ?
      `the module trapped: ${error.message}` :
      String(error?.message ?? error);
  say(`${messagePrefix}${what.replace(/\s+/g, ' ')}`);
  globalThis.process.exitCode = exitTrouble;
}
if (input instanceof OpenFile) moveOn(Number(input.file_pos));
