// The height an item is reckoned to take before it is laid out, from its
// texts and what the page's style makes of each kind of row at the list's
// width: close enough that the scroll bar tells the whole list, until the
// item is measured.

import {shownPiece} from '../shared/copy_format.js';

import {outputRowsOf, rowsOf} from './item_texts.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').Decoded} Decoded */
/** @typedef {import('./item_texts.js').Texts} Texts */
/**
 * What the page's style makes of an item, measured once for each width of
 * the list: in pixels, what an item takes beside its rows (its padding,
 * its borders and the room after it) and that room alone, the heights of
 * its rows, and how many characters of each kind of text fill a row.
 * @typedef {{frame: number, gap: number, where: number, headRow: number,
 *     headColumns: number, bodyRow: number, bodyColumns: number,
 *     outputRow: number, outputColumns: number, noteRow: number,
 *     noteColumns: number}} Metrics
 */

export class Estimates {
  /** @param {() => Metrics} metrics those at the list's width */
  constructor(metrics) {
    this.metrics = metrics;
    /**
     * The rows of each decoded output so far, at the width measured.
     * @type {WeakMap<Decoded, {pieces: number, rows: number}>}
     */
    this.rowsCounted = new WeakMap();
  }

  // A new width wraps every output anew.
  widthChanged() {
    this.rowsCounted = new WeakMap();
  }

  /**
   * The height of an item with these texts, with the room after it.
   * @param {Texts} texts
   * @param {Result | undefined} result
   */
  height(texts, result) {
    const metrics = this.metrics();
    let height = metrics.frame;
    if (texts.where !== null) height += metrics.where;
    height += rowsOf(texts.head, metrics.headColumns) * metrics.headRow;
    if (texts.kind === 'running') return height + metrics.bodyRow;
    if (texts.kind === 'decoded') {
      const rows = this.outputRows(/** @type {Decoded} */ (result));
      return height + metrics.bodyRow + Math.max(1, rows) * metrics.outputRow;
    }
    height += metrics.bodyRow *
        rowsOf(texts.mark + texts.lead + texts.reason, metrics.bodyColumns);
    if (texts.note !== null) {
      height += metrics.noteRow * rowsOf(texts.note, metrics.noteColumns);
    }
    return height;
  }

  /**
   * The rows of a decoded result's output at the list's width, counted
   * once for each piece: a result whose pieces still come is reckoned again
   * as each comes.
   * @param {Decoded} result
   */
  outputRows(result) {
    const {outputColumns} = this.metrics();
    const {pieces} = result;
    // A file's results are made afresh each time they are read, and most
    // come whole: only one that grows, or was counted while it did, is
    // worth keeping the count of.
    let counted = this.rowsCounted.get(result);
    const kept = counted !== undefined || result.rest === true;
    counted ??= {pieces: 0, rows: 0};
    for (; counted.pieces < pieces.length; ++counted.pieces) {
      counted.rows +=
          outputRowsOf(shownPiece(pieces[counted.pieces]), outputColumns);
    }
    if (kept) this.rowsCounted.set(result, counted);
    return counted.rows;
  }
}
