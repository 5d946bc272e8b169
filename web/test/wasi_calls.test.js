// The page's WASI calls, call by call, beside the answers of Node.js's WASI
// and of browser_wasi_shim to the same calls on the same standard input, as
// a file and as a pipe, read from its start or from further on, as a run
// over a file after the first starts.  Where a host answers otherwise, its
// row says so.
//
//   node --test test/wasi_calls.test.js

import * as shim from '@bjorn3/browser_wasi_shim';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, writeFileSync, writeSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, describe, test} from 'node:test';
import {WASI as NodeWASI} from 'node:wasi';

import {Program} from '../worker/program.js';
import {Runs} from '../worker/runs.js';
import {WasiRun} from '../worker/wasi.js';

const scratch = mkdtempSync(path.join(tmpdir(), 'wasi-calls-'));
after(() => rmSync(scratch, {recursive: true, force: true}));

// (module (memory (export "memory") 1)), from wat2wasm: a memory for the
// calls to work in, as a module's would be.
const withMemory = new WebAssembly.Module(
    Buffer.from('0061736d010000000503010001070a01066d656d6f72790200', 'hex'));

const {
  ERRNO_SUCCESS: success,
  ERRNO_BADF: badf,
  ERRNO_INVAL: inval,
  ERRNO_NOTCAPABLE: notcapable,
  ERRNO_NOTSUP: notsup,
  ERRNO_SPIPE: spipe,
} = shim.wasi;
const whence = {
  set: 0,
  cur: 1,
  end: 2
};
const input = 'abcdefghij';
let made = 0;

// Each host: given standard input as 'file' or 'pipe', read up to the offset
// start, its calls, its memory, what it holds of standard output, and an
// end.
const hosts = {
  page(kind, start) {
    const run = new WasiRun();
    run.begin(
        new TextEncoder().encode(input), {start, seekable: kind === 'file'});
    const {memory} = new WebAssembly.Instance(withMemory).exports;
    run.memory = memory;
    return {
      calls: run.calls,
      memory,
      output: () => new TextDecoder().decode(run.output.bytes()),
      end() {},
    };
  },
  node(kind, start) {
    const name = path.join(scratch, `input-${made++}`);
    let stdin;
    if (kind === 'file') {
      writeFileSync(name, input);
      stdin = openSync(name, 'r');
    } else {
      // A pipe with a writer of its own, so that a read of what is in it
      // does not wait; none of the calls reads past its end.
      assert.equal(spawnSync('mkfifo', [name]).status, 0, 'mkfifo failed');
      stdin = openSync(name, 'r+');
      writeSync(stdin, input);
    }
    if (start > 0) readSync(stdin, Buffer.alloc(start), 0, start, null);
    const outputName = `${name}.out`;
    const stdout = openSync(outputName, 'w');
    const stderr = openSync(`${name}.err`, 'w');
    const host = new NodeWASI({version: 'preview1', stdin, stdout, stderr});
    const instance = new WebAssembly.Instance(withMemory);
    host.initialize(instance);
    return {
      calls: host.wasiImport,
      memory: instance.exports.memory,
      output: () => readFileSync(outputName, 'utf8'),
      end: () => [stdin, stdout, stderr].forEach((fd) => closeSync(fd)),
    };
  },
  shim(kind, start) {
    const bytes = new TextEncoder().encode(input);
    let stdin;
    if (kind === 'file') {
      stdin = new shim.OpenFile(new shim.File(bytes, {readonly: true}));
      stdin.file_pos = BigInt(start);
    } else {
      // A pipe is any stream of the embedder's that reads and does no more.
      let read = start;
      stdin = new (class extends shim.Fd {
        fd_read(size) {
          const data = bytes.slice(read, read + size);
          read += data.length;
          return {ret: success, data};
        }
      })();
    }
    // The streams out as the shim's console streams, which only write.
    let output = '';
    const stdout = new shim.ConsoleStdout(
        (data) => output += new TextDecoder().decode(data));
    const stderr = new shim.ConsoleStdout(() => {});
    const host = new shim.WASI([], [], [stdin, stdout, stderr]);
    const instance = new WebAssembly.Instance(withMemory);
    host.initialize(instance);
    return {
      calls: host.wasiImport,
      memory: instance.exports.memory,
      output: () => output,
      end() {},
    };
  },
};

// Where the calls keep their buffers, their lists of buffers, and their
// results, in the memory.
const lists = 0;
const results = 512;
const buffers = 1024;

// The steps that the rows are made of, each a call and what came of it.
function read(sizes, fd = 0) {
  return (h) => {
    const v = new DataView(h.memory.buffer);
    let at = buffers;
    sizes.forEach((size, i) => {
      v.setUint32(lists + 8 * i, at, true);
      v.setUint32(lists + 8 * i + 4, size, true);
      at += size;
    });
    const errno = h.calls.fd_read(fd, lists, sizes.length, results);
    if (errno !== success) return errno;
    const count = v.getUint32(results, true);
    return new TextDecoder().decode(
        new Uint8Array(h.memory.buffer, buffers, count));
  };
}
function seek(offset, from, fd = 0) {
  return (h) => {
    const errno = h.calls.fd_seek(fd, BigInt(offset), whence[from], results);
    return errno !== success ?
        errno :
        Number(new DataView(h.memory.buffer).getBigUint64(results, true));
  };
}
function write(texts, fd = 1) {
  return (h) => {
    const v = new DataView(h.memory.buffer);
    let at = buffers;
    texts.forEach((text, i) => {
      const bytes = new TextEncoder().encode(text);
      new Uint8Array(h.memory.buffer).set(bytes, at);
      v.setUint32(lists + 8 * i, at, true);
      v.setUint32(lists + 8 * i + 4, bytes.length, true);
      at += bytes.length;
    });
    const errno = h.calls.fd_write(fd, lists, texts.length, results);
    return errno !== success ? errno : v.getUint32(results, true);
  };
}
const output = () => (h) => h.output();
// poll_oneoff on the subscriptions given, each of a clock with no time to
// wait ('clock') or of a descriptor's being readable (['read', fd]) or
// writable (['write', fd]), with user data 7, 8 and so on: the count of
// events, then for each its user data, error and type, and for a stream how
// many bytes it says are ready.
function polls(...subscriptions) {
  return (h) => {
    const v = new DataView(h.memory.buffer);
    const types = {clock: 0, read: 1, write: 2};
    new Uint8Array(h.memory.buffer, 0, buffers).fill(0);
    subscriptions.forEach((subscription, i) => {
      const [type, fd] = subscription === 'clock' ? ['clock', 1] : subscription;
      const at = lists + 48 * i;
      v.setBigUint64(at, BigInt(7 + i), true);
      v.setUint8(at + 8, types[type]);
      // A clock's id (monotonic) or a stream's descriptor.
      v.setUint32(at + 16, fd, true);
    });
    const count = results + 256;
    const errno =
        h.calls.poll_oneoff(lists, results, subscriptions.length, count);
    if (errno !== success) return errno;
    const events = subscriptions.map((subscription, i) => {
      const event = results + 32 * i;
      const fields = [
        v.getBigUint64(event, true), v.getUint16(event + 8, true),
        v.getUint8(event + 10)
      ];
      if (subscription !== 'clock')
        fields.push(Number(v.getBigUint64(event + 16, true)));
      return fields.join(' ');
    });
    return `${v.getUint32(count, true)} ${events.join(', ')}`;
  };
}
const poll = (type, fd = 0) => polls(type === 'clock' ? type : [type, fd]);

// An answer that depends on the system that a host runs on: shown with the
// test's results, not held to a value.
const told = Symbol('told');

// Each row: what it shows, the standard input, and its steps, each with the
// page's answer, and beside it the other hosts' where theirs differ.  An
// answer is the text read, a new offset, a count written, the text that
// standard output holds, the event that a poll gives (count, user data,
// error, type, and for a stream the bytes ready) or a WASI error number.
const rows = [
  [
    'fd_read fills the buffers in turn and stops at a short one', 'file',
    [
      [read([4, 4]), 'abcdefgh'],
      [read([4, 4]), 'ij'],
      [read([4]), ''],
    ]
  ],
  [
    'fd_read of a pipe', 'pipe', [[read([3]), 'abc'], [read([4, 8]), 'defghij']]
  ],
  [
    'fd_seek from each origin', 'file',
    [
      [read([3]), 'abc'],
      [seek(-1, 'cur'), 2],
      [seek(4, 'set'), 4],
      [seek(-2, 'end'), 8],
      [read([4]), 'ij'],
    ]
  ],
  [
    'fd_seek before the start, or from no origin, moves nothing', 'file',
    [
      [seek(-1, 'set'), inval],
      [seek(-11, 'end'), inval],
      [seek(-1, 'cur'), inval],
      [(h) => h.calls.fd_seek(0, 0n, 3, results), inval],
      [read([2]), 'ab'],
    ]
  ],
  [
    'fd_seek past the end, where a read finds nothing', 'file',
    [
      [seek(5, 'end'), 15],
      [read([4]), ''],
      [seek(0, 'cur'), 15],
    ]
  ],
  // Every host refuses, each with its own error: Node.js's gives a pipe no
  // right to seek, and the shim's streams that are not files have no seek.
  [
    'fd_seek on a pipe', 'pipe',
    [
      [seek(-1, 'cur'), spipe, {node: notcapable, shim: notsup}],
      [read([2]), 'ab'],
    ]
  ],
  [
    'fd_write gathers its buffers', 'file',
    [
      [write(['ab', 'cd']), 4],
      [write(['x'], 2), 1],
      [output(), 'abcd'],
    ]
  ],
  // The shim's console streams have no read.
  [
    'a stream used the wrong way', 'file',
    [
      [write(['ab'], 0), badf],
      [read([2], 1), badf, {shim: notsup}],
    ]
  ],
  // Node.js's streams out are files here, which seek; the shim's console
  // streams have no seek.
  [
    'fd_seek on standard output and standard error', 'file',
    [
      [seek(0, 'cur', 1), spipe, {node: 0, shim: notsup}],
      [seek(0, 'cur', 2), spipe, {node: 0, shim: notsup}],
    ]
  ],
  [
    'a descriptor that never was', 'file',
    [
      [read([1], 7), badf],
      [write(['a'], 7), badf],
      [seek(0, 'cur', 7), badf],
    ]
  ],
  // The shim writes the event but not how many there are.
  [
    'poll_oneoff on a clock with no time to wait', 'file',
    [[poll('clock'), '1 7 0 0', {shim: '0 7 0 0'}]]
  ],
  // The page's streams are always ready, with the bytes left; the shim
  // waits on clocks alone.  Node.js's WASI answers through the system's own
  // poll (on Linux, epoll takes no regular file, and no bytes ready are
  // counted on a pipe; a closed descriptor gives an event with no user
  // data, type or error), so its answers here are told, not held.
  [
    'poll_oneoff on standard input, a file', 'file',
    [
      [read([3]), 'abc'],
      [poll('read'), '1 7 0 1 7', {node: told, shim: notsup}],
    ]
  ],
  [
    'poll_oneoff on standard input, a pipe', 'pipe',
    [
      [read([3]), 'abc'],
      [poll('read'), '1 7 0 1 7', {node: told, shim: notsup}],
    ]
  ],
  [
    'poll_oneoff on standard output', 'file',
    [[poll('write', 1), '1 7 0 2 0', {node: told, shim: notsup}]]
  ],
  [
    'poll_oneoff on a descriptor that never was', 'file',
    [[poll('read', 7), '1 7 8 1 0', {node: told, shim: notsup}]]
  ],
  // The shim takes one subscription at a time.
  [
    'poll_oneoff on several subscriptions at once', 'file',
    [
      [read([3]), 'abc'],
      [
        polls(['write', 1], 'clock', ['read', 0]),
        '3 7 0 2 0, 8 0 0, 9 0 1 7', {node: told, shim: notsup}
      ],
    ]
  ],
  // As each run after the first over a file starts where the one before
  // left it: a seek from the start or the end does not depend on where the
  // run began.
  [
    'a run that starts past offset 0', 'file',
    [
      [seek(0, 'cur'), 4],
      [read([3]), 'efg'],
      [poll('read'), '1 7 0 1 3', {node: told, shim: notsup}],
      [seek(-2, 'end'), 8],
      [seek(1, 'set'), 1],
      [read([2]), 'bc'],
    ],
    4
  ],
  [
    'a run that starts past offset 0', 'pipe',
    [
      [read([3]), 'efg'],
      [seek(-1, 'cur'), spipe, {node: notcapable, shim: notsup}],
      [read([8]), 'hij'],
    ],
    4
  ],
];

for (const [name, kind, steps, start = 0] of rows) {
  describe(`${name} (standard input a ${kind})`, () => {
    for (const [host, make] of Object.entries(hosts)) {
      test(host, (t) => {
        const h = make(kind, start);
        try {
          const answers = steps.map(([step]) => step(h));
          const expected =
              steps.map(([, page, others = {}]) => others[host] ?? page);
          expected.forEach((answer, i) => {
            if (answer !== told) return;
            t.diagnostic(`step ${i + 1}: ${JSON.stringify(answers[i])}`);
            answers[i] = told;
          });
          assert.deepEqual(answers, expected);
        } finally {
          h.end();
        }
      });
    }
  });
}

// (module
//   (import "wasi_snapshot_preview1" "proc_exit" (func $exit (param i32)))
//   (import "wasi_snapshot_preview1" "fd_write"
//     (func $write (param i32 i32 i32 i32) (result i32)))
//   (memory (export "memory") 1)
//   (data (i32.const 0) "\10\00\00\00\07\00\00\00")
//   (data (i32.const 16) "after\0d\0a")
//   (func (export "_start")
//     (call $exit (i32.const STATUS))
//     (drop (call $write
//       (i32.const 1) (i32.const 0) (i32.const 1) (i32.const 8)))))
// from wat2wasm, with STATUS (0 to 63, one byte) in its place: a module that
// writes a line to standard output if it goes on past proc_exit.
const exitThenWrite = (status) => Uint8Array.from(Buffer.from(
    '0061736d0100000001100360017f0060047f7f7f7f017f6000000246021677617369' +
        '5f736e617073686f745f70726576696577310970726f635f6578697400001677' +
        '6173695f736e617073686f745f70726576696577310866645f77726974650001' +
        '030201020503010001071302066d656d6f72790200065f737461727400020a13' +
        '01110041' + (0x100 + status).toString(16).slice(1) +
        '1000410141004101410810011a0b0b1a020041000b0810000000070000000041' +
        '100b0761667465720d0a',
    'hex'));

// proc_exit ends the run where it is called, with the status given, as
// every host ends it: nothing that comes after it runs.
describe('proc_exit', () => {
  const starts = {
    // As the worker runs a line, the module's memory made an import (this
    // module, with no stack pointer, has all of it cleared before a run).
    page(bytes) {
      const program = Program.compile(
          bytes, new WasiRun(),
          (why) => assert.doesNotMatch(why, /memory of its own/));
      const runs = new Runs(program);
      const result = runs.line('');
      return {
        status: result.status,
        output: new TextDecoder().decode(runs.wasi.output.bytes()),
      };
    },
    node(bytes) {
      const name = path.join(scratch, `exit-${made++}.out`);
      const stdout = openSync(name, 'w');
      try {
        const host =
            new NodeWASI({version: 'preview1', stdout, returnOnExit: true});
        const instance = new WebAssembly.Instance(
            new WebAssembly.Module(bytes), host.getImportObject());
        return {
          status: host.start(instance),
          output: readFileSync(name, 'utf8')
        };
      } finally {
        closeSync(stdout);
      }
    },
    shim(bytes) {
      let output = '';
      const host = new shim.WASI([], [], [
        new shim.OpenFile(new shim.File(new Uint8Array(0))),
        new shim.ConsoleStdout(
            (data) => output += new TextDecoder().decode(data)),
        new shim.ConsoleStdout(() => {}),
      ]);
      const instance = new WebAssembly.Instance(
          new WebAssembly.Module(bytes),
          {wasi_snapshot_preview1: host.wasiImport});
      return {status: host.start(instance), output};
    },
  };
  for (const status of [0, 3]) {
    for (const [host, start] of Object.entries(starts)) {
      test(`with status ${status}: ${host}`, () => {
        assert.deepEqual(start(exitThenWrite(status)), {status, output: ''});
      });
    }
  }
});

// What the worker clears after a run is found from how far the page's calls
// said they reached, so each call that writes the memory must reach as far
// as it wrote.  Each call here writes furthest at its result, placed past
// every other place that it reads or writes.
describe('the reach of the page\'s calls', () => {
  const far = 60000;
  const cases = [
    ['fd_read, its count', (calls) => calls.fd_read(0, lists, 1, far), 4],
    [
      'fd_read, its buffer', (calls) => calls.fd_read(0, lists + 8, 1, results),
      4
    ],
    ['fd_write, its count', (calls) => calls.fd_write(1, lists, 1, far), 4],
    ['fd_seek, its offset', (calls) => calls.fd_seek(0, 3n, 0, far), 8],
    [
      'poll_oneoff, its count',
      (calls) => calls.poll_oneoff(lists + 64, results, 1, far), 4
    ],
    [
      'poll_oneoff, its event',
      (calls) => calls.poll_oneoff(lists + 64, far, 1, results), 32
    ],
  ];
  for (const [title, call, size] of cases) {
    test(title, () => {
      const run = new WasiRun();
      run.begin(new TextEncoder().encode(input), {seekable: true});
      const {memory} = new WebAssembly.Instance(withMemory).exports;
      run.memory = memory;
      const v = new DataView(memory.buffer);
      // A buffer of 4 bytes at `buffers`, and one of 4 at `far`.
      v.setUint32(lists, buffers, true);
      v.setUint32(lists + 4, 4, true);
      v.setUint32(lists + 8, far, true);
      v.setUint32(lists + 12, 4, true);
      // A subscription to standard input's being readable.
      v.setBigUint64(lists + 64, 7n, true);
      v.setUint8(lists + 64 + 8, 1);
      v.setUint32(lists + 64 + 16, 0, true);
      const bytes = new Uint8Array(memory.buffer);
      bytes.fill(0xa5, far, far + 64);
      const before = bytes.slice();
      assert.equal(call(run.calls), success);
      let last = bytes.length - 1;
      while (last >= 0 && bytes[last] === before[last]) --last;
      assert.ok(last >= far, 'the call wrote nothing at its far end');
      assert.ok(
          run.reach > last,
          `the call wrote at ${last}, past its reach of ${run.reach}`);
      assert.ok(run.reach <= far + size, 'it reached past what it wrote');
    });
  }
});
