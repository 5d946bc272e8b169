// The work's entries as the list last took them in: each entry's key and
// result, and how many are of each kind, kept as they change so that
// telling the outcome does not walk every line.  The work changes at any
// time; the list takes its changes in by slices, from the first entry that
// may differ.  A file's runs are read from the work's columns, which only
// grow, rather than held here: the lines' entries, which the box bounds,
// are.

import {stillGrows} from '../shared/messages.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {import('./run_columns.js').RunColumns} RunColumns */
/** @typedef {import('./work.js').Entry} Entry */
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
    /** @type {RunColumns | null} the file's runs read, if they are */
    this.runs = null;
    /**
     * The file's runs whose entries before showFrom are all taken in, or
     * null: the entries of a file read since may still be another's.
     * @type {RunColumns | null}
     */
    this.takenFrom = null;
    this.count = 0;
    /** @type {(string | FileRun)[]} the lines' entries taken in */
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
    return this.count;
  }

  /**
   * The entry at index as taken in.
   * @param {number} index
   * @returns {Entry}
   */
  entryAt(index) {
    if (this.runs) return this.runs.entryAt(index);
    return {key: this.keys[index], result: this.results[index]};
  }

  /**
   * Reads the entries from the runs of the file shown from now on, or, for
   * null, from the lines; those taken in before stay until taken in anew,
   * as entries from index on are.  The work's entries cannot be fewer than
   * those taken in, which are cut first.
   * @param {RunColumns | null} runs
   */
  readFrom(runs) {
    const before = this.runs;
    if (runs === before) return;
    this.runs = runs;
    this.keys.length = 0;
    this.results.length = 0;
    // The lines' entries stand in for those of the file until taken in:
    // as many as the box holds lines at most.
    if (before !== null && runs === null) {
      for (let i = 0; i < this.count; ++i) {
        const {key, result} = before.entryAt(i);
        this.keys.push(key);
        this.results.push(result);
      }
    }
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
    const runs = work.file?.runs ?? null;
    this.readFrom(runs);
    while (this.showFrom < count) {
      if (due()) return true;
      const index = this.showFrom;
      // A file's runs taken in do not change, but for the last one's
      // output, which may still grow.
      if (runs && runs === this.takenFrom && index < this.length &&
          index !== this.growing) {
        ++this.showFrom;
        continue;
      }
      const {key, result} = work.entryAt(index);
      // An entry not run yet takes the place of one already there, but adds
      // none: the results of a paste of many lines come in as a list that
      // grows, not as many placeholders made and then made again.
      if (index >= this.length && result === undefined) break;
      if (index >= this.length) {
        this.grow(index + 1);
        this.count = index + 1;
      } else if (
          !runs && this.keys[index] === key && this.results[index] === result) {
        ++this.showFrom;
        continue;
      } else {
        --this.countsShown[kinds[this.kindCodes[index]]];
      }
      if (!runs) {
        this.keys[index] = key;
        this.results[index] = result;
      }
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
    this.takenFrom = runs;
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
    this.count = length;
    this.keys.length = Math.min(this.keys.length, length);
    this.results.length = Math.min(this.results.length, length);
    if (this.growing >= length) this.growing = -1;
  }
}
