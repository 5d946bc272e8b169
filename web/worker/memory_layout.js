// Where a run of the module can leave bytes in the memory that the worker
// keeps, read from the module, so that only those are cleared before the next
// run: each instance must start over a memory as a new one would, all zero
// but for the data segments, which the instance writes itself.
//
// The linker lays the memory out in order: the stack (linked to come first),
// growing down from the stack pointer's first value towards 0, below which it
// traps; the data segments; the statics that start as zero, which are in no
// segment; and the heap, up to the end of the memory's first size, which the
// linker rounds up to a page from the end of the statics.  Each run clears
// all below the stack's top and the data's end, and of the rest the bytes up
// to the furthest that the WASI calls wrote or were given to fill, with a
// margin past them for what the program stores beside a buffer it read into
// (a line's closing zero, the CR LF after it), and the last page, which holds
// the statics laid out after the largest buffer and the heap.  That the
// program writes nowhere in between, worker.test.js shows over runs of every
// kind, beside the planted faults that it must catch.

import {leb128, sectionsOf} from './memory_import.js';

const section = {
  global: 6,
  data: 11
};
const i32 = 0x7f;
const mutable = 1;
const i32Const = 0x41;
const end = 0x0b;
const pageSize = 65536;

/**
 * The bytes past the furthest that the WASI calls reached that a run clears
 * too.
 */
export const pastReach = 4096;

/**
 * Below `below`, the stack and the data segments: cleared whole.
 * @typedef {{below: number}} Layout
 */

/**
 * A signed LEB128 number of at most 32 bits at bytes[at]: its value and
 * where it ends.
 * @param {Uint8Array} bytes
 * @param {number} at
 */
function signedLeb128(bytes, at) {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = bytes[at++];
    value |= (byte & 0x7f) << shift;
    shift += 7;
  } while (byte & 0x80 && shift < 35);
  if (shift < 32 && byte & 0x40) value |= -1 << shift;
  return {value, end: at};
}

/**
 * The value of a constant expression `i32.const N end` at bytes[at], or null
 * if it is any other, and where it ends.
 * @param {Uint8Array} bytes
 * @param {number} at
 */
function constant(bytes, at) {
  if (bytes[at] !== i32Const) return {value: null, end: at};
  const number = signedLeb128(bytes, at + 1);
  if (bytes[number.end] !== end) return {value: null, end: number.end};
  return {value: number.value >>> 0, end: number.end + 1};
}

/**
 * The layout of the memory of the module of those bytes, or why it cannot be
 * told: its stack pointer is the first global it defines, as the linker
 * makes it, which must be a mutable i32 set to a constant (and the module
 * must import no global that could stand before it); each data segment must
 * be active at a constant offset, at or above the stack's top, so that the
 * stack is first.
 * @param {Uint8Array} bytes
 * @param {WebAssembly.Module} module
 * @returns {Layout | {refused: string}}
 */
export function layoutOf(bytes, module) {
  if (WebAssembly.Module.imports(module).some(({kind}) => kind === 'global')) {
    return {refused: 'it imports a global'};
  }
  const sections = sectionsOf(bytes);
  const globals = sections.find(({id}) => id === section.global);
  if (!globals) return {refused: 'it defines no global'};
  const globalCount = leb128(bytes, globals.contents);
  const [type, mutability] =
      bytes.subarray(globalCount.end, globalCount.end + 2);
  const stackTop = constant(bytes, globalCount.end + 2).value;
  if (globalCount.value === 0 || type !== i32 || mutability !== mutable ||
      stackTop === null) {
    return {refused: 'its first global is no stack pointer'};
  }
  let below = stackTop;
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
      const offset = constant(bytes, offsetAt);
      if (offset.value === null) {
        return {refused: `its data segment ${i} has no constant offset`};
      }
      if (offset.value < stackTop) {
        return {refused: `its data segment ${i} is below the stack's top`};
      }
      const size = leb128(bytes, offset.end);
      below = Math.max(below, offset.value + size.value);
      at = size.end + size.value;
    }
  }
  return {below};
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
  const lastPage = Math.max(0, size - pageSize);
  const low = Math.min(Math.max(layout.below, reach + pastReach), lastPage);
  return [[0, low], [lastPage, size]];
}
