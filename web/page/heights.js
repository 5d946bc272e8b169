// The heights of a list's items, and where each item starts: the sum of
// the heights before it.  A height changes as an item is laid out, and the
// list may hold a million items, so the sums are kept in a Fenwick tree:
// changing one height, the sum before an item and the item at an offset
// each cost a number of steps that grows with the logarithm of the count.

export class Heights {
  constructor() {
    this.count = 0;
    /** @type {Float64Array} each item's height */
    this.values = new Float64Array(16);
    /** @type {Float64Array} the tree, from index 1 */
    this.tree = new Float64Array(17);
  }

  /** The items' heights from the first up to `count`. */
  total() {
    return this.before(this.count);
  }

  /**
   * Sets how many items there are; items added have no height yet.  Every
   * height past the count is kept at 0, so that items added where the
   * arrays have room change no sum.
   * @param {number} count
   */
  resize(count) {
    if (count > this.values.length) {
      const values = new Float64Array(Math.max(count, this.values.length * 2));
      values.set(this.values.subarray(0, this.count));
      this.values = values;
      this.count = count;
      this.rebuild();
      return;
    }
    if (count < this.count) {
      this.values.fill(0, count, this.count);
      this.count = count;
      this.rebuild();
      return;
    }
    this.count = count;
  }

  // Builds the tree anew from the heights, in time linear in their count.
  rebuild() {
    const {values} = this;
    const tree = new Float64Array(values.length + 1);
    for (let i = 1; i <= values.length; ++i) {
      tree[i] += values[i - 1];
      const parent = i + (i & -i);
      if (parent <= values.length) tree[parent] += tree[i];
    }
    this.tree = tree;
  }

  /** @param {number} index */
  at(index) {
    return this.values[index];
  }

  /**
   * @param {number} index below the count
   * @param {number} height
   */
  set(index, height) {
    const change = height - this.values[index];
    if (change === 0) return;
    this.values[index] = height;
    for (let i = index + 1; i < this.tree.length; i += i & -i) {
      this.tree[i] += change;
    }
  }

  /**
   * The sum of the heights of the items before `index`: where it starts.
   * @param {number} index at most the count
   */
  before(index) {
    let sum = 0;
    for (let i = index; i > 0; i -= i & -i) sum += this.tree[i];
    return sum;
  }

  /**
   * The item at `offset` from the start: the last item that starts at or
   * before it, or the last item for an offset past the end; 0 when there
   * is none.
   * @param {number} offset
   */
  indexAt(offset) {
    let index = 0;
    let left = offset;
    let step = 1;
    while (step * 2 < this.tree.length) step *= 2;
    // Descends the tree: index is how many items end at or before the
    // offset, found a bit at a time from the highest.
    for (; step > 0; step >>= 1) {
      const next = index + step;
      if (next < this.tree.length && this.tree[next] <= left) {
        index = next;
        left -= this.tree[next];
      }
    }
    return Math.max(0, Math.min(index, this.count - 1));
  }
}
