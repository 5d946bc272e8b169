// The entries as the list takes them in from the work: the counts of each
// kind kept through changes and cuts, placeholders not yet run added to no
// list, a result still growing followed, and slices cut short when their
// time is up.
//
//   node --test test/list_entries.test.js

import assert from 'node:assert/strict';
import {test} from 'node:test';

import {ListEntries} from '../page/list_entries.js';
import {Work} from '../page/work.js';
import {outputMessage, resultsMessage, runsMessage} from '../shared/messages.js';

import {madeUpRun, rawRun} from './made_up_run.js';

// A stand-in for the work: its entries, each a key and a result or none.
function workOf(entries) {
  return {
    entries,
    count() {
      return this.entries.length;
    },
    entryAt(index) {
      return this.entries[index];
    },
  };
}

const decoded = () => ({status: 0, pieces: ['x'], ended: true});
const unanswered = () => ({status: 1, message: 'no'});
const never = () => false;

/** Takes in all there is: the indices told of. */
function takeAll(list) {
  const taken = [];
  assert.equal(list.takeIn(never, (index) => taken.push(index)), false);
  return taken;
}

test('counts kept as entries come, change and are cut', () => {
  const work = workOf([
    {key: 'a', result: decoded()}, {key: 'b', result: unanswered()},
    {key: 'c', result: undefined}
  ]);
  const list = new ListEntries(work);
  // The last, not run yet, adds no entry.
  assert.deepEqual(takeAll(list), [0, 1]);
  assert.equal(list.length, 2);
  assert.deepEqual(list.countsShown, {running: 0, decoded: 1, unanswered: 1});
  // A line edited above: its entry is running again, in the place of one
  // there; the entries that did not change are not told of.
  work.entries[0] = {key: 'z', result: undefined};
  list.changedFrom(0);
  assert.deepEqual(takeAll(list), [0]);
  assert.deepEqual(list.keys, ['z', 'b']);
  assert.deepEqual(list.countsShown, {running: 1, decoded: 0, unanswered: 1});
  // The work cut to one entry.
  work.entries.length = 1;
  list.changedFrom(1);
  assert.deepEqual(takeAll(list), []);
  assert.equal(list.length, 1);
  assert.deepEqual(list.countsShown, {running: 1, decoded: 0, unanswered: 0});
  assert.equal(list.upToDate(), true);
});

test('a result whose pieces still come is followed until whole', () => {
  const growing = {status: 0, pieces: ['a'], ended: false, rest: true};
  const work =
      workOf([{key: 'a', result: decoded()}, {key: 'b', result: growing}]);
  const list = new ListEntries(work);
  takeAll(list);
  assert.equal(list.growing, 1);
  assert.equal(list.upToDate(), false);
  // Given another result, whole: no longer growing.
  work.entries[1] = {key: 'b', result: decoded()};
  list.changedFrom(1);
  assert.deepEqual(takeAll(list), [1]);
  assert.equal(list.growing, -1);
  assert.equal(list.upToDate(), true);
  // A cut past it lets it go too.
  work.entries[1] = {key: 'b', result: {...growing}};
  list.changedFrom(1);
  takeAll(list);
  assert.equal(list.growing, 1);
  work.entries.length = 1;
  takeAll(list);
  assert.equal(list.growing, -1);
});

test(
    'a slice stops when its time is up, and the next goes on from there',
    () => {
      const work = workOf(Array.from(
          {length: 10}, (_, i) => ({key: String(i), result: decoded()})));
      const list = new ListEntries(work);
      let left = 4;
      const taken = [];
      assert.equal(
          list.takeIn(() => left-- <= 0, (index) => taken.push(index)), true);
      assert.deepEqual(taken, [0, 1, 2, 3]);
      assert.equal(list.upToDate(), false);
      assert.deepEqual(takeAll(list), [4, 5, 6, 7, 8, 9]);
      assert.equal(list.countsShown.decoded, 10);
    });

test('a file\'s runs read from its columns, and lines in their place', () => {
  const work = new Work();
  const {id} = work.openFile('f', 4);
  const grows = {status: 0, pieces: ['x'], ended: false, rest: true};
  const runs = [
    madeUpRun({from: 0, at: 1, result: decoded()}),
    madeUpRun({from: 1, at: 2, result: unanswered()}),
    madeUpRun({from: 2, at: 4, result: grows}),
  ];
  work.received(runsMessage(id, runs.map(rawRun), false));
  const list = new ListEntries(work);
  assert.deepEqual(takeAll(list), [0, 1, 2]);
  assert.deepEqual(list.countsShown, {running: 0, decoded: 2, unanswered: 1});
  assert.equal(list.growing, 2);
  assert.equal(list.entryAt(1).key.from, 1);
  // Taken in again from the top, only the run still growing is told of.
  list.changedFrom(0);
  assert.deepEqual(takeAll(list), [2]);
  work.received(outputMessage(id, 2, Uint8Array.of(0x79), true));
  list.changedFrom(2);
  assert.deepEqual(takeAll(list), [2]);
  assert.equal(list.growing, -1);
  assert.equal(list.entryAt(2).result.pieces.join(''), 'xy');
  // Lines edited in: the runs before them stand in until each is taken in
  // anew, and are counted as they were.
  work.edit('a\nb');
  list.changedFrom(0);
  let left = 1;
  assert.equal(list.takeIn(() => left-- <= 0, () => {}), true);
  assert.equal(list.length, 2);
  assert.equal(list.entryAt(1).key.from, 1);
  list.changedFrom(
      work.received(resultsMessage([['a', decoded()], ['b', decoded()]])));
  takeAll(list);
  assert.deepEqual([list.entryAt(0).key, list.entryAt(1).key], ['a', 'b']);
  assert.deepEqual(list.countsShown, {running: 0, decoded: 2, unanswered: 0});
});
