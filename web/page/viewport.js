// Which items the page holds, and where the page moves: the range of items
// near the viewport, the window of items laid out one to one about it, the
// order they go in with the one the keyboard reaches, the point that keeps
// its place in view while heights change or the page above the list does,
// and the scroll that shows an item.  Points of the list are in pixels from
// its top, as its items' heights add up; points of the page, in pixels from
// the list's top in the page, which the PositionMap relates to them.

/** @typedef {import('./heights.js').Heights} Heights */
/** @typedef {import('./position_map.js').PositionMap} PositionMap */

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
 * The items laid out one to one about a viewport `top` pixels into the
 * list and `height` tall: those in its range and as many again beyond each
 * edge, so that the window moves once in a viewport's scroll, not at each
 * item that comes into the range.
 * @param {Heights} heights
 * @param {number} top
 * @param {number} height
 */
export function windowAt(heights, top, height) {
  const beyond = 2 * height * overscanViewports;
  return {
    first: heights.indexAt(Math.max(0, top - beyond)),
    last: heights.indexAt(top + height + beyond),
  };
}

/**
 * Where a viewport `top` pixels into the list in the page and `height` tall
 * is in the list, the window moved to it if it does not hold the items
 * near it: the viewport's top in the list, the first and last items to hold
 * in the page, and what the page must scroll by, once the window moved, to
 * show what it showed.
 * @param {PositionMap} map
 * @param {Heights} heights
 * @param {number} top
 * @param {number} height
 */
export function viewAt(map, heights, top, height) {
  const at = map.viewTop(top, height);
  const {first, last} = rangeAt(heights, at, height);
  if (map.holds(first, last)) return {at, first, last, by: 0};
  const near = windowAt(heights, at, height);
  map.hold(near.first, near.last);
  return {at, first, last, by: map.toPage(at) - top};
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
 * The point at the top of a viewport `top` pixels into the list in the
 * page and `height` tall, or the list's end where the viewport reaches it:
 * what the page must scroll by, once heights change, to keep it where it
 * was.  The point at the top is in an item, and moves with it.
 * @param {Heights} heights
 * @param {PositionMap} map
 * @param {number} top
 * @param {number} height
 * @returns {() => number}
 */
export function anchorAt(heights, map, top, height) {
  const end = map.height();
  if (top + height >= end) return () => map.height() - end;
  const at = map.toList(top);
  const anchor = heights.indexAt(Math.max(0, at));
  const into = at - heights.before(anchor);
  return () => map.toPage(heights.before(anchor) + into) - top;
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

/**
 * Makes a change to the page above the list, keeping the part of the list
 * in view where it was.  The list lays its items out itself, and the
 * browser keeps no place among them, so that a change above the viewport
 * would move them all.  Where the list's top is in the viewport or below
 * it, the change or what is above the list shows, and the page stays as
 * the browser keeps it.  The list's top is read before and after the
 * change, after whatever the browser did to the scroll: a page that gets
 * shorter at its end may have scrolled up with it already.  It is read only
 * where it was above the viewport when the list was last placed: a read
 * lays the page out, which after an edit of many lines takes long.
 * @param {number} placed the list's top from the viewport's top, when the
 *     list was last placed
 * @param {() => number} listTop the list's top from the viewport's top
 * @param {(by: number) => void} scroll scrolls the page
 * @param {() => void} change
 */
export function keepingView(placed, listTop, scroll, change) {
  if (placed >= 0) {
    change();
    return;
  }
  const before = listTop();
  change();
  if (before >= 0) return;
  // The page scrolls by whole pixels, and the list may start between two.
  const by = Math.round(listTop() - before);
  if (by !== 0) scroll(by);
}
