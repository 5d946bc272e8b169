// The list of results shown, one item for each entry of the work: its
// line's head, its outcome, and a decoded result's output.  Every entry is
// kept, but only the items near the viewport are in the page: a file of a
// million runs costs a frame what the few dozen items in view cost.  The
// list's height is the sum of its items' heights, each measured once the
// item has been laid out and reckoned from its text before, so that the
// scroll bar tells the whole list at every moment.

import {outcomeName, shownPiece, statusText} from '../shared/copy_format.js';

import {Heights} from './heights.js';
import {counted, formatted} from './words.js';

// Entries are taken in, and pieces of output added, in slices of at most
// this long, one a frame, between which the browser answers the user.
const sliceMilliseconds = 8;
// Each result is headed by its line, cut to this many characters.
export const lineHeadLength = 120;
// Items are kept in the page this far beyond each edge of the viewport, in
// viewport heights, so that a scroll of a screen shows items already laid
// out.
const overscanViewports = 1;
// At most this many items are in the page at once, whatever the heights
// reckoned: in a page not laid out, every height may be 0.
const mostItems = 400;
// Items are measured and the list placed again at most this many times a
// frame, as new items come into the page.
const placings = 4;
// What a reason or a note is reckoned to take a row, in the widths of its
// font's average character, before it is laid out.
const proseSample = 'No answer (exit status 1): no clue word at any shift';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').Decoded} Decoded */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {'running' | 'decoded' | 'unanswered'} Kind */
/** @type {Kind[]} by the code kept for each entry */
const kinds = ['running', 'decoded', 'unanswered'];
/**
 * An item in the page: the entry's index, its element, what it shows, for
 * a decoded result where its pieces go and how many of them are shown, and
 * whether it changed since it was last measured.
 * @typedef {{index: number, element: HTMLElement, key: string | FileRun,
 *     result: Result | undefined, piecesShown: number,
 *     output: HTMLElement | null, fresh: boolean}} Item
 */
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

/** @param {Result | undefined} result */
function kindCode(result) {
  if (result === undefined) return 0;
  return result.status === 0 ? 1 : 2;
}

/**
 * The rows that a text takes, each line of it at least one.
 * @param {string} text
 * @param {number} columns
 */
function rowsOf(text, columns) {
  let rows = 0;
  let from = 0;
  for (;;) {
    const end = text.indexOf('\n', from);
    const length = (end < 0 ? text.length : end) - from;
    rows += Math.max(1, Math.ceil(length / columns));
    if (end < 0) return rows;
    from = end + 1;
  }
}

/**
 * The heading of an entry: the line as typed, or as a file's bytes escaped,
 * cut short if long.
 * @param {string | FileRun} key
 * @param {number | undefined} fileSize
 */
function headOf(key, fileSize) {
  if (typeof key === 'string') {
    if (key === '') return {text: '(empty line)', empty: true};
    if (key.length <= lineHeadLength) return {text: key, empty: false};
    return {
      text: `${key.slice(0, lineHeadLength)}… (${
          counted(key.length, 'character')})`,
      empty: false
    };
  }
  if (key.size === 0) {
    return {
      text: fileSize === 0 ? '(empty file)' : '(empty line)',
      empty: true
    };
  }
  if (key.headBytes === key.size) return {text: key.head, empty: false};
  return {text: `${key.head}… (${counted(key.size, 'byte')})`, empty: false};
}

/**
 * Where in the file a run began.
 * @param {FileRun} run
 */
function whereOf(run) {
  return `Line ${formatted(run.line)}, from byte ${formatted(run.from)}`;
}

/**
 * What a result without an answer says, after its mark.
 * @param {Result} result
 */
function reasonLead(result) {
  return ` (${statusText(result)}): `;
}

/**
 * The note under a run that gave back none of the file, or null.
 * @param {string | FileRun} key
 * @param {number | undefined} fileSize
 */
function skippedNote(key, fileSize) {
  if (typeof key === 'string' || key.skippedTo === null ||
      fileSize === undefined) {
    return null;
  }
  return key.skippedTo === fileSize ?
      'The program gave back none of the file, and this line runs to its ' +
          'end: nothing is left to run.' :
      'The program gave back none of the file: the next run starts past ' +
          `this line's end, ${counted(key.skippedTo, 'byte')} into the file.`;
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
    // What was taken in of each entry so far, by index: its key and result
    // as last shown, and the code of its kind.
    /** @type {(string | FileRun)[]} */
    this.keys = [];
    /** @type {(Result | undefined)[]} */
    this.results = [];
    this.kindCodes = new Uint8Array(16);
    this.heights = new Heights();
    // Entries from this one on may differ from what was taken in.
    this.showFrom = 0;
    // The entry whose result's pieces still come, or -1.
    this.growing = -1;
    this.showScheduled = false;
    // Whether an item in the page has pieces of its output still to show.
    this.piecesLeft = false;
    // How many of the entries taken in are of each kind, kept as they
    // change, so that telling the outcome does not walk every line.
    /** @type {Record<Kind, number>} */
    this.counts = {running: 0, decoded: 0, unanswered: 0};
    /** @type {Map<number, Item>} the items in the page, by index */
    this.items = new Map();
    /** @type {WeakMap<Element, Item>} */
    this.itemOf = new WeakMap();
    // The item that the keyboard reaches the list at.
    this.current = 0;
    /** @type {Metrics | null} */
    this.metrics = null;
    /**
     * The rows of each decoded output so far, at the width measured.
     * @type {WeakMap<Decoded, {pieces: number, rows: number}>}
     */
    this.rowsCounted = new WeakMap();
    this.width = 0;
    // Entries from this one on have heights reckoned at an earlier width.
    this.reckonFrom = 0;
    this.resized = new ResizeObserver((entries) => this.measured(entries));
    new ResizeObserver(() => {
      if (element.clientWidth !== this.width) this.widthChanged();
    }).observe(element);
    const later = () => this.scheduleShow();
    addEventListener('scroll', later, {passive: true});
    addEventListener('resize', later);
    element.addEventListener('keydown', (event) => this.keyDown(event));
    // An item focused by a click is where the keyboard goes on from.
    element.addEventListener('focusin', (event) => {
      const item = this.itemOf.get(/** @type {Element} */ (event.target));
      if (item) this.current = item.index;
    });
  }

  /** How many entries the list holds. */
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

  /**
   * Whether every entry is taken in as it is, and the items in the page
   * show all of their output.
   */
  upToDate() {
    return this.showFrom >= this.work.count() && this.growing < 0 &&
        !this.piecesLeft;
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

  // Takes in the entries that changed, for a slice of time at most, and
  // brings the items in view up to date; what is left goes on in a later
  // slice.
  show() {
    const start = performance.now();
    const due = () => performance.now() - start > sliceMilliseconds;
    const more = this.takeIn(due) || this.growing >= 0 || this.reckon(due);
    this.piecesLeft = this.render(due);
    if (more || this.piecesLeft) this.scheduleShow();
    this.shown();
  }

  /**
   * Takes in the entries from showFrom on until the time is up: true if
   * some are left.
   * @param {() => boolean} due
   */
  takeIn(due) {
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
        --this.counts[kinds[this.kindCodes[index]]];
      }
      this.keys[index] = key;
      this.results[index] = result;
      this.kindCodes[index] = kindCode(result);
      ++this.counts[kinds[this.kindCodes[index]]];
      this.heights.set(index, this.estimate(key, result));
      // An entry whose result still grows may have been given another.
      if (result !== undefined && 'rest' in result && result.rest) {
        this.growing = index;
      } else if (this.growing === index) {
        this.growing = -1;
      }
      const item = this.items.get(index);
      if (item) this.fill(item, key, result);
      ++this.showFrom;
    }
    this.followGrowing();
    return false;
  }

  // A result whose pieces still come grows: out of the page, its height is
  // reckoned again as they come.
  followGrowing() {
    const index = this.growing;
    if (index < 0) return;
    const result = /** @type {Decoded} */ (this.results[index]);
    if (!this.items.has(index)) {
      this.heights.set(index, this.estimate(this.keys[index], result));
    }
    if (!result.rest) this.growing = -1;
  }

  /** @param {number} length */
  grow(length) {
    if (length > this.kindCodes.length) {
      const codes = new Uint8Array(length * 2);
      codes.set(this.kindCodes);
      this.kindCodes = codes;
    }
    this.heights.resize(length);
  }

  /** @param {number} length */
  truncate(length) {
    for (let i = length; i < this.length; ++i) {
      --this.counts[kinds[this.kindCodes[i]]];
    }
    this.keys.length = length;
    this.results.length = length;
    this.heights.resize(length);
    if (this.growing >= length) this.growing = -1;
    for (const [index, item] of this.items) {
      if (index >= length) this.remove(item);
    }
    this.current = Math.min(this.current, Math.max(0, length - 1));
  }

  /**
   * Puts in the page the items near the viewport and the one the keyboard
   * reaches, takes out the others, measures those new or changed, and
   * places each; adds pieces of output until the time is up: true if some
   * are left to add.  Items are measured here as they come, not only as
   * the ResizeObserver tells, which it does only in a page that draws
   * frames: a page out of sight must lay them out as truly.  Their heights
   * decide which items are near the viewport, so that is asked again while
   * new ones come, a few times at most.
   * @param {() => boolean} due
   */
  render(due) {
    const {element, heights} = this;
    let wanted = this.place();
    let piecesLeft = false;
    for (let pass = 1;; ++pass) {
      for (const index of wanted) {
        const item = /** @type {Item} */ (this.items.get(index));
        if (!this.showPieces(item, due)) piecesLeft = true;
      }
      const fresh =
          wanted.map((index) => /** @type {Item} */ (this.items.get(index)))
              .filter((item) => item.fresh);
      if (fresh.length === 0 || pass === placings) break;
      this.setHeights(fresh.map((item) => {
        item.fresh = false;
        return [item, item.element.getBoundingClientRect().height];
      }));
      wanted = this.place();
    }
    for (const index of wanted) {
      const {style} = /** @type {Item} */ (this.items.get(index)).element;
      const at = `${heights.before(index)}px`;
      if (style.top !== at) style.top = at;
    }
    element.style.height = `${heights.total()}px`;
    return piecesLeft;
  }

  /**
   * Puts in the page the items near the viewport by the heights known, and
   * takes out the others: the indices of those in the page, in order.
   */
  place() {
    const {element, heights, length} = this;
    if (length === 0) return [];
    const top = -element.getBoundingClientRect().top;
    const overscan = innerHeight * overscanViewports;
    const first = heights.indexAt(Math.max(0, top - overscan));
    const last = Math.min(
        heights.indexAt(top + innerHeight + overscan), first + mostItems - 1);
    // Away from the list, the keyboard reaches it at the first item in view.
    if (!element.contains(document.activeElement)) {
      this.current = heights.indexAt(Math.max(0, top));
    }
    const {current} = this;
    for (const [index, item] of this.items) {
      // The item with the focus stays, wherever it is, so as not to drop
      // the focus: the keyboard moves it on before the item can go.
      if ((index < first || index > last) && index !== current &&
          !item.element.contains(document.activeElement)) {
        this.remove(item);
      }
    }
    /** @type {Element | null} the element that a new item goes before */
    let next = null;
    const wanted = current < first ? [current] : [];
    for (let index = first; index <= last; ++index) wanted.push(index);
    if (current > last) wanted.push(current);
    // In the page's order, so that the items read in the list's order.
    for (let i = wanted.length - 1; i >= 0; --i) {
      const index = wanted[i];
      /** @type {Item} */
      const item = this.items.get(index) ?? this.add(index, next);
      next = item.element;
      item.element.setAttribute('aria-setsize', String(length));
    }
    // The one Tab stop, which an item kept for its focus gives up too.
    for (const [index, item] of this.items) {
      item.element.tabIndex = index === current ? 0 : -1;
    }
    return wanted;
  }

  /**
   * A new item for the entry at index, before `next` in the list.
   * @param {number} index
   * @param {Element | null} next
   */
  add(index, next) {
    const element = document.createElement('li');
    element.setAttribute('role', 'listitem');
    element.setAttribute('aria-posinset', String(index + 1));
    element.dataset.number = String(index + 1);
    /** @type {Item} */
    const item = {
      index,
      element,
      key: this.keys[index],
      result: this.results[index],
      piecesShown: 0,
      output: null,
      fresh: true,
    };
    this.fill(item, item.key, item.result);
    this.items.set(index, item);
    this.itemOf.set(element, item);
    this.element.insertBefore(element, next);
    this.resized.observe(element);
    return item;
  }

  /** @param {Item} item */
  remove(item) {
    this.resized.unobserve(item.element);
    item.element.remove();
    this.items.delete(item.index);
  }

  /**
   * Takes the heights of items laid out, as the ResizeObserver tells them.
   * @param {ResizeObserverEntry[]} entries
   */
  measured(entries) {
    /** @type {[Item, number][]} */
    const sizes = [];
    for (const entry of entries) {
      const item = this.itemOf.get(entry.target);
      if (!item || this.items.get(item.index) !== item) continue;
      sizes.push([
        item,
        entry.borderBoxSize?.[0]?.blockSize ??
            entry.target.getBoundingClientRect().height,
      ]);
    }
    this.setHeights(sizes);
    this.showNow();
  }

  // Brings the items in view up to date at once, between the frames' slices:
  // the rest of their output follows in those.
  showNow() {
    this.piecesLeft = this.render(() => true);
    if (this.piecesLeft) this.scheduleShow();
    this.shown();
  }

  /**
   * Sets the heights of items laid out, with the room after each, keeping
   * what is in view where it was: an item above it that grows moves the
   * page down as far.
   * @param {[Item, number][]} sizes
   */
  setHeights(sizes) {
    const {element, heights} = this;
    const {gap} = this.measure();
    const top = -element.getBoundingClientRect().top;
    const anchor = heights.indexAt(Math.max(0, top));
    const anchorOffset = heights.before(anchor) - top;
    for (const [item, size] of sizes) heights.set(item.index, size + gap);
    if (top > 0) {
      const moved = heights.before(anchor) - anchorOffset - top;
      // The list must be as tall as it now is before the page can move.
      element.style.height = `${heights.total()}px`;
      if (moved !== 0) scrollBy(0, moved);
    }
  }

  // A new width wraps every text anew: each height is reckoned again.
  // The entries are reckoned again in the frames' slices, while a window
  // is dragged wider too: until then, an entry keeps its height at the
  // width before.
  widthChanged() {
    this.width = this.element.clientWidth;
    this.metrics = null;
    this.rowsCounted = new WeakMap();
    this.reckonFrom = 0;
    this.scheduleShow();
  }

  /**
   * Reckons again the heights of the entries out of the page after a new
   * width, until the time is up: true if some are left.
   * @param {() => boolean} due
   */
  reckon(due) {
    for (; this.reckonFrom < this.length; ++this.reckonFrom) {
      if (due()) return true;
      const index = this.reckonFrom;
      if (this.items.has(index)) continue;
      this.heights.set(
          index, this.estimate(this.keys[index], this.results[index]));
    }
    return false;
  }

  /**
   * The keys that move the keyboard's place in the list.
   * @param {KeyboardEvent} event
   */
  keyDown(event) {
    const item = this.itemOf.get(/** @type {Element} */ (event.target));
    if (!item || event.altKey || event.ctrlKey || event.metaKey) return;
    const inView = Math.max(
        1, Math.floor(innerHeight / Math.max(1, this.heights.at(item.index))));
    const moves = /** @type {Record<string, number>} */ ({
      ArrowDown: item.index + 1,
      ArrowUp: item.index - 1,
      PageDown: item.index + inView,
      PageUp: item.index - inView,
      Home: 0,
      End: this.length - 1,
    });
    if (!(event.key in moves)) return;
    event.preventDefault();
    this.moveTo(Math.max(0, Math.min(moves[event.key], this.length - 1)));
  }

  /**
   * Gives the keyboard's place to the item at index, scrolled into view.
   * @param {number} index
   */
  moveTo(index) {
    const {element, heights} = this;
    this.current = index;
    // The item's height, and those of the items about it, may be known only
    // once they are in the page: the second time, the page moves by what
    // the measuring changed.
    for (let pass = 0; pass < 2; ++pass) {
      const itemTop =
          element.getBoundingClientRect().top + heights.before(index);
      const itemBottom = itemTop + heights.at(index);
      // The page scrolls by whole pixels, and the list may start between two.
      if (itemTop < 0 || heights.at(index) > innerHeight) {
        scrollBy(0, Math.floor(itemTop));
      } else if (itemBottom > innerHeight) {
        scrollBy(0, Math.ceil(itemBottom - innerHeight));
      }
      this.showNow();
    }
    const item = /** @type {Item} */ (this.items.get(index));
    item.element.focus({preventScroll: true});
  }

  /**
   * @param {Item} item
   * @param {string | FileRun} key
   * @param {Result | undefined} result
   */
  fill(item, key, result) {
    const {element} = item;
    item.key = key;
    item.result = result;
    item.piecesShown = 0;
    item.output = null;
    item.fresh = true;
    const fileSize = this.work.file?.size;
    const parts = [];
    if (typeof key !== 'string') {
      const where = document.createElement('div');
      where.className = 'where';
      where.textContent = whereOf(key);
      parts.push(where);
    }
    const head = document.createElement('div');
    head.className = 'line';
    const {text, empty} = headOf(key, fileSize);
    head.textContent = text;
    if (empty) head.classList.add('empty');
    parts.push(head);
    const body = document.createElement('p');
    parts.push(body);
    element.dataset.status =
        result === undefined ? 'running' : String(result.status);
    if (result === undefined) {
      body.className = 'running';
      body.textContent = 'running…';
      element.replaceChildren(...parts);
      return;
    }
    const mark = document.createElement('strong');
    mark.className = 'outcome';
    const outcome = outcomeName(result);
    mark.textContent = outcome[0].toUpperCase() + outcome.slice(1);
    if (result.status === 0) {
      body.className = 'decoded';
      body.append(mark, ':');
      item.output = document.createElement('div');
      item.output.className = 'output';
      parts.push(item.output);
      element.replaceChildren(...parts);
      return;
    }
    body.className = 'message';
    const reason = document.createElement('span');
    reason.className = 'reason';
    reason.textContent = /** @type {{message: string}} */ (result).message;
    body.append(mark, reasonLead(result), reason);
    const note = skippedNote(key, fileSize);
    if (note !== null) {
      const skipped = document.createElement('p');
      skipped.className = 'skipped';
      skipped.textContent = note;
      parts.push(skipped);
    }
    element.replaceChildren(...parts);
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
    const {result, output} = item;
    if (result === undefined || result.status !== 0 || output === null) {
      return true;
    }
    const decoded = /** @type {Decoded} */ (result);
    const {pieces} = decoded;
    const {outputRow, outputColumns} = this.measure();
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
          `auto ${rowsOf(text, outputColumns) * outputRow}px`;
      output.append(piece);
      item.fresh = true;
    }
    item.piecesShown = shown;
    return shown === pieces.length && !decoded.rest;
  }

  /**
   * The height an entry's item is reckoned to take before it is laid out,
   * with the room after it.
   * @param {string | FileRun} key
   * @param {Result | undefined} result
   */
  estimate(key, result) {
    const metrics = this.measure();
    const fileSize = this.work.file?.size;
    let height = metrics.frame;
    if (typeof key !== 'string') height += metrics.where;
    height += rowsOf(headOf(key, fileSize).text, metrics.headColumns) *
        metrics.headRow;
    if (result === undefined) return height + metrics.bodyRow;
    if (result.status === 0) {
      const rows = this.outputRows(/** @type {Decoded} */ (result));
      return height + metrics.bodyRow + Math.max(1, rows) * metrics.outputRow;
    }
    const {message} = /** @type {{message: string}} */ (result);
    height += metrics.bodyRow *
        rowsOf(outcomeName(result) + reasonLead(result) + message,
               metrics.bodyColumns);
    const note = skippedNote(key, fileSize);
    if (note !== null) {
      height += metrics.noteRow * rowsOf(note, metrics.noteColumns);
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
    const {outputColumns} = this.measure();
    const counted = this.rowsCounted.get(result) ?? {pieces: 0, rows: 0};
    const {pieces} = result;
    for (; counted.pieces < pieces.length; ++counted.pieces) {
      counted.rows += rowsOf(shownPiece(pieces[counted.pieces]), outputColumns);
    }
    this.rowsCounted.set(result, counted);
    return counted.rows;
  }

  /**
   * What the style makes of an item at the list's width, measured on an
   * item of each kind of row laid out out of sight, once for each width.
   * @returns {Metrics}
   */
  measure() {
    if (this.metrics !== null) return this.metrics;
    const probe = document.createElement('li');
    probe.setAttribute('aria-hidden', 'true');
    probe.style.visibility = 'hidden';
    probe.dataset.status = '1';
    const row = (/** @type {string} */ tag, /** @type {string} */ name) => {
      const part = document.createElement(tag);
      part.className = name;
      part.textContent = 'x';
      probe.append(part);
      return part;
    };
    const where = row('div', 'where');
    const head = row('div', 'line');
    const body = row('p', 'message');
    const output = row('div', 'output');
    const note = row('p', 'skipped');
    this.element.append(probe);
    const parts = [where, head, body, output, note];
    const [whereRow, headRow, bodyRow, outputRow, noteRow] =
        parts.map((part) => part.getBoundingClientRect().height);
    const inner = whereRow + headRow + bodyRow + outputRow + noteRow;
    const gap = parseFloat(getComputedStyle(probe).marginBottom);
    const frame = probe.getBoundingClientRect().height - inner + gap;
    const room = head.clientWidth;
    /** @param {HTMLElement} part @param {string} text */
    const columns = (part, text) => {
      part.textContent = text;
      part.style.whiteSpace = 'pre';
      part.style.display = 'inline-block';
      const width = part.getBoundingClientRect().width / text.length;
      // A list not laid out (in a page out of sight) has no width.
      return Math.max(1, Math.floor(room / width) || 1);
    };
    const mono = 'x'.repeat(64);
    this.metrics = {
      frame,
      gap,
      where: whereRow,
      headRow,
      headColumns: columns(head, mono),
      bodyRow,
      bodyColumns: columns(body, proseSample),
      outputRow,
      outputColumns: columns(output, mono),
      noteRow,
      noteColumns: columns(note, proseSample),
    };
    probe.remove();
    return this.metrics;
  }
}
