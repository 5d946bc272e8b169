// The keyboard in the list: the item that is its one Tab stop, and the keys
// that move from there.  Until the keyboard has been in the list, it
// reaches the list at the first item in view; once it has left for another
// element, at the item it left.

import {moveFor} from './list_keys.js';
import {scrollToShow} from './viewport.js';

/** @typedef {import('./item_view.js').Item} Item */

export class ListKeyboard {
  /** @param {import('./result_list.js').ResultList} list */
  constructor(list) {
    this.list = list;
    // The item that the keyboard reaches the list at, and whether it is
    // where the keyboard left the list.
    this.current = 0;
    this.kept = false;
    const {element} = list;
    element.addEventListener('keydown', (event) => this.keyDown(event));
    // An item focused by a click is where the keyboard goes on from.  One
    // reached by Tab or Shift+Tab is brought wholly into view: the browser
    // leaves an item partly out of the window as it is.
    element.addEventListener('focusin', (event) => {
      const item = list.itemOf.get(/** @type {Element} */ (event.target));
      if (!item) return;
      this.current = item.index;
      this.kept = true;
      if (item.element.matches(':focus-visible')) this.bringIntoView(item);
    });
    // Focus let go of, rather than moved on to another element, keeps no
    // place: the keyboard comes back at the first item in view.
    element.addEventListener('focusout', (event) => {
      if (event.relatedTarget === null) this.kept = false;
    });
  }

  /**
   * Follows the first item in view while the keyboard keeps no place.
   * @param {number} index
   */
  follow(index) {
    if (!this.kept && !this.list.element.contains(document.activeElement)) {
      this.current = index;
    }
  }

  /**
   * The list is cut to length items.
   * @param {number} length
   */
  truncated(length) {
    // The item the keyboard left is gone, or the list begins anew.
    if (this.current >= length) this.kept = false;
    this.current = Math.min(this.current, Math.max(0, length - 1));
  }

  /**
   * The keys that move the keyboard's place in the list.
   * @param {KeyboardEvent} event
   */
  keyDown(event) {
    const {list} = this;
    const item = list.itemOf.get(/** @type {Element} */ (event.target));
    if (!item || event.altKey || event.ctrlKey || event.metaKey) return;
    const to = moveFor(
        event.key, item.index, list.length, list.heights.at(item.index),
        innerHeight);
    if (to === null) return;
    event.preventDefault();
    this.moveTo(to);
  }

  /**
   * Gives the keyboard's place to the item at index, scrolled into view.
   * @param {number} index
   */
  moveTo(index) {
    this.current = index;
    this.show(index);
    const item = /** @type {Item} */ (this.list.items.get(index));
    item.element.focus({preventScroll: true});
  }

  /**
   * Scrolls the item at index wholly into view, if it fits.
   * @param {number} index
   */
  show(index) {
    const {list} = this;
    const {element, heights, map} = list;
    list.reach(index);
    // The item's height, and those of the items about it, may be known only
    // once they are in the page: the second time, the page moves by what
    // the measuring changed.
    for (let pass = 0; pass < 2; ++pass) {
      const top = element.getBoundingClientRect().top +
          map.toPage(heights.before(index));
      const by = scrollToShow(top, heights.at(index), innerHeight);
      if (by !== 0) scrollBy(0, by);
      list.showNow();
    }
  }

  /**
   * Scrolls an item in the page wholly into view, if it fits and is not.
   * One out of the window is scrolled to as the keyboard's moves are, even
   * where the browser has shown it: it is shown at its scaled place, which
   * the next frame would leave for the part of the list that the scroll
   * stands for.
   * @param {Item} item
   */
  bringIntoView(item) {
    const box = item.element.getBoundingClientRect();
    if (!this.list.map.holds(item.index, item.index) ||
        scrollToShow(box.top, box.height, innerHeight) !== 0) {
      this.show(item.index);
    }
  }
}
