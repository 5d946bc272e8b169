// What an instance holds besides its memory, so that one instance can serve
// run after run: a new instance for each run costs more than the rest of a
// short line's run.  Of an instance's state, its functions never change,
// its data segments and element segments are all dropped once it is made
// (where all are active), and the rest is its memory, its globals and its
// tables.  The module is made to export each global that can change and
// each table, and the worker sets them back before each run as a new
// instance would have them; the memory is cleared as memory_layout.js says,
// and its data segments written again.  A module with a start function, an
// imported global or table, a global that starts as no constant number, or
// an element segment that is not active at a constant offset, gets a new
// instance for each run.

import {constantAt, globalsOf, leb128, leb128Bytes, nameBytes, section, sectionsOf, withEntries} from './memory_import.js';

const exportKind = {
  table: 1,
  global: 3
};
const exportPrefix = 'kept state: ';

/**
 * The exports that the worker sets back: each global that can change, with
 * its first value, and each table.
 * @typedef {{globals: {name: string, value: number | bigint}[],
 *     tables: string[]}} StateExports
 * @typedef {{bytes: Uint8Array<ArrayBuffer>, state: StateExports}}
 *     WithState
 */

/**
 * The module of those bytes with its globals that can change and its tables
 * exported, and their names; or why one instance cannot serve several runs.
 * @param {Uint8Array} bytes
 * @param {WebAssembly.Module} module those bytes compiled
 * @returns {WithState | {refused: string}}
 */
export function withStateExported(bytes, module) {
  if (WebAssembly.Module.imports(module).some(({kind}) => kind === 'table')) {
    return {refused: 'it imports a table'};
  }
  const defined = globalsOf(bytes, module);
  if ('refused' in defined) return defined;
  const sections = sectionsOf(bytes);
  const of = (/** @type {number} */ id) =>
      sections.find((found) => found.id === id);
  if (of(section.start)) return {refused: 'it has a start function'};
  const elements = of(section.element);
  if (elements) {
    const count = leb128(bytes, elements.contents);
    let at = count.end;
    for (let i = 0; i < count.value; ++i) {
      // Active in table 0 at a constant offset, and a list of functions.
      const flags = leb128(bytes, at);
      const offset = flags.value === 0 ? constantAt(bytes, flags.end) : null;
      if (offset?.type !== 'i32') {
        return {
          refused: `its element segment ${i} is not active at a constant offset`
        };
      }
      const functions = leb128(bytes, offset.end);
      at = functions.end;
      for (let f = 0; f < functions.value; ++f) at = leb128(bytes, at).end;
    }
  }
  /** @type {number[][]} */
  const entries = [];
  /** @type {StateExports} */
  const state = {globals: [], tables: []};
  for (const [i, {mutable, value}] of defined.globals.entries()) {
    if (value === null) {
      return {refused: `its global ${i} starts as no constant number`};
    }
    if (!mutable) continue;
    const name = `${exportPrefix}global ${i}`;
    entries.push([...nameBytes(name), exportKind.global, ...leb128Bytes(i)]);
    state.globals.push({name, value: value.value});
  }
  const tables = of(section.table);
  const tableCount = tables ? leb128(bytes, tables.contents).value : 0;
  for (let i = 0; i < tableCount; ++i) {
    const name = `${exportPrefix}table ${i}`;
    entries.push([...nameBytes(name), exportKind.table, ...leb128Bytes(i)]);
    state.tables.push(name);
  }
  const exported = withEntries(bytes, section.export, entries);
  if (!WebAssembly.validate(exported)) {
    return {refused: 'the module with its state exported is invalid'};
  }
  return {bytes: exported, state};
}

/**
 * An instance of the module, which the worker sets back to its first state
 * before each run after the first.
 */
export class KeptInstance {
  /**
   * @param {WebAssembly.Instance} instance just made
   * @param {WebAssembly.Memory} memory its memory
   * @param {StateExports} state
   * @param {import('./memory_layout.js').Layout} layout
   */
  constructor(instance, memory, state, layout) {
    this.instance = instance;
    this.memory = memory;
    this.segments = layout.segments;
    const {exports} = instance;
    this.globals = state.globals.map(
        ({name, value}) => ({
          global: /** @type {WebAssembly.Global} */ (exports[name]),
          value,
        }));
    this.tables = state.tables.map((name) => {
      const table = /** @type {WebAssembly.Table} */ (exports[name]);
      return {
        table,
        entries: Array.from({length: table.length}, (_, i) => table.get(i)),
      };
    });
  }

  /**
   * Sets the instance back to its first state, over its memory just
   * cleared; false if it cannot be (a table grew), and the next run needs a
   * new instance.
   */
  setBack() {
    if (this.tables.some(
            ({table, entries}) => table.length !== entries.length)) {
      return false;
    }
    const bytes = new Uint8Array(this.memory.buffer);
    for (const {at, bytes: segment} of this.segments) bytes.set(segment, at);
    for (const {global, value} of this.globals) global.value = value;
    for (const {table, entries} of this.tables) {
      entries.forEach((entry, i) => table.set(i, entry));
    }
    return true;
  }
}
