// Where a run of the module can leave bytes in the memory that the worker
// keeps, read from the module, so that only those are cleared before the next
// run: each instance must start over a memory as a new one would, all zero
// but for the data segments, which KeptInstance.setBack (or a new instance)
// writes again.
//
// The linker lays the memory out in order, and the module exports where
// (see the wasm link options in CMakeLists.txt): the stack, linked to come
// first, growing down from `__stack_pointer`'s first value towards 0, below
// which it traps; the data segments; the statics that start as zero, which
// are in no segment, up to `__data_end`; and the heap, from `__heap_base` to
// the end of the memory.  Each run clears all below the stack's top and the
// data's end; the page in which the statics end and everything after it,
// the heap included; and of the statics between, the bytes up to the
// furthest that the WASI calls wrote or gave the program to fill, and the
// few that the program stores past a line it read.  Those statics are the
// line's buffer, which only the WASI calls and the line's own processing
// write, and what the linker puts after it, which must fit in the page in
// which the statics end: worker.test.js holds the page's module to that
// over runs of every kind, beside the planted faults that it must catch.

import {constantAt, globalsOf, leb128, pageSize, section, sectionsOf, valueType} from './memory_import.js';

/**
 * The bytes past the furthest that the WASI calls reached that a run can
 * write, and that are cleared too.  Of what the program stores in the
 * line's buffer past the bytes it read, its closing zero goes in place of
 * the line feed or Ctrl-Z, or, where the input ended, in the room of the
 * read that found the end; its vector stores stay within the bytes read;
 * and the CR LF that goes out after the line starts in place of the line's
 * own end, so its line feed may go one byte past the last read.
 */
const pastReach = 1;

/** The globals through which the linker tells the layout. */
const linked = {
  stackPointer: '__stack_pointer',
  staticsEnd: '__data_end',
  heapBase: '__heap_base'
};
const exportKindGlobal = 3;

/**
 * The index of each global that the module of those bytes exports, by its
 * name.
 * @param {Uint8Array} bytes
 */
function exportedGlobals(bytes) {
  /** @type {Map<string, number>} */
  const found = new Map();
  const exports = sectionsOf(bytes).find(({id}) => id === section.export);
  if (!exports) return found;
  const count = leb128(bytes, exports.contents);
  let at = count.end;
  for (let i = 0; i < count.value; ++i) {
    const size = leb128(bytes, at);
    const name = new TextDecoder().decode(
        bytes.subarray(size.end, size.end + size.value));
    const kind = bytes[size.end + size.value];
    const index = leb128(bytes, size.end + size.value + 1);
    if (kind === exportKindGlobal) found.set(name, index.value);
    at = index.end;
  }
  return found;
}

/**
 * Below `below`, the stack and the data segments: cleared whole; from
 * `tail`, the page in which the statics end and the heap: cleared whole;
 * and each data segment, where it goes and its bytes.
 * @typedef {{below: number, tail: number,
 *     segments: {at: number, bytes: Uint8Array}[]}} Layout
 */

/**
 * The layout of the memory of the module of those bytes, or why it cannot be
 * told: it must export the linker's stack pointer, a mutable i32 set to a
 * constant, and the statics' end and the heap's start, each a constant i32,
 * the heap's at or above the statics'; each data segment must be active at a
 * constant offset, at or above the stack's top, so that the stack is first,
 * and end at or below the statics' end.
 * @param {Uint8Array} bytes
 * @param {WebAssembly.Module} module
 * @returns {Layout | {refused: string}}
 */
export function layoutOf(bytes, module) {
  const defined = globalsOf(bytes, module);
  if ('refused' in defined) return defined;
  const exported = exportedGlobals(bytes);
  /**
   * The first value of the i32 global exported as name, if it is one set to
   * a constant and can change or not as told; else null.
   * @param {string} name
   * @param {boolean} mutable
   */
  const linkerValue = (name, mutable) => {
    const index = exported.get(name);
    const global = index === undefined ? undefined : defined.globals[index];
    if (global === undefined || global.type !== valueType.i32 ||
        global.mutable !== mutable || global.value?.type !== 'i32') {
      return null;
    }
    return /** @type {number} */ (global.value.value) >>> 0;
  };
  const stackTop = linkerValue(linked.stackPointer, true);
  if (stackTop === null) {
    return {
      refused: `it exports no ${linked.stackPointer} as the linker makes it`
    };
  }
  const staticsEnd = linkerValue(linked.staticsEnd, false);
  const heapBase = linkerValue(linked.heapBase, false);
  if (staticsEnd === null || heapBase === null) {
    return {
      refused: `it exports no ${linked.staticsEnd} and ${
          linked.heapBase} as the linker makes them`
    };
  }
  if (heapBase < staticsEnd || staticsEnd < stackTop) {
    return {refused: 'its stack, statics and heap are not in that order'};
  }
  const sections = sectionsOf(bytes);
  let below = stackTop;
  /** @type {Layout['segments']} */
  const segments = [];
  const data = sections.find(({id}) => id === section.data);
  if (data) {
    const count = leb128(bytes, data.contents);
    let at = count.end;
    for (let i = 0; i < count.value; ++i) {
      const flags = leb128(bytes, at);
      // Active in memory 0, given as flags 0, or as flags 2 and index 0.
      let offsetAt = flags.end;
      if (flags.value === 2 && bytes[offsetAt] === 0) {
        ++offsetAt;
      } else if (flags.value !== 0) {
        return {refused: `its data segment ${i} is not active in its memory`};
      }
      const offset = constantAt(bytes, offsetAt);
      if (offset?.type !== 'i32') {
        return {refused: `its data segment ${i} has no constant offset`};
      }
      const start = /** @type {number} */ (offset.value) >>> 0;
      if (start < stackTop) {
        return {refused: `its data segment ${i} is below the stack's top`};
      }
      const size = leb128(bytes, offset.end);
      segments.push(
          {at: start, bytes: bytes.subarray(size.end, size.end + size.value)});
      below = Math.max(below, start + size.value);
      at = size.end + size.value;
    }
  }
  if (below > staticsEnd) {
    return {refused: 'its data segments end past its statics'};
  }
  // The page in which the statics end, or where they end if that is 0.
  const tail = Math.floor(Math.max(0, staticsEnd - 1) / pageSize) * pageSize;
  return {below, tail, segments};
}

/**
 * The spans, each [start, end), of a memory of `size` bytes that are cleared
 * after a run whose WASI calls reached up to `reach`; all of it without a
 * layout.
 * @param {Layout | null} layout
 * @param {number} reach
 * @param {number} size
 * @returns {[number, number][]}
 */
export function clearedSpans(layout, reach, size) {
  if (layout === null) return [[0, size]];
  const tail = Math.min(layout.tail, size);
  const low = Math.min(Math.max(layout.below, reach + pastReach), tail);
  return [[0, low], [tail, size]];
}
