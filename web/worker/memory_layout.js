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

import {constantAt, globalsOf, leb128, pageSize, section, sectionsOf, valueType} from './memory_import.js';

/**
 * The bytes past the furthest that the WASI calls reached that a run clears
 * too.
 */
const pastReach = 4096;

/**
 * Below `below`, the stack and the data segments: cleared whole; and each
 * data segment, where it goes and its bytes.
 * @typedef {{below: number, segments: {at: number, bytes: Uint8Array}[]}}
 *     Layout
 */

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
  const defined = globalsOf(bytes, module);
  if ('refused' in defined) return defined;
  if (defined.globals.length === 0) return {refused: 'it defines no global'};
  const [stackPointer] = defined.globals;
  if (stackPointer.type !== valueType.i32 || !stackPointer.mutable ||
      stackPointer.value?.type !== 'i32') {
    return {refused: 'its first global is no stack pointer'};
  }
  const sections = sectionsOf(bytes);
  const stackTop = /** @type {number} */ (stackPointer.value.value) >>> 0;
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
  return {below, segments};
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
