// Which items the page holds, and where the page moves, in pixels from the
// top of the list: the range of items near the viewport, the order they
// go in with the one the keyboard reaches, the item that keeps its place
// in view while heights above it change, and the scroll that shows an item.

/** @typedef {import('./heights.js').Heights} Heights */

// Items are kept in the page this far beyond each edge of the viewport, in
// viewport heights, so that a scroll of a screen shows items already laid
// out.
const overscanViewports = 1;
// At most this many items are in the page at once, whatever the heights
// reckoned: in a page not laid out, every height may be 0.
export const mostItems = 400;

/**
 * The first and last items to hold in the page, for a viewport `top`
 * pixels into a list of at least one item and `height` pixels tall.
 * @param {Heights} heights
 * @param {number} top
 * @param {number} height
 */
export function rangeAt(heights, top, height) {
  const overscan = height * overscanViewports;
  const first = heights.indexAt(Math.max(0, top - overscan));
  const last =
      Math.min(heights.indexAt(top + height + overscan), first + mostItems - 1);
  return {first, last};
}

/**
 * The items from first to last and the one at `current`, in order.
 * @param {number} first
 * @param {number} last
 * @param {number} current
 */
export function wantedIndices(first, last, current) {
  const wanted = current < first ? [current] : [];
  for (let index = first; index <= last; ++index) wanted.push(index);
  if (current > last) wanted.push(current);
  return wanted;
}

/**
 * The item at the top of a viewport `top` pixels into the list: what the
 * page must scroll by, once heights change, to keep it where it was.
 * @param {Heights} heights
 * @param {number} top
 * @returns {() => number}
 */
export function anchorAt(heights, top) {
  const anchor = heights.indexAt(Math.max(0, top));
  const offset = heights.before(anchor) - top;
  return () => heights.before(anchor) - offset - top;
}

/**
 * What to scroll by to show an item `top` pixels from the viewport's top
 * and `size` tall, in a viewport `height` tall: its top at the viewport's
 * if it does not fit.  The page scrolls by whole pixels, and the list may
 * start between two.
 * @param {number} top
 * @param {number} size
 * @param {number} height
 */
export function scrollToShow(top, size, height) {
  if (top < 0 || size > height) return Math.floor(top);
  if (top + size > height) return Math.ceil(top + size - height);
  return 0;
}
