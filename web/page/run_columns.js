// A file's runs as the page keeps them: in columns of numbers, one entry a
// run, and their heads' and outputs' bytes in an arena, rather than an
// object and strings a run, so that millions of runs cost a few dozen bytes
// each and give the collector next to nothing to walk.  A run's entry (its
// head, its escaped output) is made when something reads it, and the few
// read last are kept.  The columns and the arena grow by chunks of their
// own, so that growing never copies what is in.

import {escapedHead, escapedPieces} from '../shared/copy_format.js';
import {runColumnsOf, runFlags, unansweredKey} from '../shared/messages.js';

import {lineHeadLength} from './item_texts.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').Decoded} Decoded */
/** @typedef {import('../shared/messages.js').Unanswered} Unanswered */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {{key: FileRun, result: Result}} RunEntry */

// A column's chunk holds this many entries: 256 KiB of a column of
// 4-byte numbers.
const chunkShift = 16;
const chunkEntries = 1 << chunkShift;
const chunkMask = chunkEntries - 1;

// The arena's chunks hold this many bytes each.
const arenaChunkBytes = 8 << 20;

// The entries made last that are kept for the next reader: more than the
// items a window shows.
const entriesKept = 512;

/**
 * A column of whole numbers of at least 0, held in chunks of `Narrow`
 * while they fit, a chunk taken to `Wide` when one does not: offsets and
 * counts in a file under 4 GiB take 4 bytes each, and a larger file's still
 * hold, at the cost of the chunks they fall in alone.  A chunk of zeros is
 * never made, so that a column of numbers seldom other than 0 costs next
 * to nothing.
 */
class Column {
  /**
   * @param {new (length: number) => Uint8Array<ArrayBuffer> |
   *     Uint16Array<ArrayBuffer> | Uint32Array<ArrayBuffer>} Narrow
   * @param {new (from: ArrayLike<number>) => Uint32Array<ArrayBuffer> |
   *     Float64Array<ArrayBuffer>} Wide
   */
  constructor(Narrow, Wide) {
    this.Narrow = Narrow;
    this.Wide = Wide;
    this.most = new Narrow(1).fill(-1)[0];
    /**
     * @type {(Uint8Array | Uint16Array | Uint32Array | Float64Array |
     *     null)[]}
     */
    this.chunks = [];
  }

  /** @param {number} index */
  get(index) {
    const chunk = this.chunks[index >>> chunkShift];
    return chunk ? chunk[index & chunkMask] : 0;
  }

  /** @param {number} index @param {number} value */
  set(index, value) {
    const at = index >>> chunkShift;
    while (this.chunks.length <= at) this.chunks.push(null);
    let chunk = this.chunks[at];
    if (chunk === null) {
      if (value === 0) return;
      chunk = new this.Narrow(chunkEntries);
    }
    if (value > this.most && chunk instanceof this.Narrow) {
      chunk = new this.Wide(chunk);
    }
    this.chunks[at] = chunk;
    chunk[index & chunkMask] = value;
  }
}

/** Bytes kept end to end in chunks: a part may span two of them. */
class Arena {
  constructor() {
    /** @type {Uint8Array<ArrayBuffer>[]} */
    this.chunks = [];
    this.length = 0;
  }

  /** @param {Uint8Array} bytes */
  append(bytes) {
    let from = 0;
    while (from < bytes.length) {
      const at = this.length % arenaChunkBytes;
      if (at === 0) this.chunks.push(new Uint8Array(arenaChunkBytes));
      const chunk = this.chunks[this.chunks.length - 1];
      const part = Math.min(bytes.length - from, arenaChunkBytes - at);
      chunk.set(bytes.subarray(from, from + part), at);
      from += part;
      this.length += part;
    }
  }

  /**
   * The bytes from `from` up to `to`: a view of the arena unless they span
   * chunks.
   * @param {number} from
   * @param {number} to
   */
  read(from, to) {
    const first = Math.floor(from / arenaChunkBytes);
    const start = from - first * arenaChunkBytes;
    if (start + (to - from) <= arenaChunkBytes) {
      return this.chunks.length > first ?
          this.chunks[first].subarray(start, start + (to - from)) :
          new Uint8Array(0);
    }
    const bytes = new Uint8Array(to - from);
    for (let at = from; at < to;) {
      const chunk = Math.floor(at / arenaChunkBytes);
      const offset = at - chunk * arenaChunkBytes;
      const part = Math.min(to - at, arenaChunkBytes - offset);
      bytes.set(this.chunks[chunk].subarray(offset, offset + part), at - from);
      at += part;
    }
    return bytes;
  }
}

/**
 * The runs over a file so far, `count` of them; `at` is where the last one
 * left the file, and `growing` whether its output still comes.
 */
export class RunColumns {
  constructor() {
    this.count = 0;
    this.at = 0;
    this.growing = false;
    this.from = new Column(Uint32Array, Float64Array);
    this.line = new Column(Uint32Array, Float64Array);
    // How much longer each line is than the head kept of it: 0 but for
    // lines longer than a head shows.
    this.sizePast = new Column(Uint32Array, Float64Array);
    // Where each run's bytes end in the arena: its head's, then its
    // output's; they begin where the run before's end.
    this.ends = new Column(Uint32Array, Float64Array);
    // A head is at most mostHeadBytes, and the flags fit in a byte.
    this.heads = new Column(Uint8Array, Uint32Array);
    this.flags = new Column(Uint8Array, Uint32Array);
    // 0 for a decoded result, else one more than its place in unanswered.
    this.outcomes = new Column(Uint16Array, Uint32Array);
    this.arena = new Arena();
    /** @type {Unanswered[]} each distinct result without an answer, once */
    this.unanswered = [];
    /** @type {Map<string, number>} */
    this.outcomeOf = new Map();
    /** @type {Map<number, RunEntry>} the entries made last, by index */
    this.kept = new Map();
  }

  /**
   * Takes in a runs message's runs, after those in.
   * @param {import('../shared/messages.js').RunsMessage} message
   */
  append(message) {
    const packed = runColumnsOf(message);
    const local = packed.unanswered.map((result) => {
      const key = unansweredKey(result);
      let outcome = this.outcomeOf.get(key);
      if (outcome === undefined) {
        this.unanswered.push(result);
        outcome = this.unanswered.length;
        this.outcomeOf.set(key, outcome);
      }
      return outcome;
    });
    const base = this.arena.length;
    this.arena.append(packed.bytes);
    for (let i = 0; i < packed.count; ++i) {
      const index = this.count + i;
      this.from.set(index, packed.from[i]);
      this.line.set(index, packed.line[i]);
      this.sizePast.set(index, packed.size[i] - packed.heads[i]);
      this.ends.set(index, base + packed.ends[i]);
      this.heads.set(index, packed.heads[i]);
      this.flags.set(index, packed.flags[i]);
      const outcome = packed.outcomes[i];
      this.outcomes.set(index, outcome === 0 ? 0 : local[outcome - 1]);
    }
    this.count += packed.count;
    if (packed.count > 0) {
      this.at = packed.at;
      this.growing = (packed.flags[packed.count - 1] & runFlags.rest) !== 0;
    }
  }

  /**
   * Adds output to the last run's, whose output still comes, if it began
   * at `from`: whether it did.
   * @param {number} from
   * @param {Uint8Array} bytes
   * @param {boolean} last whether its output is whole with these
   */
  appendOutput(from, bytes, last) {
    const index = this.count - 1;
    if (!this.growing || this.from.get(index) !== from) return false;
    this.arena.append(bytes);
    this.ends.set(index, this.ends.get(index) + bytes.length);
    const kept = this.kept.get(index);
    const result = /** @type {Decoded | undefined} */ (kept?.result);
    if (result) result.pieces.push(...escapedPieces(bytes));
    if (last) {
      this.growing = false;
      this.flags.set(index, this.flags.get(index) & ~runFlags.rest);
      if (result) result.rest = false;
    }
    return true;
  }

  /**
   * Where the run's bytes begin in the arena.
   * @param {number} index
   */
  startOf(index) {
    return index === 0 ? 0 : this.ends.get(index - 1);
  }

  /**
   * Where the run left the file: where the next one starts.
   * @param {number} index
   */
  atAfter(index) {
    return index + 1 < this.count ? this.from.get(index + 1) : this.at;
  }

  /**
   * Whether the run's result is decoded: 1, else 2 (without an answer).
   * @param {number} index
   */
  kindCode(index) {
    return this.outcomes.get(index) === 0 ? 1 : 2;
  }

  /**
   * The bytes that the run wrote to standard output, without its last CR
   * LF; a view of the arena, for reading before more runs come.
   * @param {number} index
   */
  outputOf(index) {
    return this.arena.read(
        this.startOf(index) + this.heads.get(index), this.ends.get(index));
  }

  /**
   * The run's result.
   * @param {number} index
   * @returns {Result}
   */
  resultAt(index) {
    const kept = this.kept.get(index);
    if (kept) return kept.result;
    const outcome = this.outcomes.get(index);
    if (outcome !== 0) return this.unanswered[outcome - 1];
    return this.decodedAt(index);
  }

  /**
   * @param {number} index
   * @returns {Decoded}
   */
  decodedAt(index) {
    const flags = this.flags.get(index);
    /** @type {Decoded} */
    const decoded = {
      status: 0,
      pieces: escapedPieces(this.outputOf(index)),
      ended: (flags & runFlags.ended) !== 0,
    };
    if ((flags & runFlags.rest) !== 0) decoded.rest = true;
    return decoded;
  }

  /**
   * The run as the list shows it, and its result.  The entry is kept
   * while it is among the last read, and while its output still comes, so
   * that it grows as the output does.
   * @param {number} index
   * @returns {RunEntry}
   */
  entryAt(index) {
    const kept = this.kept.get(index);
    if (kept) return kept;
    const start = this.startOf(index);
    const headBytes = this.arena.read(start, start + this.heads.get(index));
    const flags = this.flags.get(index);
    const at = this.atAfter(index);
    /** @type {FileRun} */
    const key = {
      from: this.from.get(index),
      line: this.line.get(index),
      ...escapedHead(headBytes, 0, headBytes.length, lineHeadLength),
      size: this.heads.get(index) + this.sizePast.get(index),
      withinLine: (flags & runFlags.withinLine) !== 0,
      onCtrlZ: (flags & runFlags.onCtrlZ) !== 0,
      result: this.resultAt(index),
      at,
      skippedTo: (flags & runFlags.skipped) !== 0 ? at : null,
    };
    const entry = {key, result: key.result};
    if (this.kept.size >= entriesKept) {
      const growing = this.kept.get(this.count - 1);
      this.kept.clear();
      if (growing && this.growing) this.kept.set(this.count - 1, growing);
    }
    this.kept.set(index, entry);
    return entry;
  }
}
