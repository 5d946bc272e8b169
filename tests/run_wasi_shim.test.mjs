// The end-to-end tests' second host, tests/run_wasi_shim.mjs, where the
// module meets what the end-to-end tests never make it meet: a module that
// waits on a stream in poll_oneoff, which browser_wasi_shim cannot do, and
// one that traps.  Nothing of the host's own reaches standard output.
//
//   node --test tests/run_wasi_shim.test.mjs

import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const runner = fileURLToPath(new URL('run_wasi_shim.mjs', import.meta.url));
const scratch = mkdtempSync(path.join(tmpdir(), 'run-wasi-shim-'));
after(() => rmSync(scratch, {recursive: true, force: true}));

// WASI's ENOTSUP, and the program's status for trouble (src/main.cc).
const errnoNotSupported = 58;
const exitTrouble = 2;

// Modules from wat2wasm, as hex:
//
//   (module
//     (import "wasi_snapshot_preview1" "poll_oneoff"
//       (func $poll (param i32 i32 i32 i32) (result i32)))
//     (import "wasi_snapshot_preview1" "proc_exit" (func $exit (param i32)))
//     (memory (export "memory") 1)
//     (func (export "_start")
//       (i32.store8 (i32.const 8) (i32.const 1))  ;; read on descriptor 0
//       (call $exit (call $poll (i32.const 0) (i32.const 64) (i32.const 1)
//                               (i32.const 128)))))
const pollingInput =
    '0061736d0100000001100360047f7f7f7f017f60017f0060000002490216776173695f' +
    '736e617073686f745f70726576696577310b706f6c6c5f6f6e656f6666000016776173' +
    '695f736e617073686f745f70726576696577310970726f635f65786974000103020102' +
    '0503010001071302066d656d6f72790200065f737461727400020a1901170041084101' +
    '3a0000410041c0004101418001100010010b';
//   (module (memory (export "memory") 1)
//     (func (export "_start") unreachable))
const trapping =
    '0061736d01000000010401600000030201000503010001071302066d656d6f72790200' +
    '065f737461727400000a05010300000b';

// Each row: what the module does, its hex, the status and what standard
// error must match.
const cases = [
  [
    'a wait on standard input is refused (ENOTSUP), without the shim\'s ' +
        'debug line on standard output',
    pollingInput, errnoNotSupported, /^$/
  ],
  [
    'a module that traps is told in one line', trapping, exitTrouble,
    /^unshift: the module trapped: unreachable\n$/
  ],
];

for (const [what, hex, status, error] of cases) {
  test(what, () => {
    const module = path.join(scratch, 'module.wasm');
    writeFileSync(module, Buffer.from(hex, 'hex'));
    const run = spawnSync(process.execPath, [runner, module], {input: ''});
    assert.equal(run.stdout.toString('latin1'), '');
    assert.match(run.stderr.toString('latin1'), error);
    assert.equal(run.status, status);
  });
}
