// The list of results shown, one item for each entry of the work: its
// line's head, its outcome, and a decoded result's output.  Every entry is
// kept, but only the items near the viewport are in the page: a file of a
// million runs costs a frame what the few dozen items in view cost.  The
// list's height is the sum of its items' heights, each measured once the
// item has been laid out and reckoned from its text before, so that the
// scroll bar tells the whole list at every moment; a list taller than an
// engine lays out is scaled into the page outside the items about the
// viewport.  This module binds the parts: the entries taken in, the
// heights reckoned and measured, the items in the page and where they go,
// and the keyboard.

import {stillGrows} from '../shared/messages.js';

import {Estimates} from './estimates.js';
import {FrameSlices, sliceTime} from './frame_slices.js';
import {Heights} from './heights.js';
import {measureItems} from './item_metrics.js';
import {textsOf} from './item_texts.js';
import {fillItem, newItem, showPieces} from './item_view.js';
import {ListEntries} from './list_entries.js';
import {ListKeyboard} from './list_keyboard.js';
import {PositionMap} from './position_map.js';
import {anchorAt, keepingView, viewAt, wantedIndices, windowAt} from './viewport.js';
import {formatted} from './words.js';

export {lineHeadLength} from './item_texts.js';

// Items are measured and the list placed again at most this many times a
// frame, as new items come into the page.
const placings = 4;

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {import('./item_view.js').Item} Item */
/** @typedef {import('./estimates.js').Metrics} Metrics */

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
    this.entries = new ListEntries(work);
    this.heights = new Heights();
    this.map = new PositionMap(this.heights);
    /** @type {Metrics | null} */
    this.metrics = null;
    this.estimates = new Estimates(() => this.measure());
    this.slices = new FrameSlices(() => this.show());
    // Whether an item in the page has pieces of its output still to show.
    this.piecesLeft = false;
    /** @type {Map<number, Item>} the items in the page, by index */
    this.items = new Map();
    /** @type {WeakMap<Element, Item>} */
    this.itemOf = new WeakMap();
    this.width = 0;
    // The list's top from the viewport's top when it was last placed.
    this.placedTop = 0;
    // What is left over of the page's moves that keep the view, which go
    // by whole pixels.
    this.scrollCarry = 0;
    // The characters of the longest item number, which the room for the
    // numbers is made for.
    this.numberColumns = 1;
    // Entries from this one on have heights reckoned at an earlier width.
    this.reckonFrom = 0;
    this.resized = new ResizeObserver((entries) => this.measured(entries));
    new ResizeObserver(() => {
      if (element.clientWidth !== this.width) this.widthChanged();
    }).observe(element);
    const later = () => this.scheduleShow();
    addEventListener('scroll', later, {passive: true});
    addEventListener('resize', later);
    this.keyboard = new ListKeyboard(this);
  }

  /** How many entries the list holds. */
  get length() {
    return this.entries.length;
  }

  /**
   * How many of the entries shown are of each kind: what the list has taken
   * in, which may lag what the work holds.
   */
  get countsShown() {
    return this.entries.countsShown;
  }

  /**
   * Marks the entries from index on as changed.
   * @param {number} index
   */
  changedFrom(index) {
    this.entries.changedFrom(index);
  }

  /**
   * Whether every entry is taken in as it is, and the items in the page
   * show all of their output.
   */
  upToDate() {
    return this.entries.upToDate() && !this.piecesLeft;
  }

  scheduleShow() {
    this.slices.schedule();
  }

  // Takes in the entries that changed, for a slice of time at most, and
  // brings the items in view up to date; what is left goes on in a later
  // slice.
  show() {
    const due = sliceTime();
    const more =
        this.takeIn(due) || this.entries.growing >= 0 || this.reckon(due);
    this.piecesLeft = this.render(due);
    if (more || this.piecesLeft) this.scheduleShow();
    this.shown();
  }

  /**
   * The height reckoned for the entry at index.
   * @param {number} index
   */
  estimate(index) {
    const {key, result} = this.entries.entryAt(index);
    return this.estimates.height(
        textsOf(key, result, this.work.file?.size), result);
  }

  /**
   * Takes in the entries that changed until the time is up: true if some
   * are left.
   * @param {() => boolean} due
   */
  takeIn(due) {
    const {entries, heights} = this;
    if (entries.length > this.work.count()) this.truncate(this.work.count());
    const more = entries.takeIn(due, (index) => {
      if (index >= heights.count) heights.resize(index + 1);
      heights.set(index, this.estimate(index));
      const item = this.items.get(index);
      if (item) this.fill(item);
    });
    if (!more) this.followGrowing();
    return more;
  }

  // A result whose pieces still come grows: out of the page, its height is
  // reckoned again as they come.
  followGrowing() {
    const {entries} = this;
    const index = entries.growing;
    if (index < 0) return;
    if (!this.items.has(index)) this.heights.set(index, this.estimate(index));
    const {result} = entries.entryAt(index);
    if (result === undefined || !stillGrows(result)) entries.growing = -1;
  }

  /** @param {number} length */
  truncate(length) {
    this.entries.truncate(length);
    this.heights.resize(length);
    if (this.map.last >= length) this.map.hold(0, -1);
    for (const [index, item] of this.items) {
      if (index >= length) this.remove(item);
    }
    this.keyboard.truncated(length);
  }

  /** @param {Item} item */
  fill(item) {
    const {key, result} = this.entries.entryAt(item.index);
    fillItem(item, key, result, textsOf(key, result, this.work.file?.size));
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
    const {element, heights, map} = this;
    let wanted = this.place();
    let piecesLeft = false;
    for (let pass = 1;; ++pass) {
      for (const index of wanted) {
        const item = /** @type {Item} */ (this.items.get(index));
        if (!showPieces(item, due, () => this.measure())) piecesLeft = true;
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
      const at = `${map.toPage(heights.before(index))}px`;
      if (style.top !== at) style.top = at;
    }
    element.style.height = `${map.height()}px`;
    return piecesLeft;
  }

  /**
   * Puts in the page the items near the viewport by the heights known, and
   * takes out the others: the indices of those in the page, in order.
   */
  place() {
    const {element, heights, length, map} = this;
    if (length === 0) return [];
    // A longer number takes room from the texts, which wrap anew.
    const numberColumns = formatted(length).length;
    if (numberColumns !== this.numberColumns) {
      this.numberColumns = numberColumns;
      this.widthChanged();
      this.measure();
    }
    const top = -element.getBoundingClientRect().top;
    this.placedTop = -top;
    const {at, first, last, by} = viewAt(map, heights, top, innerHeight);
    // The window moved: what was in view stays there.
    if (Math.round(by + this.scrollCarry) !== 0) {
      element.style.height = `${map.height()}px`;
      this.scrollKeeping(by);
    }
    this.keyboard.follow(heights.indexAt(Math.max(0, at)));
    const {current} = this.keyboard;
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
    const wanted = wantedIndices(first, last, current);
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
    const {key, result} = this.entries.entryAt(index);
    const item = newItem(index, key, result);
    this.fill(item);
    this.items.set(index, item);
    this.itemOf.set(item.element, item);
    this.element.insertBefore(item.element, next);
    this.resized.observe(item.element);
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
    const {element, heights, map} = this;
    const {gap} = this.measure();
    const top = -element.getBoundingClientRect().top;
    const moved = anchorAt(heights, map, top, innerHeight);
    for (const [item, size] of sizes) heights.set(item.index, size + gap);
    if (top > 0) {
      const by = moved();
      // The list must be as tall as it now is before the page can move.
      element.style.height = `${map.height()}px`;
      this.scrollKeeping(by);
    }
  }

  /**
   * Scrolls the page by as much as what is in view moved.  The page moves
   * by whole pixels: what is left over is carried to the next such move,
   * so that what is in view does not drift by a rounding each time as
   * results come in.
   * @param {number} by
   */
  scrollKeeping(by) {
    const whole = Math.round(by + this.scrollCarry);
    this.scrollCarry += by - whole;
    if (whole !== 0) scrollBy(0, whole);
  }

  /**
   * Makes a change to the page above the list, keeping what is in view of
   * the list where it was.
   * @param {() => void} change
   */
  keepingView(change) {
    keepingView(
        this.placedTop, () => this.element.getBoundingClientRect().top,
        (by) => scrollBy(0, by), change);
  }

  /**
   * Moves the window to the item at index unless it holds it, for the page
   * to scroll to the item next: from afar, the item's place in the page is
   * scaled, and a scroll there would land beside it.
   * @param {number} index
   */
  reach(index) {
    if (this.map.holds(index, index)) return;
    const {first, last} =
        windowAt(this.heights, this.heights.before(index), innerHeight);
    this.map.hold(first, last);
  }

  // A new width wraps every text anew: each height is reckoned again.
  // The entries are reckoned again in the frames' slices, while a window
  // is dragged wider too: until then, an entry keeps its height at the
  // width before.
  widthChanged() {
    this.width = this.element.clientWidth;
    this.metrics = null;
    this.estimates.widthChanged();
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
      this.heights.set(index, this.estimate(index));
    }
    return false;
  }

  // What the style makes of an item at the list's width, measured once for
  // each width.
  measure() {
    if (this.metrics === null) {
      this.metrics = measureItems(this.element, this.numberColumns);
    }
    return this.metrics;
  }
}
