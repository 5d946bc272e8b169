// The rewrite that makes a module's memory an import, on small modules made
// here byte by byte, and what the worker's program does when a module
// cannot be rewritten.
//
//   node --test test/memory_import.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {KeptInstance, withStateExported} from '../worker/instance_state.js';
import {leb128Bytes, withImportedMemory} from '../worker/memory_import.js';
import {layoutOf} from '../worker/memory_layout.js';
import {Program} from '../worker/program.js';
import {WasiRun} from '../worker/wasi.js';

const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const id = {
  custom: 0,
  type: 1,
  import: 2,
  memory: 5,
  export: 7,
  global: 6,
  data: 11
};
const kind = {
  function: 0,
  memory: 2,
  global: 3
};
const i32 = 0x7f;

const signedLeb128Bytes = (value) => {
  const bytes = [];
  for (;;) {
    const byte = value & 0x7f;
    value >>= 7;
    if ((value === 0 && !(byte & 0x40)) || (value === -1 && byte & 0x40)) {
      return [...bytes, byte];
    }
    bytes.push(byte | 0x80);
  }
};
const section =
    (which, contents) => [which, ...leb128Bytes(contents.length), ...contents];
const name =
    (text) => [...leb128Bytes(text.length), ...new TextEncoder().encode(text)];
const module = (...sections) => Uint8Array.from([header, ...sections].flat());

// (type (func (param i32 i32 i32 i32) (result i32))), fd_write's.
const types = section(id.type, [1, 0x60, 4, i32, i32, i32, i32, 1, i32]);
const fdWrite = section(id.import, [
  1, ...name('wasi_snapshot_preview1'), ...name('fd_write'), kind.function, 0
]);
// A memory of limits flags, then its numbers: 1 page, or 2 of at most 5.
const memory = (flags, ...limits) => section(id.memory, [1, flags, ...limits]);
const exportMemory = section(id.export, [1, ...name('memory'), kind.memory, 0]);
// (data (i32.const 16) "hi")
const data = section(
    id.data, [1, 0, 0x41, 16, 0x0b, 2, ...new TextEncoder().encode('hi')]);
const custom = section(id.custom, [...name('note'), 1, 2, 3]);
// A global of type i32 set to value, mutable or not.
const i32Global =
    (mutable,
     value) => [i32, mutable ? 1 : 0, 0x41, ...signedLeb128Bytes(value), 0x0b];
// The globals that the linker makes: (global (mut i32) (i32.const top)),
// the stack pointer, then the statics' end and the heap's start, both at
// end; and more globals after them.
const linkedGlobals = (top, end = top, ...more) => section(id.global, [
  3 + more.length, ...i32Global(true, top), ...i32Global(false, end),
  ...i32Global(false, end), ...more.flat()
]);
// The exports of those three globals, by the linker's names, and more
// exports after them.
const linkedNames = ['__stack_pointer', '__data_end', '__heap_base'];
const linkedExports = (...more) => section(id.export, [
  linkedNames.length + more.length,
  ...linkedNames.flatMap((text, i) => [...name(text), kind.global, i]),
  ...more.flat()
]);
const memoryEntry = [...name('memory'), kind.memory, 0];

const importsOf = (bytes) =>
    WebAssembly.Module.imports(new WebAssembly.Module(bytes));

describe('a memory made an import', () => {
  const cases = [
    [
      'with no import section', module(memory(0, 1), exportMemory, data),
      [{module: 'env', name: 'memory', kind: 'memory'}], {initial: 1}
    ],
    [
      'after the imports there were',
      module(types, fdWrite, memory(0, 1), exportMemory, data),
      [
        {module: 'wasi_snapshot_preview1', name: 'fd_write', kind: 'function'},
        {module: 'env', name: 'memory', kind: 'memory'}
      ],
      {initial: 1}
    ],
    [
      'with its maximum', module(memory(1, 2, 5), exportMemory, data),
      [{module: 'env', name: 'memory', kind: 'memory'}],
      {initial: 2, maximum: 5}
    ],
    [
      'after a custom section, with no section after the memory',
      module(custom, types, memory(0, 1)),
      [{module: 'env', name: 'memory', kind: 'memory'}], {initial: 1}
    ],
  ];
  for (const [title, bytes, imports, limits] of cases) {
    test(title, () => {
      const imported = withImportedMemory(bytes);
      assert.ok(!('refused' in imported), imported.refused);
      assert.deepEqual(
          imported.limits, {maximum: undefined, ...limits}, 'the limits');
      assert.ok(WebAssembly.validate(imported.bytes), 'the module is invalid');
      assert.deepEqual(importsOf(imported.bytes), imports);
    });
  }

  test('takes the data and is the memory exported', () => {
    const imported =
        withImportedMemory(module(memory(0, 1), exportMemory, data));
    const given = new WebAssembly.Memory(imported.limits);
    new Uint8Array(given.buffer).fill(0xa5);
    const instance = new WebAssembly.Instance(
        new WebAssembly.Module(imported.bytes), {env: {memory: given}});
    assert.equal(instance.exports.memory, given);
    assert.equal(
        Buffer.from(given.buffer, 16, 2).toString('latin1'), 'hi',
        'the data segment is not in the memory given');
  });
});

describe('a memory that cannot be made an import', () => {
  const cases = [
    ['no memory', module(types), /0 memory sections/],
    ['two memories', module(section(id.memory, [2, 0, 1, 0, 1])), /2 memories/],
    [
      'two memory sections', module(memory(0, 1), memory(0, 1)),
      /2 memory sections/
    ],
    ['a shared memory', module(memory(3, 1, 1)), /shared or 64-bit/],
    ['a 64-bit memory', module(memory(4, 1)), /shared or 64-bit/],
  ];
  for (const [title, bytes, reason] of cases) {
    test(`${title} is refused, saying why`, () => {
      const imported = withImportedMemory(bytes);
      assert.ok('refused' in imported, 'the module was rewritten');
      assert.match(imported.refused, reason);
    });
  }

  test('the program tells why, and runs with a memory of its own', () => {
    const told = [];
    const program = Program.compile(
        module(
            types, memory(0, 1), linkedGlobals(16, 18),
            linkedExports(memoryEntry), data),
        new WasiRun(), (why) => told.push(why));
    assert.deepEqual(told, []);
    assert.notEqual(program.limits, null);
    // One that defines no memory cannot be rewritten, and runs without.
    const own =
        Program.compile(module(types), new WasiRun(), (why) => told.push(why));
    assert.equal(told.length, 1);
    assert.match(told[0], /memory of its own.*0 memory sections/);
    assert.equal(own.limits, null);
    assert.ok(own.instantiate().instance instanceof WebAssembly.Instance);
  });
});

describe('the layout of a memory', () => {
  // (data (i32.const offset) "hi"), active in memory 0 as flags 0 give it,
  // or as flags 2 and memory index 0 do.
  const dataAt = (offset, flags = [0]) => section(
      id.data,
      [1, ...flags, 0x41, ...signedLeb128Bytes(offset), 0x0b, 2, 0x68, 0x69]);
  const exported = linkedExports();
  // Each case: its sections after the memory's, and the layout's stack and
  // data's end, the page from which all is cleared, and where its one data
  // segment goes, if any; or why it has none.
  const cases = [
    [
      'the stack below the data',
      [linkedGlobals(4096, 4098), exported, dataAt(4096)],
      {below: 4098, tail: 0, at: 4096}
    ],
    [
      'a data segment given its memory',
      [linkedGlobals(4096, 5002), exported, dataAt(5000, [2, 0])],
      {below: 5002, tail: 0, at: 5000}
    ],
    [
      'no data', [linkedGlobals(100000), exported], {below: 100000, tail: 65536}
    ],
    [
      'a stack pointer of 5 LEB128 bytes', [linkedGlobals(2 ** 30), exported],
      {below: 2 ** 30, tail: 2 ** 30 - 65536}
    ],
    [
      'statics that end in a later page than the data',
      [linkedGlobals(4096, 200000), exported, dataAt(4096)],
      {below: 4098, tail: 196608, at: 4096}
    ],
    [
      'statics that end where a page does',
      [linkedGlobals(4096, 131072), exported, dataAt(4096)],
      {below: 4098, tail: 65536, at: 4096}
    ],
    [
      'other globals after the linker\'s',
      [linkedGlobals(4096, 4098, i32Global(false, 1)), exported, dataAt(4096)],
      {below: 4098, tail: 0, at: 4096}
    ],
    [
      'the linker\'s globals not exported',
      [linkedGlobals(4096, 4098), dataAt(4096)], /exports no __stack_pointer/
    ],
    [
      'a stack pointer that cannot change',
      [
        section(
            id.global,
            [
              3, ...i32Global(false, 16), ...i32Global(false, 18),
              ...i32Global(false, 18)
            ]),
        exported, dataAt(16)
      ],
      /exports no __stack_pointer/
    ],
    [
      'a stack pointer of 64 bits',
      [
        section(
            id.global,
            [
              3, 0x7e, 1, 0x42, 16, 0x0b, ...i32Global(false, 18),
              ...i32Global(false, 18)
            ]),
        exported, dataAt(16)
      ],
      /exports no __stack_pointer/
    ],
    [
      'no statics\' end exported',
      [
        linkedGlobals(4096, 4098),
        section(id.export, [1, ...name('__stack_pointer'), kind.global, 0]),
        dataAt(4096)
      ],
      /no __data_end and __heap_base/
    ],
    [
      'a heap below the statics\' end',
      [
        section(
            id.global,
            [
              3, ...i32Global(true, 4096), ...i32Global(false, 5000),
              ...i32Global(false, 4500)
            ]),
        exported, dataAt(4096)
      ],
      /not in that order/
    ],
    [
      'the data below the stack, as where the stack is not first',
      [linkedGlobals(4096), exported, dataAt(1024)],
      /segment 0 is below the stack's top/
    ],
    [
      'the data past the statics\' end',
      [linkedGlobals(4096, 4097), exported, dataAt(4096)],
      /end past its statics/
    ],
    [
      'a passive data segment',
      [linkedGlobals(16), exported, section(id.data, [1, 1, 2, 0x68, 0x69])],
      /segment 0 is not active/
    ],
  ];
  for (const [title, sections, expected] of cases) {
    test(title, () => {
      const bytes = module(memory(0, 1), ...sections);
      const imported = withImportedMemory(bytes);
      assert.ok(!('refused' in imported), imported.refused);
      const layout =
          layoutOf(imported.bytes, new WebAssembly.Module(imported.bytes));
      if (expected instanceof RegExp) {
        assert.match(layout.refused, expected);
      } else {
        assert.deepEqual(
            {
              below: layout.below,
              tail: layout.tail,
              segments: layout.segments.map(({at, bytes}) => [at, [...bytes]])
            },
            {
              below: expected.below,
              tail: expected.tail,
              segments:
                  expected.at === undefined ? [] : [[expected.at, [0x68, 0x69]]]
            });
      }
    });
  }

  test('an imported global is refused, saying why', () => {
    const bytes =
        withImportedMemory(
            module(
                section(id.import, [1, ...name('m'), ...name('g'), 3, i32, 0]),
                memory(0, 1), linkedGlobals(16), exported))
            .bytes;
    assert.match(
        layoutOf(bytes, new WebAssembly.Module(bytes)).refused,
        /imports a global/);
  });

  test(
      'the program told that its memory has no layout clears all of it', () => {
        const told = [];
        const program = Program.compile(
            module(memory(0, 1), dataAt(16)), new WasiRun(),
            (why) => told.push(why));
        assert.equal(told.length, 1);
        assert.match(told[0], /clears all of its memory.*no __stack_pointer/);
        const bytes =
            new Uint8Array(program.freshMemory(program.limits).buffer);
        bytes.fill(0xa5);
        program.freshMemory(program.limits);
        assert.ok(bytes.every((byte) => byte === 0), 'a byte was not cleared');
      });
});

describe('the state of an instance kept for run after run', () => {
  // (type (func)), (import "m" "f" (func)) and (start 0).
  const noParams = section(id.type, [1, 0x60, 0, 0]);
  const importF = section(id.import, [1, ...name('m'), ...name('f'), 0, 0]);
  const start = section(8, [0]);
  // (table 1 funcref), and a passive element segment of no functions.
  const table = section(4, [1, 0x70, 0, 1]);
  const passive = section(9, [1, 1, 0, 0]);
  const cases = [
    [
      'a start function', [noParams, importF, memory(0, 1), start],
      /start function/
    ],
    [
      'an imported global',
      [
        section(id.import, [1, ...name('m'), ...name('g'), 3, i32, 0]),
        memory(0, 1)
      ],
      /imports a global/
    ],
    [
      'a passive element segment', [table, memory(0, 1), passive],
      /element segment 0/
    ],
  ];
  for (const [title, sections, reason] of cases) {
    test(`${title} is refused, saying why`, () => {
      const bytes = module(...sections);
      const refused = withStateExported(bytes, new WebAssembly.Module(bytes));
      assert.match(refused.refused, reason);
    });
  }

  test('its globals that change and its tables are set back', () => {
    // A stack pointer at 16 and the linker's two constants, then a mutable
    // i64.
    const globals =
        linkedGlobals(16, 18, [0x7e, 1, 0x42, ...signedLeb128Bytes(-3), 0x0b]);
    const bytes = withImportedMemory(module(
                                         table, memory(0, 1), globals,
                                         linkedExports(memoryEntry), data))
                      .bytes;
    const exported = withStateExported(bytes, new WebAssembly.Module(bytes));
    assert.ok(!('refused' in exported), exported.refused);
    assert.deepEqual(exported.state, {
      globals: [
        {name: 'kept state: global 0', value: 16},
        {name: 'kept state: global 3', value: -3n}
      ],
      tables: ['kept state: table 0'],
    });
    const memoryGiven = new WebAssembly.Memory({initial: 1});
    const instance = new WebAssembly.Instance(
        new WebAssembly.Module(exported.bytes), {env: {memory: memoryGiven}});
    const layout = layoutOf(bytes, new WebAssembly.Module(bytes));
    const kept =
        new KeptInstance(instance, memoryGiven, exported.state, layout);
    const {exports} = instance;
    exports['kept state: global 0'].value = 1000;
    exports['kept state: global 3'].value = 7n;
    new Uint8Array(memoryGiven.buffer).fill(0, 16, 18);
    assert.ok(kept.setBack());
    assert.equal(exports['kept state: global 0'].value, 16);
    assert.equal(exports['kept state: global 3'].value, -3n);
    assert.equal(
        Buffer.from(memoryGiven.buffer, 16, 2).toString('latin1'), 'hi',
        'the data segment is not written again');
    // A table that grew cannot be set back: a new instance is made.
    exports['kept state: table 0'].grow(1);
    assert.equal(kept.setBack(), false);
  });

  // A run that empties the one entry of its table, which its element
  // segment sets to the function that does so: (func $run i32.const 0
  // ref.null func table.set 0), exported as "run".
  const runEmptiesTable = module(
      noParams, section(3, [1, 0]), table, memory(0, 1), linkedGlobals(16),
      linkedExports(memoryEntry, [...name('run'), kind.function, 0]),
      section(9, [1, 0, 0x41, 0, 0x0b, 1, 0]),
      section(10, [1, 8, 0, 0x41, 0, 0xd0, 0x70, 0x26, 0, 0x0b]));
  // A table's entries as any instance of the module has them: each
  // function by its index in the module, which is its exported name.
  const entriesOf = (instance) => {
    const found = Object.values(instance.exports)
                      .filter((value) => value instanceof WebAssembly.Table);
    return found.map(
        (each) => Array.from(
            {length: each.length}, (_, i) => each.get(i)?.name ?? null));
  };

  test('a table entry that a run changed is set back', () => {
    const program = Program.compile(
        runEmptiesTable, new WasiRun(), (why) => assert.fail(why));
    const fresh = () => new WebAssembly.Instance(program.module, {
      ...program.imports,
      env: {memory: new WebAssembly.Memory(program.limits)}
    });
    const first = entriesOf(fresh());
    assert.deepEqual(first, [['0']], 'the element segment is not in place');
    const {instance} = program.instantiate();
    instance.exports.run();
    assert.deepEqual(entriesOf(instance), [[null]], 'the run changed nothing');
    assert.equal(
        program.instantiate().instance, instance, 'a new instance was made');
    assert.deepEqual(entriesOf(instance), first);
  });
});
