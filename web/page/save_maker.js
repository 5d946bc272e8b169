// A save's bytes, made a slice at a time from the results it took, and
// handed on in Blobs of at most chunkBytes each.  Only the chunk being
// filled lives in the script's heap: a Blob's bytes are the browser's to
// keep, outside it, so a save of any size costs the heap one chunk.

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
 * What a save adds to its parts for a result: its line in the copy, or its
 * output's bytes.
 * @typedef {(parts: any[], result: Result) => void} AddResult
 */

const encoder = new TextEncoder();

export class SaveMaker {
  /**
   * @param {Taken} taken
   * @param {AddResult} add
   */
  constructor(taken, add) {
    this.taken = taken;
    this.add = add;
    /** How many of the results taken are made so far. */
    this.made = 0;
    /** How many bytes are made so far. */
    this.bytes = 0;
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
    const start = this.bytes;
    /** @type {(string | Uint8Array)[]} */
    const parts = [];
    while (!this.done() && this.bytes - start < sliceBytes && !over()) {
      this.add(parts, this.taken.resultAt(this.made++));
      for (const part of parts) this.put(part);
      parts.length = 0;
    }
    if (this.done() && this.filled > 0) this.flush();
    return this.ready.splice(0);
  }

  /**
   * Copies a part into the chunk, handing the chunk on first if the part
   * does not fit in what is left of it.
   * @param {string | Uint8Array} part
   */
  put(part) {
    let written;
    if (typeof part === 'string') {
      // The copy's text is ASCII, a byte a character; encodeInto says when
      // it is not, or when the part did not fit.
      const into = this.chunk.subarray(this.filled);
      const {read, written: wrote} = encoder.encodeInto(part, into);
      if (read < part.length) {
        this.flush();
        this.putLarge(encoder.encode(part));
        return;
      }
      written = wrote;
    } else {
      if (part.length > chunkBytes - this.filled) {
        this.flush();
        this.putLarge(part);
        return;
      }
      this.chunk.set(part, this.filled);
      written = part.length;
    }
    this.filled += written;
    this.bytes += written;
  }

  /**
   * A part put into an empty chunk, or handed on as a chunk of its own if
   * it is larger than one.
   * @param {Uint8Array} bytes
   */
  putLarge(bytes) {
    if (bytes.length > chunkBytes) {
      this.ready.push(
          new Blob([/** @type {Uint8Array<ArrayBuffer>} */ (bytes)]));
      this.bytes += bytes.length;
      return;
    }
    this.put(bytes);
  }

  // The Blob copies the chunk's bytes, so the chunk is filled anew.
  flush() {
    if (this.filled === 0) return;
    this.ready.push(new Blob([this.chunk.subarray(0, this.filled)]));
    this.filled = 0;
  }
}
