// The work's entries as the list last took them in: each entry's key and
// result, and how many are of each kind, kept as they change so that
// telling the outcome does not walk every line.  The work changes at any
// time; the list takes its changes in by slices, from the first entry that
// may differ.

import {stillGrows} from '../shared/messages.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {'running' | 'decoded' | 'unanswered'} Kind */
/** @type {Kind[]} by the code kept for each entry */
const kinds = ['running', 'decoded', 'unanswered'];

/** @param {Result | undefined} result */
function kindCode(result) {
  if (result === undefined) return 0;
  return result.status === 0 ? 1 : 2;
}

export class ListEntries {
  /** @param {import('./work.js').Work} work */
  constructor(work) {
    this.work = work;
    /** @type {(string | FileRun)[]} */
    this.keys = [];
    /** @type {(Result | undefined)[]} */
    this.results = [];
    this.kindCodes = new Uint8Array(16);
    // Entries from this one on may differ from what was taken in.
    this.showFrom = 0;
    // The entry whose result's pieces still come, or -1.
    this.growing = -1;
    /** @type {Record<Kind, number>} */
    this.countsShown = {running: 0, decoded: 0, unanswered: 0};
  }

  /** How many entries are taken in. */
  get length() {
    return this.keys.length;
  }

  /**
   * Marks the entries from index on as changed.
   * @param {number} index
   */
  changedFrom(index) {
    this.showFrom = Math.min(this.showFrom, index);
  }

  /** Whether every entry is taken in as it is, with all of its output. */
  upToDate() {
    return this.showFrom >= this.work.count() && this.growing < 0;
  }

  /**
   * Takes in the entries from showFrom on until the time is up, telling
   * `taken` of each entry new or changed: true if some are left.
   * @param {() => boolean} due
   * @param {(index: number) => void} taken
   */
  takeIn(due, taken) {
    const {work} = this;
    const count = work.count();
    if (this.length > count) this.truncate(count);
    while (this.showFrom < count) {
      if (due()) return true;
      const index = this.showFrom;
      const {key, result} = work.entryAt(index);
      // An entry not run yet takes the place of one already there, but adds
      // none: the results of a paste of many lines come in as a list that
      // grows, not as many placeholders made and then made again.
      if (index >= this.length && result === undefined) break;
      if (index >= this.length) {
        this.grow(index + 1);
      } else if (this.keys[index] === key && this.results[index] === result) {
        ++this.showFrom;
        continue;
      } else {
        --this.countsShown[kinds[this.kindCodes[index]]];
      }
      this.keys[index] = key;
      this.results[index] = result;
      this.kindCodes[index] = kindCode(result);
      ++this.countsShown[kinds[this.kindCodes[index]]];
      // An entry whose result still grows may have been given another.
      if (result !== undefined && stillGrows(result)) {
        this.growing = index;
      } else if (this.growing === index) {
        this.growing = -1;
      }
      taken(index);
      ++this.showFrom;
    }
    return false;
  }

  /** @param {number} length */
  grow(length) {
    if (length > this.kindCodes.length) {
      const codes = new Uint8Array(length * 2);
      codes.set(this.kindCodes);
      this.kindCodes = codes;
    }
  }

  /** @param {number} length */
  truncate(length) {
    for (let i = length; i < this.length; ++i) {
      --this.countsShown[kinds[this.kindCodes[i]]];
    }
    this.keys.length = length;
    this.results.length = length;
    if (this.growing >= length) this.growing = -1;
  }
}
