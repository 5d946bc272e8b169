// The module as the page runs it: the released one with its memory, the one
// it defines and exports, made an import instead, and nothing else changed.
// The worker then gives every run the same memory, zeroed first where the
// runs before can have written (memory_layout.js), which is the state a
// memory of the run's own would start in once the data segments are in it:
// a new instance writes them as it would into a new memory, and the one
// instance kept for run after run has them written again by
// KeptInstance.setBack.  A new memory for each run costs more than the run:
// the browser maps it afresh and faults it in page by page, and collects
// the old ones.  The section ids and the reading of a module's bytes that
// the worker's other modules share are here too.

/** The ids of the sections that the worker reads or writes. */
export const section = {
  custom: 0,
  import: 2,
  table: 4,
  memory: 5,
  global: 6,
  export: 7,
  start: 8,
  element: 9,
  data: 11
};
export const pageSize = 65536;
export const valueType = {
  i32: 0x7f
};
const mutable = 1;
export const memoryImport = {
  module: 'env',
  name: 'memory'
};
const importKindMemory = 2;
const headerSize = 8;
const hasMaximum = 1;

/**
 * An unsigned LEB128 number at bytes[at]: its value and where it ends.
 * @param {Uint8Array} bytes
 * @param {number} at
 */
export function leb128(bytes, at) {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return {value, end: at};
}

/**
 * A signed LEB128 number at bytes[at]: its value and where it ends.
 * @param {Uint8Array} bytes
 * @param {number} at
 */
function signedLeb128(bytes, at) {
  let value = 0n;
  let shift = 0n;
  let byte;
  do {
    byte = bytes[at++];
    value |= BigInt(byte & 0x7f) << shift;
    shift += 7n;
  } while (byte & 0x80);
  if (byte & 0x40) value -= 1n << shift;
  return {value, end: at};
}

/**
 * @typedef {{type: 'i32' | 'i64' | 'f32' | 'f64', value: number | bigint,
 *     end: number}} Constant
 */
const constantOpcodes = {
  i32: 0x41,
  i64: 0x42,
  f32: 0x43,
  f64: 0x44
};
const expressionEnd = 0x0b;

/**
 * The value of a constant expression of one number at bytes[at] (such as
 * `i32.const 16 end`), with its type's name, and where it ends; null for
 * any other expression.
 * @param {Uint8Array} bytes
 * @param {number} at
 * @returns {Constant | null}
 */
export function constantAt(bytes, at) {
  const opcode = bytes[at];
  /** @type {Constant} */
  let found;
  if (opcode === constantOpcodes.i32 || opcode === constantOpcodes.i64) {
    const number = signedLeb128(bytes, at + 1);
    found = opcode === constantOpcodes.i32 ?
        {
          type: 'i32',
          value: Number(BigInt.asIntN(32, number.value)),
          end: number.end
        } :
        {type: 'i64', value: BigInt.asIntN(64, number.value), end: number.end};
  } else if (opcode === constantOpcodes.f32 || opcode === constantOpcodes.f64) {
    const size = opcode === constantOpcodes.f32 ? 4 : 8;
    const view = new DataView(bytes.buffer, bytes.byteOffset + at + 1, size);
    found = size === 4 ?
        {type: 'f32', value: view.getFloat32(0, true), end: at + 5} :
        {type: 'f64', value: view.getFloat64(0, true), end: at + 9};
  } else {
    return null;
  }
  if (bytes[found.end] !== expressionEnd) return null;
  return {...found, end: found.end + 1};
}

/**
 * A global that a module defines: its type, whether it can change, and its
 * first value, null where that is no constant number.
 * @typedef {{type: number, mutable: boolean, value: Constant | null}}
 *     DefinedGlobal
 */

/**
 * The globals that the module of those bytes defines, in order, up to and
 * with the first whose first value is no constant number (where it ends
 * cannot be told); or, for a module that imports a global, which would
 * stand before them all among the globals, why they are not told.
 * @param {Uint8Array} bytes
 * @param {WebAssembly.Module} module those bytes compiled
 * @returns {{globals: DefinedGlobal[]} | {refused: string}}
 */
export function globalsOf(bytes, module) {
  if (WebAssembly.Module.imports(module).some(({kind}) => kind === 'global')) {
    return {refused: 'it imports a global'};
  }
  /** @type {DefinedGlobal[]} */
  const globals = [];
  const found = sectionsOf(bytes).find(({id}) => id === section.global);
  if (!found) return {globals};
  const count = leb128(bytes, found.contents);
  let at = count.end;
  for (let i = 0; i < count.value; ++i) {
    const value = constantAt(bytes, at + 2);
    globals.push({type: bytes[at], mutable: bytes[at + 1] === mutable, value});
    if (value === null) break;
    at = value.end;
  }
  return {globals};
}

/** @param {number} value */
export function leb128Bytes(value) {
  const bytes = [];
  do {
    let byte = value % 128;
    value = Math.floor(value / 128);
    if (value > 0) byte |= 0x80;
    bytes.push(byte);
  } while (value > 0);
  return bytes;
}

/** @param {string} name */
export function nameBytes(name) {
  const utf8 = new TextEncoder().encode(name);
  return [...leb128Bytes(utf8.length), ...utf8];
}

/** @param {Uint8Array[]} chunks */
function joined(chunks) {
  const size = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/**
 * Each section of the module: its id, where it starts, where its contents
 * start, and where it ends.
 * @param {Uint8Array} bytes
 * @returns {{id: number, start: number, contents: number, end: number}[]}
 */
export function sectionsOf(bytes) {
  const sections = [];
  for (let at = headerSize; at < bytes.length;) {
    const id = bytes[at];
    const size = leb128(bytes, at + 1);
    sections.push(
        {id, start: at, contents: size.end, end: size.end + size.value});
    at = size.end + size.value;
  }
  return sections;
}

// The order of the sections that are not custom, by id: the data count
// section (12) comes before the code, and the tag section (13) after the
// memories.
const sectionOrder = [1, 2, 3, 4, 5, 13, 6, 7, 8, 9, 12, 10, 11];

/**
 * The module's bytes with the entries, each the bytes of one, added after
 * those of its section of that id, which is made where it has none; and
 * without the sections of the ids in `without`.
 * @param {Uint8Array} bytes
 * @param {number} id
 * @param {number[][]} entries
 * @param {number[]} [without]
 */
export function withEntries(bytes, id, entries, without = []) {
  const sections = sectionsOf(bytes);
  const found = sections.find((each) => each.id === id);
  let contents;
  if (found) {
    const count = leb128(bytes, found.contents);
    contents = [
      ...leb128Bytes(count.value + entries.length),
      ...bytes.subarray(count.end, found.end), ...entries.flat()
    ];
  } else {
    contents = [...leb128Bytes(entries.length), ...entries.flat()];
  }
  const made =
      Uint8Array.from([id, ...leb128Bytes(contents.length), ...contents]);
  const parts = [bytes.subarray(0, headerSize)];
  let placed = false;
  for (const each of sections) {
    if (without.includes(each.id)) continue;
    if (each.id === id) {
      parts.push(made);
      placed = true;
      continue;
    }
    if (!placed && each.id !== section.custom &&
        sectionOrder.indexOf(each.id) > sectionOrder.indexOf(id)) {
      parts.push(made);
      placed = true;
    }
    parts.push(bytes.subarray(each.start, each.end));
  }
  if (!placed) parts.push(made);
  return joined(parts);
}

/**
 * The limits of a memory, in pages of 64 KiB, as WebAssembly.Memory takes
 * them.
 * @typedef {{initial: number, maximum: number | undefined}} Limits
 * @typedef {{bytes: Uint8Array<ArrayBuffer>, limits: Limits}} Imported
 * @typedef {{refused: string}} Refused
 */

/**
 * The module's bytes with its one memory imported, and the memory's limits;
 * or why it cannot be done: a module that does not define exactly one
 * memory, or one that is shared or 64-bit.
 * @param {Uint8Array} bytes
 * @returns {Imported | Refused}
 */
export function withImportedMemory(bytes) {
  const sections = sectionsOf(bytes);
  const memories = sections.filter((found) => found.id === section.memory);
  if (memories.length !== 1) {
    return {refused: `it has ${memories.length} memory sections, not one`};
  }
  const memory = memories[0];
  const memoryCount = leb128(bytes, memory.contents);
  if (memoryCount.value !== 1) {
    return {refused: `it defines ${memoryCount.value} memories, not one`};
  }
  const limits = bytes.subarray(memoryCount.end, memory.end);
  const flags = limits[0];
  if (flags & ~hasMaximum) {
    return {refused: `its memory is shared or 64-bit (flags ${flags})`};
  }
  const initial = leb128(limits, 1);
  const maximum =
      flags & hasMaximum ? leb128(limits, initial.end).value : undefined;
  const entry = [
    ...nameBytes(memoryImport.module), ...nameBytes(memoryImport.name),
    importKindMemory, ...limits
  ];
  return {
    bytes: withEntries(bytes, section.import, [entry], [section.memory]),
    limits: {initial: initial.value, maximum},
  };
}
