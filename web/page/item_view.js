// An item's elements in the list, made from its texts, and a decoded
// result's output added in pieces.

import {shownPiece} from '../shared/copy_format.js';

import {outputRowsOf} from './item_texts.js';
import {formatted} from './words.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').Decoded} Decoded */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {import('./item_texts.js').Texts} Texts */
/**
 * An item in the page: the entry's index, its element, what it shows, for
 * a decoded result where its pieces go and how many of them are shown, and
 * whether it changed since it was last measured.
 * @typedef {{index: number, element: HTMLElement, key: string | FileRun,
 *     result: Result | undefined, piecesShown: number,
 *     output: HTMLElement | null, fresh: boolean}} Item
 */

/**
 * A new item for the entry at index, not yet filled nor in the page.
 * @param {number} index
 * @param {string | FileRun} key
 * @param {Result | undefined} result
 * @returns {Item}
 */
export function newItem(index, key, result) {
  const element = document.createElement('li');
  element.setAttribute('role', 'listitem');
  element.setAttribute('aria-posinset', String(index + 1));
  element.dataset.number = formatted(index + 1);
  return {
    index,
    element,
    key,
    result,
    piecesShown: 0,
    output: null,
    fresh: true,
  };
}

/**
 * Makes the item show an entry's texts anew, its output still to add.
 * @param {Item} item
 * @param {string | FileRun} key
 * @param {Result | undefined} result
 * @param {Texts} texts
 */
export function fillItem(item, key, result, texts) {
  const {element} = item;
  item.key = key;
  item.result = result;
  item.piecesShown = 0;
  item.output = null;
  item.fresh = true;
  /** @type {HTMLElement[]} */
  const parts = [];
  /** @param {string} tag @param {string} name @param {string} text */
  const part = (tag, name, text) => {
    const made = document.createElement(tag);
    made.className = name;
    made.textContent = text;
    parts.push(made);
    return made;
  };
  if (texts.where !== null) part('div', 'where', texts.where);
  const head = part('div', 'line', texts.head);
  if (texts.empty) head.classList.add('empty');
  element.dataset.status =
      result === undefined ? 'running' : String(result.status);
  const body = part('p', texts.kind, '');
  if (texts.kind === 'running') {
    body.textContent = texts.lead;
    element.replaceChildren(...parts);
    return;
  }
  const mark = document.createElement('strong');
  mark.className = 'outcome';
  mark.textContent = texts.mark;
  body.append(mark, texts.lead);
  if (texts.kind === 'decoded') {
    item.output = part('div', 'output', '');
    element.replaceChildren(...parts);
    return;
  }
  const reason = document.createElement('span');
  reason.className = 'reason';
  reason.textContent = texts.reason;
  body.append(reason);
  if (texts.note !== null) part('p', 'skipped', texts.note);
  element.replaceChildren(...parts);
}

/**
 * Adds the pieces of a decoded result not shown yet, until the time is
 * up; false while pieces are still to show or to come.  Each is a block
 * of its own that the browser lays out only when it comes into view, so
 * that a result of millions of rows costs a frame no more than the rows
 * in sight: until then it takes the rows reckoned for it.
 * @param {Item} item
 * @param {() => boolean} due
 * @param {() => {outputRow: number, outputColumns: number}} metrics those
 *     at the list's width
 */
export function showPieces(item, due, metrics) {
  const {result, output} = item;
  if (result === undefined || result.status !== 0 || output === null) {
    return true;
  }
  const decoded = /** @type {Decoded} */ (result);
  const {pieces} = decoded;
  const {outputRow, outputColumns} = metrics();
  let shown = item.piecesShown;
  while (shown < pieces.length) {
    if (shown > 0 && due()) break;
    let text = shownPiece(pieces[shown]);
    ++shown;
    if (shown === pieces.length && !decoded.rest && decoded.ended) {
      text += '\n';
    }
    const piece = document.createElement('div');
    piece.className = 'piece';
    piece.textContent = text;
    piece.style.containIntrinsicBlockSize =
        `auto ${outputRowsOf(text, outputColumns) * outputRow}px`;
    output.append(piece);
    item.fresh = true;
  }
  item.piecesShown = shown;
  return shown === pieces.length && !decoded.rest;
}
