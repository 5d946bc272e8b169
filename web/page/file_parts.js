// Where a file's runs may be split among workers: at line ends.  A run over
// a file ends just past the first line feed or Ctrl-Z at or after its start
// (or one past its line's end, for a run refused), so the runs from the
// file's start pass just past each line feed; a part begins there and runs
// alone as the runs of the whole file would.  Which runs break that rule
// the merge finds, when a part's runs do not end where the next begins.

import {lineFeed} from '../shared/copy_format.js';

// A part is at least this long, so that a small file stays in one worker:
// a worker's start (the module compiled, its first window read) costs
// about as much as a few thousand runs.
export const leastPartBytes = 2 << 20;

// How much of the file is read at a time in the search for a line end.
export const searchBytes = 64 << 10;

/**
 * A part of the file: from byte `from` to `to`.
 * @typedef {{from: number, to: number}} Part
 */

/**
 * What the parts are read from: a Blob, or what reads as one.
 * @typedef {{size: number, slice: (from: number, to: number) =>
 *     {arrayBuffer: () => Promise<ArrayBuffer>}}} PartSource
 */

/**
 * Where the split points would fall for `count` parts of equal size, no
 * more parts than make each at least `least` bytes, and at least one.
 * @param {number} size
 * @param {number} count
 * @param {number} least
 */
export function splitPoints(size, count, least) {
  const parts = Math.max(1, Math.min(count, Math.floor(size / least)));
  return Array.from(
      {length: parts - 1}, (_, i) => Math.round((i + 1) * size / parts));
}

/**
 * Just past the first line feed at or after `from` and before `before`, or
 * null if there is none.
 * @param {PartSource} file
 * @param {number} from
 * @param {number} before
 */
async function pastLineFeed(file, from, before) {
  for (let at = from; at < before; at += searchBytes) {
    const to = Math.min(before, at + searchBytes);
    const bytes = new Uint8Array(await file.slice(at, to).arrayBuffer());
    if (bytes.length < to - at) {
      throw new Error('the file is shorter than when it was opened');
    }
    const found = bytes.indexOf(lineFeed);
    if (found >= 0) return at + found + 1;
  }
  return null;
}

/**
 * The file cut into at most `count` parts, each beginning just past the
 * first line feed at or after its split point, unless the next split point
 * comes first, in which case the part is left out and the one before runs
 * on over it.  The parts follow one another with no gap, from 0 to the
 * file's size, and none is empty, unless the file is.
 * @param {PartSource} file
 * @param {number} count
 * @param {number} [least]
 * @returns {Promise<Part[]>}
 */
export async function fileParts(file, count, least = leastPartBytes) {
  const {size} = file;
  const points = splitPoints(size, count, least);
  const starts = [0];
  for (let i = 0; i < points.length; ++i) {
    const before = i + 1 < points.length ? points[i + 1] : size;
    const start = await pastLineFeed(file, points[i], before);
    // A line feed as the file's last byte begins no part.
    if (start !== null && start < size) starts.push(start);
  }
  return starts.map(
      (from, i) => ({from, to: i + 1 < starts.length ? starts[i + 1] : size}));
}
