// A save's bytes made a slice at a time: whatever the results, the chunks
// joined are the copy's text or the output, byte for byte, each chunk at
// most chunkBytes, and each slice at most sliceBytes past its start by one
// result, stopping when its time is up.
//
//   node --test test/save_maker.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {chunkBytes, SaveMaker, sliceBytes} from '../page/save_maker.js';
import {addCopiedLine, addOutput, escapedPieces} from '../shared/copy_format.js';

const unanswered = {
  status: 1,
  message: 'no clue word at any shift'
};

// A decoded result of `size` bytes of every kind, from a seed, escaped and
// cut into pieces as the worker sends it.
function decoded(size, seed) {
  const bytes = new Uint8Array(size);
  let state = seed;
  for (let i = 0; i < size; ++i) {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    bytes[i] = state % 5 === 0 ? state % 256 : 0x61 + state % 26;
  }
  return {status: 0, pieces: escapedPieces(bytes), ended: seed % 2 === 0};
}

// `count` results, one in three without an answer, the others of sizes
// that fall across the edges of chunks and slices at no fixed place.
function results(count, size) {
  return Array.from(
      {length: count},
      (_, i) => i % 3 === 1 ? unanswered : decoded(size + i % 7 * 13, i));
}

const taken = (list) => ({count: list.length, resultAt: (i) => list[i]});

// Every slice made with a clock that never runs out: the chunks, and how
// many bytes and results each slice made.
async function makeAll(list, add) {
  const maker = new SaveMaker(taken(list), add);
  const chunks = [];
  const slices = [];
  while (!maker.done()) {
    const [bytes, made] = [maker.bytes, maker.made];
    chunks.push(...maker.slice(() => false));
    slices.push({bytes: maker.bytes - bytes, made: maker.made - made});
  }
  const sizes = chunks.map((chunk) => chunk.size);
  const joined = new Uint8Array(await new Blob(chunks).arrayBuffer());
  return {joined, sizes, slices, bytes: maker.bytes};
}

function expected(list, add) {
  const parts = [];
  for (const result of list) add(parts, result);
  return new Uint8Array(Buffer.concat(parts.map(
      (part) => typeof part === 'string' ? Buffer.from(part) : part)));
}

describe('a save made in slices and chunks', () => {
  const formats = [['the copy', addCopiedLine], ['the output', addOutput]];
  const sets = [
    ['one short result', [decoded(9, 0)]],
    ['no answers only', [unanswered, unanswered]],
    ['short results past several chunks', results(300000, 20)],
    ['long results past several chunks', results(300, 40000)],
  ];
  for (const [format, add] of formats) {
    for (const [what, list] of sets) {
      test(`${format}: ${what}`, async () => {
        const {joined, sizes, slices, bytes} = await makeAll(list, add);
        const want = expected(list, add);
        assert.equal(joined.length, want.length);
        assert.ok(Buffer.from(joined).equals(Buffer.from(want)));
        assert.equal(bytes, want.length);
        assert.ok(sizes.every((size) => size > 0 && size <= chunkBytes));
        // A slice goes past sliceBytes by no more than its last result.
        const longest = list.reduce(
            (most, result) => Math.max(most, expected([result], add).length),
            0);
        assert.ok(slices.every((slice) => slice.bytes < sliceBytes + longest));
        assert.ok(
            slices.length >= Math.ceil(want.length / (sliceBytes + longest)));
        // A chunk is handed on full but for a part that did not fit.
        assert.ok(
            sizes.slice(0, -1).every((size) => size > chunkBytes - 2 * 32768));
        if (want.length > 2 * chunkBytes) assert.ok(sizes.length > 2);
      });
    }
  }

  test(
      'a slice stops when its time is up, and goes on from there', async () => {
        const list = results(100, 50);
        const maker = new SaveMaker(taken(list), addCopiedLine);
        // The clock runs out after three results are asked for.
        let asked = 0;
        const chunks = [...maker.slice(() => asked++ === 3)];
        assert.equal(maker.made, 3);
        assert.equal(chunks.length, 0);
        while (!maker.done()) chunks.push(...maker.slice(() => false));
        const joined = new Uint8Array(await new Blob(chunks).arrayBuffer());
        assert.ok(Buffer.from(joined).equals(
            Buffer.from(expected(list, addCopiedLine))));
      });

  test(
      'a part larger than a chunk is a chunk of its own, in its place',
      async () => {
        const big = new Uint8Array(chunkBytes + 5).fill(0x62);
        const list = [0x61, big, 0x63];
        const add = (parts, item) =>
            parts.push(typeof item === 'number' ? Uint8Array.of(item) : item);
        const {joined, sizes} = await makeAll(list, add);
        assert.deepEqual(sizes, [1, chunkBytes + 5, 1]);
        assert.equal(joined[0], 0x61);
        assert.equal(joined[joined.length - 1], 0x63);
      });
});
