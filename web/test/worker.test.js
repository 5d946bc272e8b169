// The worker's runs under Node.js, on the module that the page holds: the
// module made to import its memory must start each run in exactly the state
// that the released module starts in with a memory of its own, data
// segments included, and give the same results, even after runs that left
// the memory dirty.
//
//   UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html node --test test/

import assert from 'node:assert/strict';
import {existsSync, readFileSync} from 'node:fs';
import {describe, test} from 'node:test';

import {Program} from '../worker/program.js';
import {Runs} from '../worker/runs.js';
import {wasiModule, WasiRun} from '../worker/wasi.js';

const pagePath = process.env.UNSHIFT_PAGE;
if (!pagePath || !existsSync(pagePath)) {
  throw new Error(
      `UNSHIFT_PAGE must name an existing file (it is ${pagePath})`);
}
const page = readFileSync(pagePath, 'utf8');
const moduleBytes = new Uint8Array(Buffer.from(
    page.match(/<script type="text\/plain" id="module">([^<]*)</)[1].trim(),
    'base64'));

const noWasi = {
  wasi_snapshot_preview1: new Proxy({}, {get: () => () => 0})
};

// The module as the page compiles it, its memory imported; a refusal fails
// the test.
function pageProgram() {
  return Program.compile(moduleBytes, new WasiRun(), (why) => assert.fail(why));
}

// Runs as the page makes them, or with a memory of each run's own.
function pageRuns() {
  return new Runs(pageProgram());
}
function ownMemoryRuns() {
  return new Runs(
      new Program(new WebAssembly.Module(moduleBytes), null, new WasiRun()));
}

// The memory of a new instance, before it runs: with its own memory, or over
// the program's kept one after it was dirtied.
function startingMemory(imported) {
  if (!imported) {
    const instance =
        new WebAssembly.Instance(new WebAssembly.Module(moduleBytes), noWasi);
    return new Uint8Array(instance.exports.memory.buffer).slice();
  }
  const program = pageProgram();
  new Uint8Array(program.freshMemory(program.limits).buffer).fill(0xa5);
  const memory = program.freshMemory(program.limits);
  new WebAssembly.Instance(program.module, {...noWasi, env: {memory}});
  return new Uint8Array(memory.buffer).slice();
}

// The page's WASI layer answers the calls that its module imports and no
// others: a call more in the module would fail at run time, a call fewer is
// code that nothing runs.
test('the WASI calls are those that the module imports', () => {
  const names = (list) => [...list].sort();
  const imported = (module) =>
      names(WebAssembly.Module.imports(module)
                .filter(({module: from}) => from === wasiModule)
                .map(({name, kind}) => `${name} (${kind})`));
  const answered = names(
      Object.keys(new WasiRun().calls).map((name) => `${name} (function)`));
  assert.deepEqual(imported(new WebAssembly.Module(moduleBytes)), answered);
  assert.deepEqual(imported(pageProgram().module), answered);
});

describe('the worker\'s kept memory', () => {
  test('starts each instance as a memory of its own would', () => {
    const own = startingMemory(false);
    const kept = startingMemory(true);
    assert.equal(kept.length, own.length, 'the memories differ in size');
    assert.ok(
        own.some((byte) => byte !== 0), 'the module has no data to compare');
    assert.ok(
        Buffer.compare(own, kept) === 0, 'the memories differ in their bytes');
  });

  test('gives the results that a memory of each run\'s own gives', () => {
    const lines = [
      'uif ' +
          'b'.repeat((1 << 20) - 4),
      'uijt jt b uftu.', 'abc def', '', 'sgd \tx',
      'uif ' +
          'b'.repeat((1 << 20) - 3),
      'gur png', 'hvs \u{100000}x'
    ];
    const kept = pageRuns();
    const own = ownMemoryRuns();
    for (const line of lines) {
      assert.deepEqual(
          JSON.stringify(kept.line(line)), JSON.stringify(own.line(line)),
          `the results for ${line.slice(0, 20)} differ`);
    }
  });

  // A memory made for every run would cost each line megabytes of new
  // memory.
  test('is one memory, run after run, until a run grows it', () => {
    const runs = pageRuns();
    runs.line('gur png');
    const kept = runs.wasi.memory;
    for (const line of ['abc def', 'gur png', '']) {
      runs.line(line);
      assert.equal(
          runs.wasi.memory, kept, `a new memory for ${JSON.stringify(line)}`);
    }
    // As a run that needed more would grow it: the next run has a memory
    // of the size that the module asks for, as a new instance would.
    kept.grow(1);
    const result = runs.line('gur png');
    assert.notEqual(runs.wasi.memory, kept, 'the grown memory was kept');
    assert.equal(
        runs.wasi.memory.buffer.byteLength,
        runs.program.limits.initial * 65536);
    assert.deepEqual(result, ownMemoryRuns().line('gur png'));
  });
});

describe('a run after others', () => {
  // What a run leaves behind (its output, how far it read, a memory it
  // dirtied) must not reach the next.
  const cases = [
    [
      'a result of megabytes, then a short one',
      [
        'sgd ' +
            '\t'.repeat((1 << 20) - 4),
        'uif mjof'
      ]
    ],
    [
      'a line too long, read in part, then a short one',
      [
        'uif ' +
            'b'.repeat((1 << 20) - 3),
        'uijt jt b uftu.'
      ]
    ],
    ['a message, then a result', ['abc def', 'gur png']],
    ['a result, then a message', ['gur png', 'abc def', '']],
    ['the same line twice', ['hvs \u{100000}x', 'hvs \u{100000}x']],
  ];
  for (const [name, lines] of cases) {
    test(name, () => {
      const runs = pageRuns();
      for (const line of lines) {
        assert.equal(
            JSON.stringify(runs.line(line)),
            JSON.stringify(pageRuns().line(line)),
            `the result for ${line.slice(0, 20)} differs from a new worker's`);
      }
    });
  }
});
