// Where the list's points go in the page, over a made-up list of 100
// million results far taller than any engine lays out, and over a short one
// laid out as it is: both ends exact, every point in order and back, the
// window one to one, small scrolls moving the list as far across the
// window's moves, a drag of the scroll bar landing in proportion, and the
// anchoring of what is in view as heights change.
//
//   node --test test/position_map.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {Heights} from '../page/heights.js';
import {mostHeight, PositionMap} from '../page/position_map.js';
import {anchorAt, viewAt} from '../page/viewport.js';

// Items of 40 to 160 px in a cycle of seven, with sums in closed form: a
// Fenwick tree of 100 million heights would take 1.6 GB.
function madeUpList(count) {
  const cycle = Array.from({length: 7}, (_, i) => 40 + 20 * ((i * 5) % 7));
  const starts = [0];
  for (const height of cycle) starts.push(starts[starts.length - 1] + height);
  const round = starts[7];
  const before = (index) => Math.floor(index / 7) * round + starts[index % 7];
  return {
    count,
    at: (index) => cycle[index % 7],
    before,
    total: () => before(count),
    indexAt(offset) {
      const rounds = Math.floor(Math.max(0, offset) / round);
      let index = rounds * 7;
      while (index + 1 < count && before(index + 1) <= offset) ++index;
      return Math.min(index, count - 1);
    },
  };
}

const viewport = 800;

// The page as it scrolls: the viewport's top in the page moves by each step,
// and by what the window's move asks for.
function scrollerOver(map, list) {
  let top = 0;
  return {
    get top() {
      return top;
    },
    to(y) {
      top = y;
      return this.by(0);
    },
    by(step) {
      top += step;
      const view = viewAt(map, list, top, viewport);
      top += Math.round(view.by);
      return view;
    },
  };
}

// Rows of one height, as many as `count()` says now.
function evenRows(size, count) {
  return {
    get count() {
      return count();
    },
    before: (index) => index * size,
    total: () => count() * size,
    indexAt: (offset) =>
        Math.min(Math.max(0, Math.floor(offset / size)), count() - 1),
  };
}

/** @param {number[]} values */
function heightsOf(values) {
  const heights = new Heights();
  heights.resize(values.length);
  values.forEach((value, index) => heights.set(index, value));
  return heights;
}

describe('100 million results', () => {
  const list = madeUpList(100e6);
  const total = list.total();
  // Windows at the start, in the middle and at the end, and none.
  const windows = [
    [0, -1], [0, 30], [50e6, 50e6 + 40], [100e6 - 30, 100e6 - 1],
    [12345678, 12345700]
  ];

  test('both ends exact, every point in order and back', () => {
    const map = new PositionMap(list);
    const points = Array.from({length: 20001}, (_, i) => total * i / 20000);
    for (const [first, last] of windows) {
      map.hold(first, last);
      const name = `window ${first} to ${last}`;
      assert.equal(map.height(), mostHeight, name);
      assert.equal(map.toPage(0), 0, name);
      assert.equal(map.toPage(total), mostHeight, name);
      assert.equal(map.toList(0), 0, name);
      assert.equal(map.toList(mostHeight), total, name);
      const edges = [list.before(first), list.before(last + 1)];
      const all = [...points, ...edges].sort((a, b) => a - b);
      let before = -Infinity;
      for (const at of all) {
        const y = map.toPage(at);
        assert.ok(y >= before, `${name}: ${at} at ${y}, before ${before}`);
        before = y;
        const back = map.toList(y);
        assert.ok(Math.abs(back - at) < 1e-3, `${name}: ${at} back as ${back}`);
      }
      // Beyond each end, a point is as far from it in the page.
      assert.equal(map.toPage(-30), -30);
      assert.equal(map.toPage(total + 30), mostHeight + 30);
      assert.equal(map.toList(mostHeight + 30), total + 30);
    }
  });

  test('the window one to one, and the rest scaled alike', () => {
    const map = new PositionMap(list);
    for (const [first, last] of windows.slice(1)) {
      map.hold(first, last);
      for (let index = first; index <= last; ++index) {
        const size =
            map.toPage(list.before(index + 1)) - map.toPage(list.before(index));
        assert.ok(
            Math.abs(size - list.at(index)) < 1e-6,
            `item ${index} is ${size} px, not ${list.at(index)}`);
      }
      // The window's share of the page above it is the list's share above
      // it, within a pixel.
      const start = list.before(first);
      const inside = list.before(last + 1) - start;
      const share = start / (total - inside);
      assert.ok(
          Math.abs(map.toPage(start) - share * (mostHeight - inside)) < 1);
    }
  });

  const scroller = (map) => scrollerOver(map, list);

  test('small scrolls move the list as far, across the window\'s moves', () => {
    const map = new PositionMap(list);
    const page = scroller(map);
    for (const start of [0.3, 0.999]) {
      let at = page.to(start * (mostHeight - viewport)).at;
      let moves = 0;
      for (const step of [...Array(3000).fill(40), ...Array(3000).fill(-40)]) {
        const first = map.first;
        const view = page.by(step);
        if (map.first !== first) ++moves;
        assert.ok(
            Math.abs(view.at - at - step) <= 0.5,
            `a scroll of ${step} px moved the list from ${at} to ${view.at}`);
        at = view.at;
        // The viewport stays in the window, where items read as they are.
        assert.ok(
            view.first >= map.first && view.last <= map.last,
            `items ${view.first} to ${view.last} out of the window`);
      }
      assert.ok(moves > 10, `the window moved only ${moves} times`);
    }
  });

  test(
      'a drag of the scroll bar lands in proportion, its ends at the ends',
      () => {
        const map = new PositionMap(list);
        const page = scroller(map);
        const room = mostHeight - viewport;
        for (const share of [0.5, 0.001, 0.25, 0.75, 0.999, 0.6]) {
          const view = page.to(share * room);
          const landed = view.at / (total - viewport);
          assert.ok(
              Math.abs(landed - share) < 1e-12,
              `a drag to ${share} landed at ${landed}`);
          // What it shows stays put as the window moves there.
          assert.ok(Math.abs(map.toList(page.top) - view.at) <= 0.5);
        }
        assert.equal(page.to(room).at, total - viewport);
        assert.equal(page.to(0).at, 0);
        page.to(0.5 * room);
        // The page's end is past the list's, and shows the list's end.
        assert.equal(page.to(room + 300).at, total - viewport + 300);
        page.to(0.5 * room);
        assert.equal(page.to(-200).at, -200);
      });

  test('a window moved to an item far off shows it where the page goes', () => {
    const map = new PositionMap(list);
    const page = scroller(map);
    page.to(100);
    for (const index of [87654321, 100e6 - 1, 3, 50e6]) {
      map.hold(Math.max(0, index - 20), Math.min(index + 20, 100e6 - 1));
      const view = page.to(map.toPage(list.before(index)));
      assert.equal(view.by, 0, `item ${index}`);
      assert.ok(Math.abs(view.at - list.before(index)) < 1e-3);
      assert.equal(list.indexAt(view.at), index);
    }
  });
});

describe('a list laid out as it is', () => {
  test('every point where it is', () => {
    const heights = heightsOf(Array(1000).fill(50));
    const map = new PositionMap(heights);
    for (const [first, last] of [[0, -1], [10, 40], [970, 999]]) {
      map.hold(first, last);
      assert.equal(map.height(), 50000);
      for (const at of [-10, 0, 123.5, 25000, 49999, 50000, 50010]) {
        assert.equal(map.toPage(at), at);
        assert.equal(map.toList(at), at);
      }
    }
  });
});

describe('anchoring', () => {
  test('the item at the top keeps its place as heights above it change', () => {
    const heights = heightsOf(Array(10).fill(100));
    const map = new PositionMap(heights);
    map.hold(0, 9);
    // 250 px in: item 2, 50 px of it above the viewport.
    const moved = anchorAt(heights, map, 250, 300);
    heights.set(0, 130);
    heights.set(1, 90);
    assert.equal(moved(), 20);
    // The item itself, or one below, changing moves nothing.
    heights.set(2, 500);
    heights.set(5, 1);
    assert.equal(moved(), 20);
  });

  test('at the end of the list, its end', () => {
    const heights = heightsOf(Array(10).fill(100));
    const map = new PositionMap(heights);
    map.hold(0, 9);
    const moved = anchorAt(heights, map, 800, 300);
    heights.set(9, 160);
    heights.set(4, 70);
    assert.equal(moved(), 30);
  });

  test('past the most the page lays out, in the window and out of it', () => {
    // 100,000 items of 100 px: 10 million px, in a page of 3 million.
    const heights = heightsOf(Array(100000).fill(100));
    const map = new PositionMap(heights);
    const view = viewAt(map, heights, 0.4 * mostHeight, viewport);
    const top = 0.4 * mostHeight + Math.round(view.by);
    const anchor = heights.indexAt(map.toList(top));
    const screen = () => map.toPage(heights.before(anchor)) - top;
    const was = screen();
    const moved = anchorAt(heights, map, top, viewport);
    // Far above the window and below it: nothing in view moves.
    heights.set(10, 5000);
    heights.set(99990, 5000);
    assert.equal(moved(), 0);
    // In the window, above the item at the top, and in it.
    heights.set(anchor - 2, 130);
    heights.set(anchor, 400);
    assert.equal(moved(), 30);
    assert.equal(screen() - moved(), was);
    // With the window at the end, the list's end stays at the page's.
    const end = viewAt(map, heights, mostHeight - viewport, viewport);
    assert.equal(end.at, heights.total() - viewport);
    const atEnd = anchorAt(heights, map, mostHeight - viewport, viewport);
    heights.set(99999, 300);
    heights.set(99995, 10);
    assert.equal(atEnd(), 0);
    assert.equal(map.toPage(heights.total()), mostHeight);
    assert.equal(
        map.toPage(heights.before(99999)), mostHeight - heights.at(99999));
  });
});

describe('scrolls and results far past the most', () => {
  test('a scroll of many viewports in one frame moves the list as far', () => {
    // 5 million rows of 20 px: 100 million px, in a page of 3 million.
    const list = evenRows(20, () => 5e6);
    const map = new PositionMap(list);
    const page = scrollerOver(map, list);
    // The wheel's steps piled up in a long frame, Space twice, Page Down
    // held, a fling: up and down, from the middle and near each end.
    const steps = [-1700, -2, -4, 2, 4, 1.5, -9.5, 9.5, -1, 3].map(
        (step) => Math.abs(step) < 100 ? step * viewport : step);
    for (const share of [0.5, 0.02, 0.97]) {
      let {at} = page.to(share * (mostHeight - viewport));
      for (const step of steps) {
        const view = page.by(step);
        assert.ok(
            Math.abs(view.at - at - step) <= 0.5,
            `from ${share}: a scroll of ${step} px moved the list ${
                view.at - at} px`);
        assert.ok(Math.abs(map.toList(page.top) - view.at) <= 0.5);
        at = view.at;
      }
    }
  });

  test('as results come in, the scroll bar tells where the view is', () => {
    let count = 150000;
    const list = evenRows(20, () => count);
    const map = new PositionMap(list);
    const page = scrollerOver(map, list);
    // At the end of the page as the list passes the most, then waiting
    // while many times as many come in.
    let {at} = page.to(map.height() - viewport);
    assert.equal(at, list.total() - viewport);
    for (const more of [160000, 400000, 2e6]) {
      count = more;
      const view = page.by(0);
      assert.ok(Math.abs(view.at - at) <= 0.5, `${count}: moved to ${view.at}`);
      // The page scrolls by whole pixels.
      assert.ok(Math.abs(map.toList(page.top) - at) <= 0.5);
      at = map.toList(page.top);
      const thumb = page.top / (map.height() - viewport);
      const truly = at / (list.total() - viewport);
      assert.ok(
          Math.abs(thumb - truly) < 1e-3,
          `${count}: the scroll bar at ${thumb}, the view at ${truly}`);
    }
    // The next step of the wheel moves it on as far, not to where the
    // scroll bar stood.
    const next = page.by(300);
    assert.ok(Math.abs(next.at - at - 300) <= 0.5, `moved to ${next.at}`);
  });

  test('an item taller than the most leaves room to scroll out of it', () => {
    const sizes = Array(1000).fill(100);
    sizes[500] = 5e6;
    const heights = heightsOf(sizes);
    const map = new PositionMap(heights);
    const page = scrollerOver(map, heights);
    map.hold(500, 500);
    const start = heights.before(500);
    const end = heights.before(501);
    // From the tall item's top up, and from its end down.
    let view = page.to(map.toPage(start));
    assert.equal(view.at, start);
    view = page.by(-viewport);
    assert.equal(view.at, start - viewport);
    assert.ok(view.first < 500, `item ${view.first} first`);
    map.hold(500, 500);
    view = page.to(map.toPage(end) - viewport);
    assert.equal(view.at, end - viewport);
    view = page.by(2 * viewport);
    assert.equal(view.at, end + viewport);
    assert.ok(view.last > 500, `item ${view.last} last`);
    // Both ends of the list are still reached.
    assert.equal(page.to(0).at, 0);
    assert.equal(
        page.to(map.height() - viewport).at, heights.total() - viewport);
  });
});
