// The module as the page runs it: the released one with its memory, the one
// it defines and exports, made an import instead, and nothing else changed.
// The worker then gives every run the same memory, zeroed first where the
// runs before can have written (memory_layout.js), which is the state a
// memory of the run's own would start in: the instance writes the data
// segments into it as it would into a new one.  A new memory for
// each run costs more than the run: the browser maps it afresh and faults
// it in page by page, and collects the old ones.

const section = {
  custom: 0,
  import: 2,
  memory: 5
};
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
function nameBytes(name) {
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
  const imports = sections.find((found) => found.id === section.import);
  let contents;
  if (imports) {
    const count = leb128(bytes, imports.contents);
    contents = [
      ...leb128Bytes(count.value + 1),
      ...bytes.subarray(count.end, imports.end), ...entry
    ];
  } else {
    contents = [1, ...entry];
  }
  const importSection = Uint8Array.from(
      [section.import, ...leb128Bytes(contents.length), ...contents]);
  const parts = [bytes.subarray(0, headerSize)];
  let placed = false;
  for (const found of sections) {
    if (found.id === section.memory) continue;
    if (found.id === section.import) {
      parts.push(importSection);
      placed = true;
      continue;
    }
    // The import section comes before every other known section but the
    // type section and custom ones.
    if (!placed && found.id !== section.custom && found.id > section.import) {
      parts.push(importSection);
      placed = true;
    }
    parts.push(bytes.subarray(found.start, found.end));
  }
  if (!placed) parts.push(importSection);
  return {
    bytes: joined(parts),
    limits: {initial: initial.value, maximum},
  };
}
