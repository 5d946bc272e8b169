// The matches of a search found over entries that come in and change, and
// the moves from one to the next or the one before, round past either end.
//
//   node --test test/found.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {queryOf} from '../page/find_rule.js';
import {Found} from '../page/found.js';

const never = () => false;

/**
 * Entries of lines of the box whose results decode to the given texts, the
 * first `ready` of them in.
 * @param {string[]} texts
 */
function entries(texts, ready = texts.length) {
  return (index) => index < ready ? {
    key: `line ${index}`,
    result: {status: 0, pieces: [texts[index]], ended: true}
  } :
                                    null;
}

const found = (texts, typed) => {
  const search = new Found();
  search.restart(queryOf('text', typed));
  assert.equal(search.search(entries(texts), never), false);
  return search;
};

const indices = (search) => [...search.indices.subarray(0, search.length)];

test('finds as entries come in, and again from a change', () => {
  const texts = ['a cat', 'a dog', 'the cat', 'cats', 'dog', 'cat'];
  const search = new Found();
  search.restart(queryOf('text', 'cat'));
  search.search(entries(texts, 3), never);
  assert.deepEqual([indices(search), search.searched], [[0, 2], 3]);
  search.search(entries(texts), never);
  assert.deepEqual([indices(search), search.searched], [[0, 2, 3, 5], 6]);
  // The entries from 3 on are others now: what was found before stays, and
  // the match the search was at goes if it is gone.
  search.step(3, false, true);
  assert.equal(search.current, 2);
  search.changedFrom(3);
  assert.deepEqual(
      [indices(search), search.searched, search.current], [[0, 2], 3, -1]);
  const changed = [...texts.slice(0, 3), 'dog', 'a cat'];
  search.search(entries(changed), never);
  assert.deepEqual(indices(search), [0, 2, 4]);
  // A change past what was searched changes nothing found.
  search.changedFrom(9);
  assert.deepEqual([indices(search), search.searched], [[0, 2, 4], 5]);
  // A new search starts over.
  search.restart(null);
  assert.equal(search.search(entries(changed), never), false);
  assert.deepEqual([indices(search), search.searched], [[], 0]);
});

test('stops when the time is up, and goes on from there', () => {
  const texts = Array.from({length: 100000}, (_, i) => `line ${i}`);
  const search = new Found();
  search.restart(queryOf('text', '7'));
  let slices = 0;
  let asked = 0;
  while (search.search(entries(texts), () => ++asked % 5 === 0)) ++slices;
  assert.ok(slices > 10, `${slices} slices`);
  assert.deepEqual(
      indices(search),
      texts.flatMap((text, index) => text.includes('7') ? [index] : []));
});

test('next and previous from an entry, round past each end', () => {
  // Matches at 2, 5 and 9 of 12 entries.
  const texts = Array.from(
      {length: 12}, (_, i) => [2, 5, 9].includes(i) ? 'the cat' : 'a dog');
  const cases = [
    // From an entry that is no match, or a match not moved to: the next is
    // the first at or after it, the one before is before it.
    {from: 0, back: false, to: 2, wrapped: false},
    {from: 5, back: false, to: 5, wrapped: false},
    {from: 6, back: false, to: 9, wrapped: false},
    {from: 10, back: false, to: 2, wrapped: true},
    {from: 6, back: true, to: 5, wrapped: false},
    {from: 5, back: true, to: 2, wrapped: false},
    {from: 2, back: true, to: 9, wrapped: true},
    {from: 0, back: true, to: 9, wrapped: true},
  ];
  for (const {from, back, to, wrapped} of cases) {
    assert.deepEqual(
        found(texts, 'cat').step(from, back, true), {index: to, wrapped},
        `from ${from}${back ? ' back' : ''}`);
  }
  // From the match moved to, on to the next each time, and round.
  const search = found(texts, 'cat');
  const moves = [];
  let at = 0;
  for (const back of [false, false, false, false, true, true, true]) {
    const step = search.step(at, back, true);
    at = step.index;
    moves.push(step.wrapped ? `${at} round` : at);
  }
  assert.deepEqual(moves, [2, 5, 9, '2 round', '9 round', 5, 2]);
  // One match is the next from itself, round the end.
  const one = found(['a dog', 'the cat'], 'cat');
  assert.deepEqual(one.step(1, false, true), {index: 1, wrapped: false});
  assert.deepEqual(one.step(1, false, true), {index: 1, wrapped: true});
  assert.equal(found(texts, 'bird').step(0, false, true), null);
});

test('a move past what was searched waits for the search to go on', () => {
  // Matches at 7 and 507 of 1,000 entries, searched up to 383.
  const texts = Array.from(
      {length: 1000}, (_, i) => [7, 507].includes(i) ? 'the cat' : 'a dog');
  const search = new Found();
  search.restart(queryOf('text', 'cat'));
  search.search(entries(texts, 383), never);
  const cases = [
    // On from 100 the next match may be past 383, and back from 450 one
    // may lie between 383 and 450: neither goes round, nor to 7, yet.
    {from: 100, back: false, waits: true},
    {from: 450, back: true, waits: true},
    // Before 383 the next and the one before are known.
    {from: 0, back: false, to: 7, wrapped: false},
    {from: 300, back: true, to: 7, wrapped: false},
    // Back past the first match goes round to the last, which is not known.
    {from: 5, back: true, waits: true},
  ];
  for (const {from, back, waits, to, wrapped} of cases) {
    assert.deepEqual(
        search.step(from, back, false),
        waits ? undefined : {index: to, wrapped},
        `from ${from}${back ? ' back' : ''}`);
  }
  // Once every entry in has been searched, each has its answer.
  search.search(entries(texts), never);
  assert.deepEqual(search.step(100, false, true), {index: 507, wrapped: false});
  assert.deepEqual(search.step(450, true, true), {index: 7, wrapped: false});
});

test('asks the time after each long output, and after many short ones', () => {
  // Outputs of 40 pieces each, as a result of more than a megabyte comes,
  // and of one piece each.
  const long = Array(40).fill('x'.repeat(32768));
  const cases = [[long, 2], ['a dog', 64]];
  for (const [output, perCheck] of cases) {
    const search = new Found();
    search.restart(queryOf('text', 'cat'));
    const ready = (index) => index < 1000 ? {
      key: `line ${index}`,
      result: {status: 0, pieces: [output].flat(), ended: true}
    } :
                                            null;
    assert.equal(search.search(ready, () => true), true);
    assert.equal(search.searched, perCheck, `${perCheck}`);
  }
});

test('keeps millions of matches as their indices', () => {
  const count = 3_000_000;
  const search = new Found();
  search.restart(queryOf('line', '1'));
  // Every entry is a run of line 1, split by Ctrl-Zs.
  const key = {line: 1};
  search.search(
      (index) => index < count ? {key, result: {status: 1, message: ''}} : null,
      never);
  assert.equal(search.length, count);
  assert.equal(search.indices[count - 1], count - 1);
  assert.deepEqual(
      search.step(count - 1, false, true), {index: count - 1, wrapped: false});
});
