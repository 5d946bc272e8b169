// The worker's runs under Node.js, on the module that the page holds: the
// module made to import its memory must start each run in exactly the state
// that the released module starts in with a memory of its own, data
// segments included, and give the same results, even after runs that left
// the memory dirty; each run must write only where the worker clears the
// memory after it, as the worker reads the memory's layout from the module;
// and a file read in windows must give the runs of the file read whole,
// each window holding all that a run of the program reads.
//
//   UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html node --test test/

import assert from 'node:assert/strict';
import {existsSync, readFileSync} from 'node:fs';
import {describe, test} from 'node:test';

import {FileJob, fileWindowBytes} from '../worker/file_job.js';
import {section, sectionsOf} from '../worker/memory_import.js';
import {clearedSpans} from '../worker/memory_layout.js';
import {Program} from '../worker/program.js';
import {Runs} from '../worker/runs.js';
import {errno, wasiModule, WasiRun} from '../worker/wasi.js';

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

// The memory of a new instance with a memory of its own, before it runs.
function ownStartingMemory(bytes = moduleBytes) {
  const instance =
      new WebAssembly.Instance(new WebAssembly.Module(bytes), noWasi);
  return new Uint8Array(instance.exports.memory.buffer).slice();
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

// Runs of each kind, each the first of a worker's: a line typed, or the
// first run over a file; `failing` makes every read fail, so that the
// program keeps the reason in its statics, and `throwing` every write
// throw.
const runKinds = [
  ['a decoded line', {line: 'uijt jt b uftu.'}],
  ['a line without a clue word', {line: 'abc def'}],
  ['an empty line', {line: ''}],
  ['a line of carriage returns', {line: 'uif\r\r b\r\r\r'}],
  ['a line too long, refused', {line: `uif ${'b'.repeat((1 << 20) - 3)}`}],
  ['a megabyte of tabs', {line: `sgd ${'\t'.repeat((1 << 20) - 4)}`}],
  ['a file\'s line ended by Ctrl-Z', {file: 'gur png\x1arest\n'}],
  ['an empty file', {file: ''}],
  // Its line feed is the last byte of the program's first read, and the
  // CR LF that goes out after the line is put one byte past that read.
  [
    'a file\'s line that its first read just holds',
    {file: `uif ${'b'.repeat(8187)}\nuif b\n`}
  ],
  ['a line whose read fails', {line: 'gur png', failing: true}],
  // As a host that stops a run from a call: the run ends with the program's
  // stack still in use.
  ['a line whose write throws', {line: 'gur png', throwing: true}],
];

// The page's runs on a worker of their own, after a run of that kind; the
// memory that the run left, the layout that the worker read from the module,
// and how far the WASI calls reached.
function afterRun(
    {line, file, failing = false, throwing = false}, bytes = moduleBytes) {
  const wasi = new WasiRun();
  const {fd_read: read, fd_write: write} = wasi.calls;
  wasi.calls.fd_read = (...args) => failing ? errno.badf : read(...args);
  wasi.calls.fd_write = (...args) => {
    if (throwing) throw new Error('the write was stopped');
    return write(...args);
  };
  const runs =
      new Runs(Program.compile(bytes, wasi, (why) => assert.fail(why)));
  if (file === undefined) {
    runs.line(line);
  } else {
    // The file's first window, all of so short a file, taken at once.
    const bytes = new TextEncoder().encode(file);
    const job = new FileJob(new Blob([bytes]), 1, 40);
    const {from, to} = /** @type {{from: number, to: number}} */ (job.wanted);
    job.take(bytes.subarray(from, to));
    assert.notEqual(runs.nextFileRun(job), null, 'the run waits for a window');
  }
  return {
    runs,
    left: new Uint8Array(wasi.memory.buffer).slice(),
    layout: runs.program.layout,
    reach: wasi.reach,
  };
}

// The first byte that a run left other than a new memory starts with and
// that none of the spans clears, or -1.
function leftUncleared(left, spans, start) {
  assert.equal(left.length, start.length, 'the run grew its memory');
  for (let at = 0; at < left.length; ++at) {
    if (left[at] !== start[at] &&
        !spans.some(([from, to]) => at >= from && at < to)) {
      return at;
    }
  }
  return -1;
}

describe('the worker\'s kept memory', () => {
  const start = ownStartingMemory();
  const left = new Map(runKinds.map(([kind, run]) => [kind, afterRun(run)]));

  test('is cleared wherever a run of any kind wrote', () => {
    assert.ok(
        start.some((byte) => byte !== 0), 'the module has no data to compare');
    for (const [kind, {left: bytes, layout, reach}] of left) {
      const spans = clearedSpans(layout, reach, bytes.length);
      assert.equal(
          leftUncleared(bytes, spans, start), -1,
          `${kind} left a byte where nothing clears`);
    }
  });

  test('starts each instance as a memory of its own would', () => {
    for (const [kind, {runs}] of left) {
      const {memory} = runs.program.instantiate();
      assert.ok(
          Buffer.compare(new Uint8Array(memory.buffer), start) === 0,
          `after ${kind}, the memory differs from a new one`);
    }
  });

  // The globals and tables that an instance holds besides its memory, as
  // the module exports them to the worker; each table entry by its
  // function's index in the module (its exported name), which any instance
  // of the module has alike.
  const stateOf = (program, instance) => ({
    globals:
        program.state.globals.map(({name}) => instance.exports[name].value),
    tables: program.state.tables.map((name) => {
      const table = instance.exports[name];
      return Array.from(
          {length: table.length}, (_, i) => table.get(i)?.name ?? null);
    }),
  });

  test('sets its one instance back as a new instance starts', () => {
    const changed = [];
    for (const [kind, run] of runKinds) {
      const {runs: {program}} = afterRun(run);
      const {instance} = program.kept;
      const first = stateOf(program, new WebAssembly.Instance(program.module, {
        ...program.imports,
        env: {memory: new WebAssembly.Memory(program.limits)}
      }));
      const {globals} = stateOf(program, instance);
      if (globals.some((value, i) => value !== first.globals[i])) {
        changed.push(kind);
      }
      assert.equal(
          program.instantiate().instance, instance, 'a new instance was made');
      const now = stateOf(program, instance);
      assert.deepEqual(
          now.globals, first.globals, `after ${kind}, the globals differ`);
      assert.deepEqual(
          now.tables, first.tables, `after ${kind}, a table differs`);
    }
    // Without which the globals' setting back would not be shown.
    assert.notDeepEqual(changed, [], 'no run left a global changed');
  });

  // The runs above would show a clearing with any of these faults.
  const faults = [
    [
      'the stack left as it is',
      (spans, layout) => [[layout.below, spans[0][1]], spans[1]]
    ],
    [
      'no margin past the bytes that the calls reached',
      (spans, layout, reach) => [[0, Math.max(layout.below, reach)], spans[1]]
    ],
    ['the page in which the statics end left as it is', (spans) => [spans[0]]],
  ];
  for (const [fault, planted] of faults) {
    test(`would show ${fault}`, () => {
      const shown = [...left].filter(([, {left: bytes, layout, reach}]) => {
        const spans =
            planted(clearedSpans(layout, reach, bytes.length), layout, reach);
        return leftUncleared(bytes, spans, start) >= 0;
      });
      assert.notDeepEqual(shown, [], 'no run shows it');
    });
  }

  // As a link that asks for a larger memory than the statics need, or a
  // heap, would make it: the statics then end pages before the memory does.
  test('is cleared wherever a run wrote, in a memory larger at first', () => {
    const memorySection =
        sectionsOf(moduleBytes).find(({id}) => id === section.memory);
    const larger = moduleBytes.slice();
    // One memory of no maximum and of fewer than 64 pages, twice as large:
    // its size is one LEB128 byte either way.
    const [count, flags, pages] =
        larger.subarray(memorySection.contents, memorySection.end);
    assert.ok(
        count === 1 && flags === 0 && pages < 64,
        'the memory is not as this test knows it');
    larger[memorySection.contents + 2] = 2 * pages;
    const largerStart = ownStartingMemory(larger);
    for (const [kind, run] of runKinds) {
      const {left: bytes, layout, reach} = afterRun(run, larger);
      const spans = clearedSpans(layout, reach, bytes.length);
      assert.equal(
          leftUncleared(bytes, spans, largerStart), -1,
          `${kind} left a byte where nothing clears`);
    }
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

// Every run over the file, its windows read as the schedule reads them, and
// the offset where each window read began.
async function windowedRuns(bytes, windowBytes) {
  const blob = new Blob([bytes]);
  const starts = [];
  const file = {
    size: blob.size,
    slice(from, to) {
      starts.push(from);
      return blob.slice(from, to);
    },
  };
  const runs = pageRuns();
  const job = new FileJob(file, 1, 120, {windowBytes});
  const made = [];
  while (!job.done) {
    if (job.wanted === null) {
      const run = runs.nextFileRun(job);
      if (run !== null) made.push(run);
      continue;
    }
    const {from, to} = job.wanted;
    job.take(new Uint8Array(await file.slice(from, to).arrayBuffer()));
  }
  return {made, starts};
}

describe('a file read in windows', () => {
  const maxLine = 1 << 20;
  const line = (text) => Buffer.from(text + '\n', 'latin1');
  // Lines of the program's longest, and one byte longer, which it refuses,
  // several to a window, each beginning at its own place in a window.
  const longest = Buffer.concat([
    ...Array.from({length: 5}, () => line('b'.repeat(maxLine))),
    ...Array.from({length: 2}, () => line('c'.repeat(maxLine + 1))),
    line('gur png'),
  ]);

  test('holds all that a run reads, up to the program\'s limit', async () => {
    const {made, starts} = await windowedRuns(longest, fileWindowBytes);
    assert.deepEqual(
        made.map(({result}) => result.status), [1, 1, 1, 1, 1, 2, 2, 0]);
    assert.deepEqual(made.map(({result}) => result.message), [
      ...Array(5).fill('no clue word at any shift'),
      ...Array(2).fill(`line longer than ${maxLine} bytes`), undefined
    ]);
    // A run made again over a window from its start means that the window
    // before it, from the same start, was too short for it.
    assert.ok(starts.length > 1, 'the file fits in one window');
    assert.equal(new Set(starts).size, starts.length, `windows at ${starts}`);
    // And a window that short is seen so.
    const short = await windowedRuns(longest, maxLine);
    assert.notEqual(new Set(short.starts).size, short.starts.length);
  });

  // Files of lines of every kind, over windows small enough that many of
  // their edges fall within lines, CR LF pairs and refused lines.
  const texts = [
    [
      'short lines',
      Buffer.from(
          Array
              .from(
                  {length: 3000},
                  (_, i) =>
                      ['gur png', 'abc\r', 'uif dbu\x1asgd', '',
                       'uijt jt b uftu.'][i % 5])
              .join('\n'),
          'latin1')
    ],
    [
      'long and refused lines', Buffer.concat([
        line(
            'uif ' +
            'b'.repeat(maxLine - 4)),
        line('gur png\r'),
        line(
            'uif ' +
            'b'.repeat(maxLine)),
        Buffer.from('\x1a\r\nabc')
      ])
    ],
  ];
  for (const [title, bytes] of texts) {
    test(`gives the runs of the file read whole: ${title}`, async () => {
      const whole = await windowedRuns(bytes, bytes.length);
      assert.deepEqual(whole.starts, [0]);
      for (const windowBytes of [1000, 8191, 65537, maxLine + 3]) {
        const {made} = await windowedRuns(bytes, windowBytes);
        assert.ok(
            JSON.stringify(made) === JSON.stringify(whole.made),
            `the runs over windows of ${windowBytes} bytes differ`);
      }
    });
  }
});
