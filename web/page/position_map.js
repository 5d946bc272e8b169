// Where each point of the list goes in the page, and back.  A list up to
// `mostHeight` tall is laid out as it is, one pixel of the list to one of
// the page.  Past some millions of pixels the engines stop laying out an
// element at all (Firefox past 17,895,697 CSS pixels; Chromium and WebKit
// past 33,554,431 layout pixels, which are device pixels in Chromium, so
// fewer CSS pixels at a zoom or on a dense screen), and a taller list is
// laid out `mostHeight` tall: the items of a window about the viewport
// keep their heights one to one, so that they read and scroll as ever, and
// the list above and below the window is scaled down into the rest.  The
// window's place in the page is chosen in proportion when it moves, so that
// the scroll bar tells how far into the list the viewport is; between
// moves it stays put, so that heights that change outside the window move
// nothing in view.

/**
 * Where the list's items start, as Heights keeps it.
 * @typedef {Pick<import('./heights.js').Heights, 'before' | 'total'>}
 *     Geometry
 */

// A move of the viewport's top at most this many viewports beyond the window
// is a scroll, by the wheel, the keys or a fling, even many of them piled up
// in one frame, and moves the list one to one; only a move farther is a drag
// of the scroll bar, which lands in proportion.  In a page of millions of
// pixels, this far is a pixel or two of the scroll bar's thumb, so that a
// drag that short is no less true read one to one.
export const scrollReach = 10;

// Three million CSS pixels: under Firefox's limit six times over, and
// under Chromium's and WebKit's at up to eleven device pixels to a CSS
// pixel, such as a zoom of 500% on a screen of two.  Some 30,000 results of
// a line each fit in it one to one; the page around the list adds no more
// than a few thousand pixels.
export const mostHeight = 3e6;

export class PositionMap {
  /**
   * @param {Geometry} heights
   * @param {number} most the tallest the list is laid out
   */
  constructor(heights, most = mostHeight) {
    this.heights = heights;
    this.most = most;
    // The window: the items from first to last, and where it was put in
    // the page when it moved there, before it is kept within bounds.
    this.first = 0;
    this.last = -1;
    this.top = 0;
  }

  /**
   * Where the list and its window are now, from the heights: the list's
   * height and its height in the page, where the window starts and ends in
   * the list, and where it starts in the page.
   */
  layout() {
    const {heights} = this;
    const total = heights.total();
    const start = heights.before(this.first);
    const end = heights.before(this.last + 1);
    const inside = end - start;
    if (total <= this.most) {
      return {total, height: total, start, end, top: start};
    }
    // A window taller than the most is laid out whole all the same: no
    // engine can show its items scaled.  The list outside it keeps a third
    // of the most in the page all the same, or no scroll could leave the
    // window for the items above and below it.
    const height =
        Math.max(this.most, inside + Math.min(total - inside, this.most / 3));
    // Neither part outside the window is ever laid out taller than it is,
    // and each end of the list stays at the same end of the page.
    const lowest = Math.max(0, height - inside - (total - end));
    const highest = Math.max(0, Math.min(start, height - inside));
    const top = Math.min(Math.max(this.top, lowest), highest);
    return {total, height, start, end, top};
  }

  /** The list's height in the page. */
  height() {
    return this.layout().height;
  }

  /**
   * Whether the window holds the items from first to last.
   * @param {number} first
   * @param {number} last
   */
  holds(first, last) {
    return first >= this.first && last <= this.last;
  }

  /**
   * Moves the window to the items from first to last, put in the page where
   * the part above it takes the share of the page's room that it takes of
   * the list's.
   * @param {number} first
   * @param {number} last
   */
  hold(first, last) {
    this.first = first;
    this.last = last;
    this.top = this.proportionalTop();
  }

  /**
   * Where a point `at` pixels into the list is in the page.  Points before
   * the list and past it are as far from its ends in the page.
   * @param {number} at
   */
  toPage(at) {
    const {total, height, start, end, top} = this.layout();
    if (at < 0) return at;
    if (at < start) return at * top / start;
    if (at <= end) return top + at - start;
    if (at >= total) return height + at - total;
    const bottom = top + end - start;
    return bottom + (at - end) * (height - bottom) / (total - end);
  }

  /**
   * The point of the list at `y` pixels into the list in the page.
   * @param {number} y
   */
  toList(y) {
    const {total, height, start, end, top} = this.layout();
    const bottom = top + end - start;
    if (y < 0) return y;
    if (y < top) return y * start / top;
    if (y <= bottom) return start + y - top;
    if (y >= height) return total + y - height;
    return end + (y - bottom) * (total - end) / (height - bottom);
  }

  /**
   * Where the window's top would be in the page were it put there now:
   * where `hold` puts it, in proportion.  Results that come in make the list
   * longer, and a window put there before tells the wrong place.
   */
  proportionalTop() {
    const {total, height, start, end} = this.layout();
    const inside = end - start;
    const outside = total - inside;
    return outside > 0 ? start * (height - inside) / outside : 0;
  }

  /**
   * Where in the list the top of a viewport `top` pixels into the list in
   * the page and `size` tall is.  In the window, the point there; at either
   * end of the page, that end of the list; within `scrollReach` viewports of
   * the window, as far from the window's point as the page is from it, for
   * a scroll; farther, as after a drag of the scroll bar, the point as far
   * into the list as the viewport is into the page, from its top at the
   * list's start to its bottom at the list's end.  The point of a scroll is
   * never before the list's start nor past its end, as the parts outside
   * the window are never laid out taller than they are.
   * @param {number} top
   * @param {number} size
   */
  viewTop(top, size) {
    const {total, height, top: windowTop, start, end} = this.layout();
    const bottom = windowTop + end - start;
    if (top >= windowTop && top <= bottom) return this.toList(top);
    const room = height - size;
    if (top <= 0 || room <= 0) return top;
    if (top >= room) return total - size + top - room;
    const reach = scrollReach * size;
    if (top >= windowTop - reach && top <= bottom + reach) {
      return start + top - windowTop;
    }
    return top / room * (total - size);
  }
}
