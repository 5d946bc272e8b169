// The Node.js runner, packaging/run_wasi.mjs, on modules that end in every
// way a module can: its status passed on as the program's, and a module that
// traps or cannot be read told in one line with the status for trouble.
//
//   node --test tests/run_wasi.test.mjs

import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const runner =
    fileURLToPath(new URL('../packaging/run_wasi.mjs', import.meta.url));
const scratch = mkdtempSync(path.join(tmpdir(), 'run-wasi-'));
after(() => rmSync(scratch, {recursive: true, force: true}));

// The program's statuses (src/main.cc).
const exitUndecoded = 1;
const exitTrouble = 2;

// Modules from wat2wasm, as hex:
//
//   (module (memory (export "memory") 1)
//     (func (export "_start") unreachable))
const trapping =
    '0061736d01000000010401600000030201000503010001071302066d656d6f72790200' +
    '065f737461727400000a05010300000b';
//   (module
//     (import "wasi_snapshot_preview1" "proc_exit" (func (param i32)))
//     (memory (export "memory") 1)
//     (func (export "_start") (call 0 (i32.const 1))))
const exitingUndecoded =
    '0061736d0100000001080260017f0060000002240116776173695f736e617073686f74' +
    '5f70726576696577310970726f635f657869740000030201010503010001071302066d' +
    '656d6f72790200065f737461727400010a08010600410110000b';

function moduleFile(name, hex) {
  const file = path.join(scratch, `${name}.wasm`);
  writeFileSync(file, Buffer.from(hex, 'hex'));
  return file;
}

// Each row: what the module is, its file, the status and what standard
// error must match, line by line.
const cases = [
  [
    'a module that exits with 1 passes its status on, with nothing said',
    () => moduleFile('exiting', exitingUndecoded), exitUndecoded, []
  ],
  [
    'a module that traps', () => moduleFile('trapping', trapping), exitTrouble,
    [/^unshift: the module trapped: unreachable$/]
  ],
  [
    'a module that is not there', () => path.join(scratch, 'missing.wasm'),
    exitTrouble, [/^unshift: .*missing\.wasm/]
  ],
  [
    'a file that is no module', () => moduleFile('not-a-module', '00'),
    exitTrouble, [/^unshift: /]
  ],
];

describe('the runner ends as the program would', () => {
  for (const [name, file, status, errorLines] of cases) {
    test(name, () => {
      const run = spawnSync(process.execPath, [runner, file()], {input: ''});
      const lines = run.stderr.toString().split('\n');
      assert.equal(lines.pop(), '', 'standard error ends in a line feed');
      assert.equal(
          lines.length, errorLines.length,
          `standard error: ${run.stderr.toString()}`);
      lines.forEach((line, i) => assert.match(line, errorLines[i]));
      assert.equal(run.stdout.length, 0);
      assert.equal(run.status, status);
    });
  }
});
