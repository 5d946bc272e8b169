// The module leaves the host's standard streams open, whatever the run's
// outcome: a host may hand it descriptors of the program that embeds it,
// which go on using them.  Under Node.js's WASI, whose streams are the
// process's own descriptors, and under browser_wasi_shim, whose are objects
// of the embedder's.
//
//   UNSHIFT_MODULE=build-wasm/unshift.wasm node --test
//   tests/wasi_streams.test.mjs

import assert from 'node:assert/strict';
import {closeSync, existsSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import process from 'node:process';
import {after, describe, test} from 'node:test';

const modulePath = process.env.UNSHIFT_MODULE;
if (!modulePath || !existsSync(modulePath)) {
  throw new Error(
      `UNSHIFT_MODULE must name the built module (it is ${modulePath})`);
}
const program = new WebAssembly.Module(readFileSync(modulePath));
const {WASI: NodeWASI} = await import('node:wasi');
const shimPath = '../web/node_modules/@bjorn3/browser_wasi_shim/dist/index.js';
const shim = await import(new URL(shimPath, import.meta.url)).catch(() => {
  throw new Error('browser_wasi_shim is missing: run npm ci in web/');
});

const scratch = mkdtempSync(path.join(tmpdir(), 'wasi-streams-'));
after(() => rmSync(scratch, {recursive: true, force: true}));

// Each row: the input, the status, and what goes to standard output.
const runs = [
  ['sgd bzs\n', 0, 'the cat\r\n'],
  ['hello world\n', 1, ''],
  ['', 1, ''],
];

describe('under Node.js\'s WASI, the process\'s descriptors stay open', () => {
  for (const [input, status, output] of runs) {
    test(JSON.stringify(input), () => {
      const names =
          ['in', 'out', 'err'].map((name) => path.join(scratch, name));
      writeFileSync(names[0], input);
      const descriptors =
          names.map((name, i) => openSync(name, i === 0 ? 'r' : 'w'));
      const [stdin, stdout, stderr] = descriptors;
      const host = new NodeWASI(
          {version: 'preview1', stdin, stdout, stderr, returnOnExit: true});
      assert.equal(
          host.start(new WebAssembly.Instance(program, host.getImportObject())),
          status);
      // A descriptor that the module closed is no longer the file's: the
      // write fails, or lands elsewhere.
      writeSync(stdout, 'after\n');
      writeSync(stderr, 'after\n');
      descriptors.forEach((descriptor) => closeSync(descriptor));
      assert.equal(readFileSync(names[1], 'latin1'), `${output}after\n`);
      assert.match(readFileSync(names[2], 'latin1'), /after\n$/);
    });
  }
});

describe('under browser_wasi_shim, the embedder\'s streams stay open', () => {
  for (const [input, status, output] of runs) {
    test(JSON.stringify(input), () => {
      const files = [input, '', ''].map(
          (text) => new shim.File(new TextEncoder().encode(text)));
      const streams = files.map((file) => new shim.OpenFile(file));
      const host = new shim.WASI([modulePath], [], streams.slice());
      assert.equal(
          host.start(new WebAssembly.Instance(
              program, {wasi_snapshot_preview1: host.wasiImport})),
          status);
      assert.deepEqual(host.fds, streams, 'the module closed a stream');
      assert.equal(new TextDecoder('latin1').decode(files[1].data), output);
    });
  }
});
