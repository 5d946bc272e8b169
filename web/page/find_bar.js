// The page's own search of the results, which the browser's Find cannot be:
// only the results near the window are in the page.  Its bar stays folded
// away, so that on a small screen the first result shows under the box,
// until the Find button or Ctrl+F among the results opens it.  It searches
// every entry that the list holds, in the frames' slices, and goes on as more
// come in; each match it moves to is brought into view and focused, as the
// list's keyboard moves.  Its count goes to a live region, told at once
// when the user moves or the count is whole, and at most once a second
// while the count still grows, so that a screen reader is not flooded.

import {stillGrows} from '../shared/messages.js';

import {queryOf} from './find_rule.js';
import {Found} from './found.js';
import {FrameSlices, sliceTime} from './frame_slices.js';
import {formatted} from './words.js';

// A count that still grows is told at most this often.
const growingCountMilliseconds = 1000;

/**
 * @typedef {{open: HTMLButtonElement, bar: HTMLElement,
 *     field: HTMLInputElement, by: HTMLSelectElement,
 *     previous: HTMLButtonElement, next: HTMLButtonElement,
 *     status: HTMLElement, area: HTMLElement}} FindElements
 * `open` opens and folds `bar`, which holds the rest.  `area` is the part
 * of the page whose keys the search takes: Ctrl+F there comes to the field,
 * and again in the field goes to the browser's own Find; F3 and Ctrl+G
 * there move on from the match while the bar is open, with Shift back.
 */

/** @param {number} count */
const matchesOf = (count) =>
    count === 1 ? '1 match' : `${formatted(count)} matches`;

export class FindBar {
  /**
   * @param {FindElements} elements
   * @param {import('./work.js').Work} work
   * @param {import('./result_list.js').ResultList} list
   */
  constructor(elements, work, list) {
    this.elements = elements;
    this.work = work;
    this.list = list;
    this.found = new Found();
    // What was typed that means no search, or why it means none.
    /** @type {string | null} */
    this.refused = null;
    // Which end the last move went round from, told until the next.
    /** @type {'top' | 'bottom' | null} */
    this.wrapped = null;
    // The move asked for, back or not, that waits for the search to go on
    // far enough to answer it.
    /** @type {boolean | null} */
    this.waitingStep = null;
    this.slices = new FrameSlices(() => this.slice());
    this.toldAt = -Infinity;
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    this.timer = undefined;
    const {open, field, by, previous, next, area} = elements;
    open.addEventListener('click', () => {
      if (this.isOpen()) {
        this.fold();
      } else {
        this.show();
      }
    });
    field.addEventListener('input', () => this.restart());
    by.addEventListener('change', () => this.restart());
    field.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      if (event.key === 'Enter') {
        event.preventDefault();
        this.step(event.shiftKey);
      } else if (event.key === 'Escape') {
        // Folds the bar rather than empty the field, as a search field's
        // Escape would: the focus goes back to the button that opens it.
        event.preventDefault();
        this.fold();
        open.focus();
      }
    });
    previous.addEventListener('click', () => this.step(true));
    next.addEventListener('click', () => this.step(false));
    area.addEventListener('keydown', (event) => this.areaKey(event));
  }

  /** @param {KeyboardEvent} event */
  areaKey(event) {
    const control = event.ctrlKey || event.metaKey;
    if (event.altKey) return;
    const key = event.key.toLowerCase();
    const {field} = this.elements;
    if (control && !event.shiftKey && key === 'f') {
      // The browser's own Find is one more Ctrl+F away.
      if (event.target === field) return;
      event.preventDefault();
      this.show();
      return;
    }
    if ((event.key === 'F3' && !control) || (control && key === 'g')) {
      if (!this.isOpen() || this.found.query === null) return;
      event.preventDefault();
      this.step(event.shiftKey);
    }
  }

  isOpen() {
    return !this.elements.bar.hidden;
  }

  // Opens the bar, its field focused with what it holds chosen.
  show() {
    const {open, bar, field} = this.elements;
    bar.hidden = false;
    open.setAttribute('aria-expanded', 'true');
    field.focus();
    field.select();
  }

  // Folds the bar away; the search keeps what was typed for the next time.
  fold() {
    const {open, bar} = this.elements;
    bar.hidden = true;
    open.setAttribute('aria-expanded', 'false');
  }

  // What was typed, or the way to find by, changed.
  restart() {
    const {field, by} = this.elements;
    const query = queryOf(
        /** @type {import('./find_rule.js').FindBy} */ (by.value), field.value);
    this.refused = typeof query === 'string' ? query : null;
    this.found.restart(typeof query === 'string' ? null : query);
    this.wrapped = null;
    this.waitingStep = null;
    this.tell(true);
    this.slices.schedule();
  }

  /**
   * The entries from index on changed, or are gone.
   * @param {number} index
   */
  changedFrom(index) {
    this.found.changedFrom(index);
    this.resume();
  }

  // More entries may be in: the search goes on over them.
  resume() {
    if (this.found.query !== null) this.slices.schedule();
  }

  /**
   * The entry at index if the list holds it as the work has it, with all of
   * its output, else null.
   * @param {number} index
   */
  readyAt(index) {
    const {entries} = this.list;
    if (index >= entries.length || index >= entries.showFrom) return null;
    const {key, result} = entries.entryAt(index);
    if (result === undefined || stillGrows(result)) return null;
    return {key, result};
  }

  slice() {
    if (this.waitingStep !== null) {
      this.step(this.waitingStep);
      return;
    }
    const more = this.searchFor(sliceTime());
    this.tell(false);
    if (more) this.slices.schedule();
  }

  /** @param {() => boolean} due */
  searchFor(due) {
    return this.found.search((index) => this.readyAt(index), due);
  }

  /** Whether every result there will be is in and searched. */
  whole() {
    const {work} = this;
    return this.found.searched >= work.count() && !work.file?.stillRuns();
  }

  /**
   * Moves to the next match, or with `back` the one before, from the
   * keyboard's place in the list.
   * @param {boolean} back
   */
  step(back) {
    const {found, list} = this;
    if (found.query === null) {
      this.tell(true);
      return;
    }
    // A search begun this moment has its first slice now.  Where the match
    // to move to may lie past what it has searched, the move waits for the
    // slices that search on.
    const more = this.searchFor(sliceTime());
    const to = found.step(list.keyboard.current, back, !more);
    this.waitingStep = to === undefined ? back : null;
    if (to === undefined) {
      this.slices.schedule();
      return;
    }
    this.wrapped = to?.wrapped ? (back ? 'bottom' : 'top') : null;
    this.tell(true);
    if (to) list.keyboard.moveTo(to.index);
    this.slices.schedule();
  }

  /** What the count says now. */
  statusText() {
    const {found, refused, wrapped, work} = this;
    const {query} = found;
    if (refused !== null) return refused;
    if (query === null) return '';
    if (query.by === 'byte' && !work.file) {
      return 'Only a file\'s runs have byte offsets: open one to find by them.';
    }
    const soFar = this.whole() ? '' : ' so far';
    if (found.length === 0) return `No match${soFar}`;
    if (found.current < 0) return `${matchesOf(found.length)}${soFar}`;
    const round = wrapped ? `, on from the ${wrapped}` : '';
    return `${formatted(found.current + 1)} of ${matchesOf(found.length)}${
        soFar}${round}`;
  }

  /**
   * Tells the count, at once if `now` or whole, else once its time comes.
   * @param {boolean} now
   */
  tell(now) {
    const {status} = this.elements;
    const text = this.statusText();
    clearTimeout(this.timer);
    this.timer = undefined;
    if (status.textContent === text) return;
    const wait = this.toldAt + growingCountMilliseconds - performance.now();
    if (!now && !this.whole() && wait > 0) {
      this.timer = setTimeout(() => this.tell(true), wait);
      return;
    }
    status.textContent = text;
    this.toldAt = performance.now();
  }
}
