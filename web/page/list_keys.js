// Where the keys that move through the list go from an item: the one
// after or before it, a viewport's worth of items on or back, or either
// end.


/**
 * The index that `key` moves to from the item at index, in a list of count
 * items, with the item `size` pixels tall in a viewport `height` tall; null
 * if the key does not move.
 * @param {string} key
 * @param {number} index
 * @param {number} count
 * @param {number} size
 * @param {number} height
 */
export function moveFor(key, index, count, size, height) {
  const inView = Math.max(1, Math.floor(height / Math.max(1, size)));
  /** @type {Record<string, number>} */
  const moves = {
    ArrowDown: index + 1,
    ArrowUp: index - 1,
    PageDown: index + inView,
    PageUp: index - inView,
    Home: 0,
    End: count - 1,
  };
  if (!Object.hasOwn(moves, key)) return null;
  const to = moves[key];
  return Math.max(0, Math.min(to, count - 1));
}
