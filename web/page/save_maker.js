// A save's bytes, made a slice at a time from the results it took, and
// handed on in Blobs of at most chunkBytes each.  Only the chunk being
// filled lives in the script's heap: a Blob's bytes are the browser's to
// keep, outside it, so a save of any size costs the heap one chunk.

import {addCopiedLine, addOutput, unescapeInto} from '../shared/copy_format.js';

// At most this many bytes are made in one slice, whatever the clock says,
// so that a slice's work stays within a frame on a slow machine too, and a
// save of n bytes takes at least n / sliceBytes slices.
export const sliceBytes = 1 << 20;

// A Blob handed on holds at most this many bytes: few enough Blobs that the
// list of them stays short for a save of gigabytes, and each small enough
// that the heap never holds much of the save at once.
export const chunkBytes = 4 << 20;

/** @typedef {import('../shared/messages.js').Result} Result */

/**
 * The results that a save took: how many, and each by its index.
 * @typedef {{count: number, resultAt: (index: number) => Result}} Taken
 */

/**
 * What a save holds of each result: its line in the copy, or the bytes
 * that its run wrote to standard output.
 * @typedef {'copy' | 'output'} SaveKind
 */

// Every part that a result adds (a piece, a line end, a line without an
// answer) is far shorter than a chunk, so that each fits in an empty one.
// A result's bytes go straight into the chunk, the copy's text a byte a
// character and the output's unescaped, so that making them leaves next to
// no garbage for the collector: with millions of results, garbage that
// lives until a chunk is done outgrows the save.
export class SaveMaker {
  /**
   * @param {Taken} taken
   * @param {SaveKind} kind
   */
  constructor(taken, kind) {
    this.taken = taken;
    this.kind = kind;
    /** How many of the results taken are made so far. */
    this.made = 0;
    /** How many bytes are made so far. */
    this.written = 0;
    /** @type {string[]} the parts of the result being added */
    this.added = [];
    this.chunk = new Uint8Array(chunkBytes);
    /** How much of the chunk is filled. */
    this.filled = 0;
    /** @type {Blob[]} the chunks that the slice under way has filled */
    this.ready = [];
  }

  done() {
    return this.made === this.taken.count;
  }

  /**
   * Makes the next slice, until `over` says that its time is up, the slice
   * has made sliceBytes, or every result is made; gives the chunks filled,
   * the last one with whatever is left once every result is made.
   * @param {() => boolean} over
   * @returns {Blob[]}
   */
  slice(over) {
    const start = this.written;
    while (!this.done() && this.written - start < sliceBytes && !over()) {
      const result = this.taken.resultAt(this.made++);
      if (this.kind === 'output') {
        addOutput(this, result);
      } else {
        const {added} = this;
        addCopiedLine(added, result);
        for (const part of added) this.text(part);
        added.length = 0;
      }
    }
    if (this.done()) this.flush();
    return this.ready.splice(0);
  }

  /**
   * Adds text in the copy's format, a byte a character: the format escapes
   * every byte but printable ASCII, and the messages are escaped too.
   * @param {string} text
   */
  text(text) {
    this.room(text.length);
    const {chunk} = this;
    let at = this.filled;
    for (let i = 0; i < text.length; ++i) chunk[at++] = text.charCodeAt(i);
    this.filled = at;
    this.written += text.length;
  }

  /**
   * Adds the bytes that text in the copy's format stands for.
   * @param {string} text
   */
  escaped(text) {
    this.room(text.length);
    const end = unescapeInto(text, this.chunk, this.filled);
    this.written += end - this.filled;
    this.filled = end;
  }

  /** @param {Uint8Array} bytes */
  bytes(bytes) {
    this.room(bytes.length);
    this.chunk.set(bytes, this.filled);
    this.filled += bytes.length;
    this.written += bytes.length;
  }

  /**
   * Hands the chunk on if what comes next might not fit in it.
   * @param {number} size
   */
  room(size) {
    if (this.filled + size > chunkBytes) this.flush();
  }

  // The Blob copies the chunk's bytes, so the chunk is filled anew.
  flush() {
    if (this.filled === 0) return;
    this.ready.push(new Blob([this.chunk.subarray(0, this.filled)]));
    this.filled = 0;
  }
}
