// The matches of a search, found by slices over the entries in order, and
// the one the search is at.  Entries come in while it runs, and change from
// some index on: what was found before that index stays.  A match is kept
// as its entry's index alone, four bytes, so that millions of them cost
// little.

import {matches} from './find_rule.js';

/** @typedef {import('./find_rule.js').Query} Query */
/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/**
 * An entry whose result is in, with all of its output.
 * @typedef {{key: string | FileRun, result: Result}} Ready
 */

// The time is asked after this much work, counted as each piece of an
// entry's output (which a search by text reads whole, up to
// pieceCharacters each), and an entry of no more than one as one: most
// short entries take far less than it costs to ask, and a slice goes on
// past at most one long output.
const workBetweenChecks = 64;

export class Found {
  constructor() {
    /** @type {Query | null} */
    this.query = null;
    this.indices = new Uint32Array(64);
    this.length = 0;
    // The entries before this one have been searched.
    this.searched = 0;
    // The match the search is at, by its place among the matches, or -1.
    this.current = -1;
  }

  /**
   * Begins a new search; null searches for nothing.
   * @param {Query | null} query
   */
  restart(query) {
    this.query = query;
    this.length = 0;
    this.searched = 0;
    this.current = -1;
  }

  /**
   * The entries from index on may differ from those searched.
   * @param {number} index
   */
  changedFrom(index) {
    if (this.searched <= index) return;
    this.searched = index;
    this.length = this.firstFrom(index);
    if (this.current >= this.length) this.current = -1;
  }

  /**
   * Searches on through the entries, to the first one not ready, until the
   * time is up: true if it stopped for the time.
   * @param {(index: number) => Ready | null} readyAt
   * @param {() => boolean} due
   */
  search(readyAt, due) {
    const {query} = this;
    if (query === null) return false;
    for (let work = 0;;) {
      if (work >= workBetweenChecks) {
        if (due()) return true;
        work = 0;
      }
      const index = this.searched;
      const ready = readyAt(index);
      if (ready === null) return false;
      if (matches(query, index, ready.key, ready.result)) this.add(index);
      ++this.searched;
      const {result} = ready;
      work += 'pieces' in result ? Math.max(1, result.pieces.length) : 1;
    }
  }

  /** @param {number} index */
  add(index) {
    if (this.length === this.indices.length) {
      const more = new Uint32Array(this.length * 2);
      more.set(this.indices);
      this.indices = more;
    }
    this.indices[this.length++] = index;
  }

  /**
   * The place among the matches of the first at or after the entry.
   * @param {number} index
   */
  firstFrom(index) {
    let low = 0;
    let high = this.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (this.indices[middle] < index) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  /**
   * Moves to the next match, or with `back` the one before, from the entry
   * at index: from the match the search is at, if it is that entry, else
   * from the entry itself, which a next match may be.  Past either end it
   * goes on from the other.  The entry found and whether it went round, or
   * null if there is no match; or undefined if the answer lies in entries
   * not yet searched, unless `searchedAll` says every entry in so far has
   * been: a match past the end of what was searched, or between it and the
   * entry, would come before any that the search would go round to.
   * @param {number} index
   * @param {boolean} back
   * @param {boolean} searchedAll
   */
  step(index, back, searchedAll) {
    const {length} = this;
    const onCurrent = this.current >= 0 && this.indices[this.current] === index;
    let to;
    if (back) {
      to = (onCurrent ? this.current : this.firstFrom(index)) - 1;
    } else {
      to = onCurrent ? this.current + 1 : this.firstFrom(index);
    }
    const wrapped = to < 0 || to >= length;
    const unsearchedBefore = back && !onCurrent && this.searched < index;
    if ((wrapped || unsearchedBefore) && !searchedAll) return undefined;
    if (length === 0) return null;
    if (wrapped) to = back ? length - 1 : 0;
    this.current = to;
    return {index: this.indices[to], wrapped};
  }
}
