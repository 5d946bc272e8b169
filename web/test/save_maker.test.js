// A save's bytes made a slice at a time: whatever the results, the chunks
// joined are the copy's text or the output, byte for byte, each chunk at
// most chunkBytes, and each slice at most sliceBytes past its start by one
// result, stopping when its time is up.
//
//   node --test test/save_maker.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {chunkBytes, SaveMaker, sliceBytes} from '../page/save_maker.js';
import {addCopiedLine, addOutput, escapedPieces, unescaped} from '../shared/copy_format.js';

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
async function makeAll(list, kind) {
  const maker = new SaveMaker(taken(list), kind);
  const chunks = [];
  const slices = [];
  while (!maker.done()) {
    const [bytes, made] = [maker.written, maker.made];
    chunks.push(...maker.slice(() => false));
    slices.push({bytes: maker.written - bytes, made: maker.made - made});
  }
  const sizes = chunks.map((chunk) => chunk.size);
  const joined = new Uint8Array(await new Blob(chunks).arrayBuffer());
  return {joined, sizes, slices, bytes: maker.written};
}

// The copy's text or the output, made a part at a time as the copy's and
// the output's own rules give them.
function expected(list, kind) {
  const parts = [];
  const out = {
    escaped: (text) => parts.push(unescaped(text)),
    bytes: (bytes) => parts.push(bytes),
  };
  for (const result of list) {
    if (kind === 'copy')
      addCopiedLine(parts, result);
    else
      addOutput(out, result);
  }
  return new Uint8Array(Buffer.concat(parts.map(
      (part) => typeof part === 'string' ? Buffer.from(part) : part)));
}

describe('a save made in slices and chunks', () => {
  const formats = [['the copy', 'copy'], ['the output', 'output']];
  const sets = [
    ['one short result', [decoded(9, 0)]],
    ['no answers only', [unanswered, unanswered]],
    ['short results past several chunks', results(300000, 20)],
    ['long results past several chunks', results(300, 40000)],
  ];
  for (const [format, kind] of formats) {
    for (const [what, list] of sets) {
      test(`${format}: ${what}`, async () => {
        const {joined, sizes, slices, bytes} = await makeAll(list, kind);
        const want = expected(list, kind);
        assert.equal(joined.length, want.length);
        assert.ok(Buffer.from(joined).equals(Buffer.from(want)));
        assert.equal(bytes, want.length);
        assert.ok(sizes.every((size) => size > 0 && size <= chunkBytes));
        // A slice goes past sliceBytes by no more than its last result.
        const longest = list.reduce(
            (most, result) => Math.max(most, expected([result], kind).length),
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
        const maker = new SaveMaker(taken(list), 'copy');
        // The clock runs out after three results are asked for.
        let asked = 0;
        const chunks = [...maker.slice(() => asked++ === 3)];
        assert.equal(maker.made, 3);
        assert.equal(chunks.length, 0);
        while (!maker.done()) chunks.push(...maker.slice(() => false));
        const joined = new Uint8Array(await new Blob(chunks).arrayBuffer());
        assert.ok(
            Buffer.from(joined).equals(Buffer.from(expected(list, 'copy'))));
      });
});
