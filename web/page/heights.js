// The heights of a list's items, and where each item starts: the sum of
// the heights before it.  A height changes as an item is laid out, and the
// list may hold millions of items, so the sums are kept in a Fenwick tree:
// changing one height, the sum before an item and the item at an offset
// each cost a number of steps that grows with the logarithm of the count.
// The heights and the tree are held in chunks, so that growing adds chunks
// rather than copying millions of numbers within a frame.

/** Numbers in chunks of 2 ** shift, each made when first needed. */
class Chunked {
  /** @param {number} shift */
  constructor(shift) {
    this.shift = shift;
    this.mask = (1 << shift) - 1;
    /** @type {Float64Array[]} */
    this.chunks = [];
  }

  /** How many numbers the chunks hold. */
  get length() {
    return this.chunks.length << this.shift;
  }

  /** @param {number} length */
  reach(length) {
    while (this.length < length) {
      this.chunks.push(new Float64Array(1 << this.shift));
    }
  }

  /** @param {number} index */
  get(index) {
    return this.chunks[index >>> this.shift][index & this.mask];
  }

  /** @param {number} index @param {number} value */
  set(index, value) {
    this.chunks[index >>> this.shift][index & this.mask] = value;
  }

  /** @param {number} index @param {number} change */
  add(index, change) {
    this.chunks[index >>> this.shift][index & this.mask] += change;
  }

  /** @param {number} from @param {number} to */
  clear(from, to) {
    for (let i = from; i < to; ++i) this.set(i, 0);
  }
}

export class Heights {
  /**
   * @param {number} [chunkShift] how many bits of an index choose its
   *     place within a chunk
   */
  constructor(chunkShift = 16) {
    this.count = 0;
    // Each item's height, and past the count, 0.
    this.values = new Chunked(chunkShift);
    // The tree, from index 1 up to `size`: the room the values have.
    this.tree = new Chunked(chunkShift);
    this.size = 0;
  }

  /** The items' heights from the first up to `count`. */
  total() {
    return this.before(this.count);
  }

  /**
   * Sets how many items there are; items added have no height yet.  Every
   * height past the count is kept at 0, so that items added where the
   * chunks have room change no sum.
   * @param {number} count
   */
  resize(count) {
    if (count > this.size) {
      this.grow(count);
    } else if (count < this.count) {
      this.values.clear(count, this.count);
      this.count = count;
      this.rebuild();
      return;
    }
    this.count = count;
  }

  /**
   * Makes room for `count` heights.  The tree's nodes so far stand, and each
   * new one sums heights past the count, all 0, but for those that reach
   * back before it, which sum the heights from where they reach to the
   * count.
   * @param {number} count
   */
  grow(count) {
    const {values, tree} = this;
    values.reach(count);
    tree.reach(values.length + 1);
    const total = this.total();
    const before = this.size;
    this.size = values.length;
    for (let i = before + 1; i <= this.size; ++i) {
      const from = i - (i & -i);
      if (from < this.count) tree.set(i, total - this.before(from));
    }
  }

  // Builds the tree anew from the heights, in time linear in their count.
  rebuild() {
    const {values, tree, size} = this;
    tree.clear(1, size + 1);
    for (let i = 1; i <= size; ++i) {
      tree.add(i, values.get(i - 1));
      const parent = i + (i & -i);
      if (parent <= size) tree.add(parent, tree.get(i));
    }
  }

  /** @param {number} index */
  at(index) {
    return this.values.get(index);
  }

  /**
   * @param {number} index below the count
   * @param {number} height
   */
  set(index, height) {
    const change = height - this.values.get(index);
    if (change === 0) return;
    this.values.set(index, height);
    for (let i = index + 1; i <= this.size; i += i & -i) {
      this.tree.add(i, change);
    }
  }

  /**
   * The sum of the heights of the items before `index`: where it starts.
   * @param {number} index at most the count
   */
  before(index) {
    let sum = 0;
    for (let i = index; i > 0; i -= i & -i) sum += this.tree.get(i);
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
    while (step * 2 <= this.size) step *= 2;
    // Descends the tree: index is how many items end at or before the
    // offset, found a bit at a time from the highest.
    for (; step > 0 && this.size > 0; step >>= 1) {
      const next = index + step;
      if (next <= this.size && this.tree.get(next) <= left) {
        index = next;
        left -= this.tree.get(next);
      }
    }
    return Math.max(0, Math.min(index, this.count - 1));
  }
}
