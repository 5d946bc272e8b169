// What the copy and the saves take before everything has run, and what
// their status adds when it is not everything: the results in from the
// top, as far as a file's runs have read or as many of the box's lines;
// what they took kept as it was whatever comes later; and a copy too large
// for the clipboard refused, with the way to save it instead.
//
//   node --test test/copy_save.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {copiedText, CopySave, goesStale} from '../page/copy_save.js';
import {Work} from '../page/work.js';
import {resultsMessage, runsMessage as packedMessage} from '../shared/messages.js';

import {madeUpRun, rawRun} from './made_up_run.js';

const unanswered = {
  status: 1,
  message: 'no clue word'
};
const decoded = {
  status: 0,
  pieces: ['the cat'],
  ended: true
};
const fileRun = (at) => madeUpRun({
  from: at - 10,
  line: at / 10,
  head: '',
  headBytes: 0,
  size: 9,
  result: decoded,
  at,
});
// A runs message of those runs, as the worker packs them.
const runsMessage = (id, runs, done) =>
    packedMessage(id, runs.map(rawRun), done);

// A file of 1,000 bytes, with runs in up to `at`, used up or not, and
// stopped or not.
function fileWork(ats, done, stopped) {
  const work = new Work();
  const {id} = work.openFile('f.txt', 1000);
  work.received(runsMessage(id, ats.map(fileRun), done));
  if (stopped) work.stop();
  return work;
}

// A file told used up while its last result's pieces still come.  The
// worker tells a file used up only after that result's last piece, but a
// copy goes by the results that are whole, not by that order.
function piecesToComeWork() {
  const work = new Work();
  const {id} = work.openFile('f.txt', 1000);
  // Each run starts where the one before left the file.
  const growing = {
    ...fileRun(1000),
    from: 10,
    result: {...decoded, rest: true}
  };
  work.received(runsMessage(id, [fileRun(10), growing], true));
  return work;
}

// Lines in the box, with results in for some of them.
function linesWork(text, answered) {
  const work = new Work();
  work.edit(text);
  work.received(resultsMessage(answered.map((line) => [line, unanswered])));
  return work;
}

describe('what a copy takes, and says', () => {
  const notWhole = (at) => `, up to byte ${at} of 1,000: not the whole file`;
  const cases = [
    ['a file used up', fileWork([10, 1000], true, false), 2, ''],
    ['a file that runs', fileWork([10, 20], false, false), 2, notWhole(20)],
    ['a file stopped', fileWork([10], false, true), 1, notWhole(10)],
    ['a file with no run in', fileWork([], false, false), 0, notWhole(0)],
    [
      'a file used up, its last result still in pieces', piecesToComeWork(), 1,
      notWhole(10)
    ],
    ['lines all in', linesWork('a\nb\na', ['a', 'b']), 3, ''],
    [
      'lines up to the first without a result',
      linesWork('a\nb\nc\nd', ['a', 'b', 'd']), 2,
      ', 2 of 4 lines: the rest still run'
    ],
  ];
  for (const [title, work, count, told] of cases) {
    test(title, () => {
      const copySave = new CopySave(work, null, null);
      const taken = work.taken();
      assert.equal(taken.count, count);
      const text = copiedText(taken, Infinity);
      assert.equal(text.split('\n').length - 1, count);
      assert.equal(copySave.short(taken.count), told);
    });
  }
});

describe('what an edit does to the copy\'s status', () => {
  // What showed before, the lines the same at the top, the lines after, and
  // whether a copy told of goes stale.
  const lines = (count) => ({file: false, count});
  const cases = [
    ['every line as it was', lines(3), 3, 3, false],
    ['no lines before or after', lines(0), 0, 0, false],
    ['a line changed', lines(3), 1, 3, true],
    ['a line added at the end', lines(2), 2, 3, true],
    ['the last line taken out', lines(3), 2, 2, true],
    ['a file replaced by lines', {file: true, count: 2}, 0, 2, true],
    ['a file replaced by no lines', {file: true, count: 0}, 0, 0, true],
  ];
  for (const [title, before, same, count, stale] of cases) {
    test(title, () => assert.equal(goesStale(before, same, count), stale));
  }

  test('the status is emptied when stale and kept otherwise', () => {
    const work = linesWork('a\nb', ['a', 'b']);
    const status = {textContent: 'Copied 2 results.'};
    const copySave = new CopySave(work, null, status);
    const before = {file: false, count: work.count()};
    copySave.edited(before, work.edit('a\nb').same);
    assert.equal(status.textContent, 'Copied 2 results.');
    copySave.edited(before, work.edit('a\nc').same);
    assert.equal(status.textContent, '');
  });
});

describe('what a copy or save took, as it was', () => {
  const each = (taken) =>
      Array.from({length: taken.count}, (_, i) => taken.resultAt(i));

  test('a file\'s runs, as more come in and another file opens', () => {
    const work = fileWork([10, 20], false, false);
    const taken = work.taken();
    const before = each(taken);
    work.received(runsMessage(work.file.id, [fileRun(30)], false));
    assert.equal(work.taken().count, 3);
    work.openFile('g.txt', 10);
    work.edit('abc');
    assert.deepEqual(each(taken), before);
    assert.equal(taken.count, 2);
  });

  test('the lines\' results, once edits have let them go', () => {
    const work = linesWork('a\nb\nc', ['a', 'b', 'c']);
    const taken = work.taken();
    // Results of lines gone that outnumber those present are let go.
    work.edit('d');
    assert.equal(work.resultOf.has('a'), false);
    assert.deepEqual(each(taken), [unanswered, unanswered, unanswered]);
  });
});

describe('a copy too large for the clipboard', () => {
  const line = `\\? no answer (exit status 1): no clue word\n`;
  const work = linesWork('a\nb\nc', ['a', 'b', 'c']);

  test('the text up to the limit, and none past it', () => {
    const taken = work.taken();
    assert.equal(copiedText(taken, 3 * line.length), line.repeat(3));
    assert.equal(copiedText(taken, 3 * line.length - 1), null);
  });

  test('says so, and that Save results saves them', async () => {
    const status = {textContent: ''};
    const copySave =
        new CopySave(work, null, status, {copyLimit: 3 * line.length - 1});
    await copySave.copy();
    assert.equal(
        status.textContent,
        `Too large to copy: the clipboard takes up to ${
            3 * line.length - 1} characters here, ` +
            'and the 3 results would be more. ' +
            'Save results saves them as a file instead.');
  });
});
