// The list of results shown, one item for each entry of the work: its
// line's head, its outcome, and a decoded result's pieces.  Showing goes in
// slices of a few milliseconds, one a frame, a long result a piece at a
// time, so that a paste of many lines or of one huge result leaves the page
// free to answer.

import {outcomeName, shownPiece, statusText} from '../shared/copy_format.js';

import {counted} from './words.js';

// Results are shown in slices of at most this long, one a frame, between
// which the browser answers the user.  Where the browser's own work makes
// each frame long (a text box of megabytes, which it goes over after every
// change to the page while the box has the focus), longer slices would make
// fewer frames, but each of them longer still.
const sliceMilliseconds = 8;
// Each result is headed by its line, cut to this many characters.
export const lineHeadLength = 120;
// A piece of a result is given room for this many characters a row until
// it is shown, when it takes the height it needs.
const estimatedRowCharacters = 80;
// Results go in blocks of this many, each laid out only when in view.
export const blockItems = 256;

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {'running' | 'decoded' | 'unanswered'} Kind */
/**
 * An item shown: its element, what it shows, for a decoded result where its
 * pieces go and how many of them are shown so far.
 * @typedef {{element: HTMLElement, key?: string | FileRun,
 *     result: Result | undefined, piecesShown?: number,
 *     output?: HTMLElement}} Item
 */

/** @param {Result | undefined} result @returns {Kind} */
function kindOf(result) {
  if (result === undefined) return 'running';
  return result.status === 0 ? 'decoded' : 'unanswered';
}

/**
 * The heading of an entry: the line as typed, or as a file's bytes escaped,
 * cut short if long; null for an empty line.
 * @param {string | FileRun} key
 */
function headOf(key) {
  if (typeof key === 'string') {
    if (key === '') return null;
    if (key.length <= lineHeadLength) return key;
    return `${key.slice(0, lineHeadLength)}… (${
        counted(key.length, 'character')})`;
  }
  if (key.size === 0) return null;
  if (key.headBytes === key.size) return key.head;
  return `${key.head}… (${counted(key.size, 'byte')})`;
}

export class ResultList {
  /**
   * @param {HTMLElement} element the list
   * @param {import('./work.js').Work} work
   * @param {() => void} shown called after each slice
   */
  constructor(element, work, shown) {
    this.element = element;
    this.work = work;
    this.shown = shown;
    /** @type {Item[]} one for each entry so far */
    this.items = [];
    /** @type {HTMLElement[]} blockItems items each but the last */
    this.blocks = [];
    // Entries from this one on may differ from their items.
    this.showFrom = 0;
    this.showScheduled = false;
    // How many of the items are of each kind, kept as items change, so that
    // telling the outcome does not walk every line.
    /** @type {Record<Kind, number>} */
    this.counts = {running: 0, decoded: 0, unanswered: 0};
    element.style.setProperty('--block-items', String(blockItems));
  }

  /**
   * Marks the entries from index on as changed.
   * @param {number} index
   */
  changedFrom(index) {
    this.showFrom = Math.min(this.showFrom, index);
  }

  /** Whether every entry is shown as it is. */
  upToDate() {
    return this.showFrom >= this.work.count();
  }

  // The next slice goes just before a frame, so that each frame lays out
  // what one slice added and no more; a page out of sight has no frames,
  // and goes on with tasks.
  scheduleShow() {
    if (this.showScheduled) return;
    this.showScheduled = true;
    const next = () => {
      this.showScheduled = false;
      this.show();
    };
    if (document.hidden) {
      setTimeout(next, 0);
    } else {
      requestAnimationFrame(next);
    }
  }

  // Brings the items up to date, for a slice of time at most; what is left
  // goes on in a later task.
  show() {
    const start = performance.now();
    const due = () => performance.now() - start > sliceMilliseconds;
    const {work, items} = this;
    const count = work.count();
    while (this.showFrom < count) {
      if (due()) {
        this.scheduleShow();
        break;
      }
      const {key, result} = work.entryAt(this.showFrom);
      // A line not run yet takes the place of an item already there, but
      // adds none: the results of a paste of many lines come in as a list
      // that grows, not as many placeholders made and then made again.
      if (this.showFrom >= items.length && result === undefined) break;
      if (!this.showItem(this.showFrom, key, result, due)) {
        this.scheduleShow();
        break;
      }
      ++this.showFrom;
    }
    if (items.length > count) {
      for (let i = count; i < items.length; ++i) {
        --this.counts[kindOf(items[i].result)];
      }
      const range = document.createRange();
      range.setStartBefore(items[count].element);
      range.setEndAfter(/** @type {Node} */ (this.element.lastChild));
      range.deleteContents();
      items.length = count;
      for (const block of this.blocks.splice(Math.ceil(count / blockItems))) {
        block.remove();
      }
    }
    this.shown();
  }

  /**
   * A new item at the end of the list, in a new block if the last is full.
   * A block is for layout alone: to a screen reader every item is in the
   * one list of results.  It is a plain div, not a list with its role taken
   * away: WebKit, which tells an ARIA list without items of its own as a
   * group, counts no items in an ol or ul that comes in later, whatever its
   * role, and so tells the results as a group.  Each item carries its
   * number, which the style shows: a block laid out only when in view
   * contains its counters, so a list's own numbering would start again in
   * each block.
   * @param {HTMLElement} element
   */
  appendItem(element) {
    if (this.items.length % blockItems === 0) {
      const block = document.createElement('div');
      block.className = 'block';
      this.blocks.push(block);
      this.element.append(block);
    }
    element.setAttribute('role', 'listitem');
    element.dataset.number = String(this.items.length + 1);
    this.blocks[this.blocks.length - 1].append(element);
  }

  /**
   * Shows the entry's result in its item, as far as the time allows; false
   * if pieces of it are still to show.
   * @param {number} index
   * @param {string | FileRun} key
   * @param {Result | undefined} result
   * @param {() => boolean} due
   */
  showItem(index, key, result, due) {
    let item = this.items[index];
    if (!item) {
      item = {element: document.createElement('li'), result: undefined};
      this.appendItem(item.element);
      this.items.push(item);
      ++this.counts.running;
    } else if (item.key === key && item.result === result) {
      return this.showPieces(item, due);
    }
    --this.counts[kindOf(item.result)];
    ++this.counts[kindOf(result)];
    item.key = key;
    item.result = result;
    item.piecesShown = 0;
    this.fill(item, key, result);
    return this.showPieces(item, due);
  }

  /**
   * @param {Item} item
   * @param {string | FileRun} key
   * @param {Result | undefined} result
   */
  fill(item, key, result) {
    const {element} = item;
    const head = document.createElement('div');
    head.className = 'line';
    const text = headOf(key);
    head.textContent = text ?? '(empty line)';
    if (text === null) head.classList.add('empty');
    const body = document.createElement('p');
    const mark = document.createElement('strong');
    mark.className = 'outcome';
    if (result === undefined) {
      element.dataset.status = 'running';
      body.className = 'running';
      body.textContent = 'running…';
      element.replaceChildren(head, body);
      return;
    }
    element.dataset.status = String(result.status);
    const outcome = outcomeName(result);
    mark.textContent = outcome[0].toUpperCase() + outcome.slice(1);
    if (result.status === 0) {
      body.className = 'decoded';
      body.append(mark, ':');
      item.output = document.createElement('div');
      item.output.className = 'output';
      element.replaceChildren(head, body, item.output);
      return;
    }
    body.className = 'message';
    const reason = document.createElement('span');
    reason.className = 'reason';
    reason.textContent = /** @type {{message: string}} */ (result).message;
    body.append(mark, ` (${statusText(result)}): `, reason);
    element.replaceChildren(head, body);
    const {file} = this.work;
    if (typeof key !== 'string' && key.skippedTo !== null && file) {
      const skipped = document.createElement('p');
      skipped.className = 'skipped';
      skipped.textContent = key.skippedTo === file.size ?
          'The program gave back none of the file, and this line runs to ' +
              'its end: nothing is left to run.' :
          'The program gave back none of the file: the next run starts ' +
              `past this line's end, ${
                  counted(key.skippedTo, 'byte')} into the file.`;
      element.append(skipped);
    }
  }

  /**
   * Adds the pieces of a decoded result not shown yet, until the time is
   * up; false while pieces are still to show or to come.  Each is a block
   * of its own that the browser lays out only when it comes into view, so
   * that a result of millions of rows costs a frame no more than the rows
   * in sight.
   * @param {Item} item
   * @param {() => boolean} due
   */
  showPieces(item, due) {
    const {result} = item;
    if (result === undefined || result.status !== 0) return true;
    const decoded =
        /** @type {import('../shared/messages.js').Decoded} */ (result);
    const {pieces} = decoded;
    const output = /** @type {HTMLElement} */ (item.output);
    let shown = /** @type {number} */ (item.piecesShown);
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
      let rows = 0;
      for (const row of text.split('\n')) {
        rows += Math.max(1, Math.ceil(row.length / estimatedRowCharacters));
      }
      piece.style.containIntrinsicBlockSize = `auto ${rows * 1.5}em`;
      output.append(piece);
    }
    item.piecesShown = shown;
    return shown === pieces.length && !decoded.rest;
  }
}
