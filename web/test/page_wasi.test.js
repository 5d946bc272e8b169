// The page's WASI layer in the browser that UNSHIFT_BROWSER names (see
// browsers.js), with the page opened from disk, as in line_results.test.js:
// the answers that the program's own runs never get (a call that the
// layer does not know, a seek on standard input when it is a line), asked
// by a module of the test's own in a worker of the page's own source.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/page_wasi.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {linesMessage, moduleMessage} from '../shared/messages.js';

import {assertClean, openPage} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser} = setUp();

// A module that calls what the program does not: random_get, which the page
// does not know, and fd_seek on standard input; it exits with the first's
// errno times 256 plus the second's.  From wat2wasm:
//
//   (module
//     (import "wasi_snapshot_preview1" "random_get"
//       (func $random_get (param i32 i32) (result i32)))
//     (import "wasi_snapshot_preview1" "fd_seek"
//       (func $fd_seek (param i32 i64 i32 i32) (result i32)))
//     (import "wasi_snapshot_preview1" "proc_exit" (func $proc_exit (param
//     i32))) (memory (export "memory") 1) (func (export "_start")
//       (call $proc_exit
//         (i32.add
//           (i32.mul (call $random_get (i32.const 0) (i32.const 8)) (i32.const
//           256)) (call $fd_seek (i32.const 0) (i64.const -1) (i32.const 1)
//           (i32.const 16))))))
const otherCallsModule =
    '0061736d0100000001160460027f7f017f60047f7e7f7f017f60017f0060000002690316' +
    '776173695f736e617073686f745f70726576696577310a72616e646f6d5f676574000016' +
    '776173695f736e617073686f745f70726576696577310766645f7365656b000116776173' +
    '695f736e617073686f745f70726576696577310970726f635f657869740002030201030503' +
    '010001071302066d656d6f72790200065f737461727400030a1b0119004100410810004180' +
    '026c4100427f4101411010016a10020b';
const wasiErrno = {
  nosys: 52,
  spipe: 70
};

describe('the page\'s WASI layer', () => {
  test(
      'a call it does not know fails with ENOSYS, a seek on the input with ESPIPE',
      async () => {
        const {context, page, requests} = await openPage(browser());
        // The messages as their makers make them; the module's bytes, which
        // do not go over to the page as they are, made again there.
        const messages = {
          module: moduleMessage(new Uint8Array()),
          lines: linesMessage([''])
        };
        const answer = await page.evaluate(async ({moduleHex, messages}) => {
          const source = document.getElementById('worker-source').textContent;
          const runner = new Worker(URL.createObjectURL(
              new Blob([source], {type: 'text/javascript'})));
          const bytes = new Uint8Array(
              moduleHex.match(/../g).map((pair) => parseInt(pair, 16)));
          runner.postMessage({...messages.module, moduleBytes: bytes});
          const reply = await new Promise((resolve) => {
            runner.onmessage = resolve;
            runner.postMessage(messages.lines);
          });
          runner.terminate();
          return [reply.data.type, reply.data.results[0][1].status];
        }, {moduleHex: otherCallsModule, messages});
        assert.deepEqual(
            answer, ['results', wasiErrno.nosys * 256 + wasiErrno.spipe]);
        await assertClean(page, requests);
        await context.close();
      });
});
