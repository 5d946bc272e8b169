// The work that the page shows, as the text box is edited: which lines the
// worker must run, how many lines at the top are as they were shown, and
// which results are kept for lines that may come back.
//
//   node --test test/work.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {Work} from '../page/work.js';
import {piecesMessage, resultsMessage, runsMessage, unreadMessage} from '../shared/messages.js';

const result = {
  status: 1,
  message: 'no clue word'
};

// A work that went through the steps: a text edited in, results of lines
// come in, a file opened.
function workAfter(steps) {
  const work = new Work();
  for (const [kind, value] of steps) {
    if (kind === 'edit') work.edit(value);
    if (kind === 'results') {
      work.received(resultsMessage(value.map((line) => [line, result])));
    }
    if (kind === 'file') work.openFile(value, 10);
  }
  return work;
}

describe('an edit', () => {
  // The steps before, the text, and the lines waiting and the lines the
  // same at the top.
  const cases = [
    ['the first', [], 'a\nb\nc', ['a', 'b', 'c'], 0],
    ['a line twice, run once', [], 'a\nb\na', ['a', 'b'], 0],
    ['a last line end ends the last line', [], 'a\n', ['a'], 0],
    ['an empty line is a line', [], 'a\n\n', ['a', ''], 0],
    ['no text, no lines', [['edit', 'a']], '', [], 0],
    [
      'lines with results are not run again',
      [['edit', 'a\nb'], ['results', ['a']]], 'a\nb\nc', ['b', 'c'], 2
    ],
    [
      'a line changed in the middle', [['edit', 'a\nb\nc']], 'a\nx\nc',
      ['a', 'x', 'c'], 1
    ],
    [
      'lines waiting for an edit before are not kept waiting',
      [['edit', 'a\nb']], 'c', ['c'], 0
    ],
    [
      'results of a line taken out come back with it',
      [['edit', 'a\nb\nc'], ['results', ['a', 'b', 'c']], ['edit', 'a\nb']],
      'a\nb\nc', [], 2
    ],
    [
      'after a file, nothing is shown the same',
      [['edit', 'a\nb'], ['results', ['a']], ['file', 'f']], 'a\nb', ['b'], 0
    ],
  ];
  for (const [title, steps, text, waiting, same] of cases) {
    test(title, () => {
      const work = workAfter(steps);
      assert.deepEqual(work.edit(text), {waiting, same});
      assert.equal(work.file, null);
    });
  }

  // Results of lines gone are let go only once they outnumber twice the
  // lines present: lines with results before, the lines after the edit,
  // and the lines whose results are kept.
  const kept = [
    ['five of three: kept', 'abcde', 'abc', 'abcde'],
    ['six of three: kept', 'abcdef', 'abc', 'abcdef'],
    ['seven of three: those present kept', 'abcdefg', 'abc', 'abc'],
    ['five of two: those present kept', 'abcde', 'ab', 'ab'],
    ['five of two, one new: those present kept', 'abcde', 'ax', 'a'],
    ['lines repeated count once', 'abcde', 'aabb', 'ab'],
  ];
  for (const [title, before, after, left] of kept) {
    test(`results kept: ${title}`, () => {
      const work = workAfter(
          [['edit', [...before].join('\n')], ['results', [...before]]]);
      work.edit([...after].join('\n'));
      assert.deepEqual([...work.resultOf.keys()].sort(), [...left]);
    });
  }

  test('a result that comes after its line was taken out is let go', () => {
    const work = workAfter([['edit', 'a\nb'], ['edit', 'a']]);
    assert.equal(work.received(resultsMessage([['b', result]])), null);
    assert.equal(work.received(resultsMessage([['a', result]])), 0);
    assert.deepEqual([...work.resultOf.keys()], ['a']);
  });

  test('a result shows again from the first place of its line', () => {
    const work = workAfter([['edit', 'b\na\nc\na']]);
    assert.equal(work.received(resultsMessage([['a', result]])), 1);
    assert.equal(work.received(resultsMessage([['c', result]])), 2);
  });
});

// A file's run that ends at `at`, with the result given.
const fileRun = (at, given = result) => ({
  from: at - 1,
  line: at,
  head: '',
  headBytes: 0,
  size: 0,
  result: given,
  at,
  skippedTo: null
});

describe('a stop', () => {
  test('keeps the runs in, and lets go of those that come after', () => {
    const work = workAfter([['file', 'f']]);
    const {id} = work.file;
    work.received(runsMessage(id, [fileRun(1), fileRun(2)], false));
    assert.equal(work.stop(), true);
    assert.equal(work.file.stopped, true);
    // The worker sent these before it took the stop.
    work.received(runsMessage(id, [fileRun(3)], false));
    work.received(runsMessage(id, [fileRun(10)], true));
    assert.equal(work.count(), 2);
    assert.equal(work.file.at, 2);
    assert.equal(work.file.done, false);
    assert.equal(work.stop(), false, 'a file stopped twice');
  });

  // Work with nothing running to stop, made from a fresh one.
  const nothing = [
    ['no file', (work) => work.edit('a')],
    [
      'a file used up',
      (work) => work.received(
          runsMessage(work.openFile('f', 10).id, [fileRun(10)], true))
    ],
  ];
  for (const [title, make] of nothing) {
    test(`finds nothing to stop: ${title}`, () => {
      const work = new Work();
      make(work);
      assert.equal(work.stop(), false);
      assert.equal(work.file?.stopped ?? false, false);
    });
  }

  // Whether a file still runs, as the progress and a stop take it.
  const states = [
    ['just opened', false, false, true],
    ['used up', true, false, false],
    ['stopped', false, true, false],
  ];
  for (const [title, done, stopped, runs] of states) {
    test(`a file ${title} ${runs ? 'still runs' : 'runs no more'}`, () => {
      const work = workAfter([['file', 'f']]);
      Object.assign(work.file, {done, stopped});
      assert.equal(work.file.stillRuns(), runs);
      assert.equal(work.stop(), runs);
    });
  }

  test('of one file leaves the next file opened to run', () => {
    const work = workAfter([['file', 'f']]);
    work.stop();
    const next = work.openFile('g', 10);
    work.received(runsMessage(next.id, [fileRun(10)], true));
    assert.equal(work.count(), 1);
    assert.equal(next.done, true);
  });
});

describe('a file that could not be read on', () => {
  // What came before the worker said so, and whether the page is told: only
  // of the file shown while it still runs.
  const cases = [
    ['the file shown, while it runs', () => {}, true],
    ['a file opened before it', (work) => work.openFile('g', 10), false],
    ['the file shown, stopped', (work) => work.stop(), false],
    ['lines edited in since', (work) => work.edit('a'), false],
  ];
  for (const [title, before, told] of cases) {
    test(`${title}: ${told ? '' : 'not '}told`, () => {
      const unread = [];
      const work = new Work({unread: (file) => unread.push(file)});
      const file = work.openFile('f', 10);
      work.received(runsMessage(file.id, [fileRun(1), fileRun(2)], false));
      before(work);
      assert.equal(work.received(unreadMessage(file.id, 'it changed')), null);
      assert.deepEqual(unread, told ? [file] : []);
      assert.equal(file.unread, told ? 'it changed' : null);
      // The runs before stay, and the file runs no more.
      assert.equal(file.runs.length, 2);
      if (told) {
        assert.equal(file.stillRuns(), false);
        assert.equal(work.stop(), false);
      }
    });
  }
});

describe('the results in so far, from the top', () => {
  const growing = {status: 0, pieces: ['x'], ended: true, rest: true};
  test('of lines: up to the first without a result', () => {
    const work =
        workAfter([['edit', 'a\nb\na\nc\nd'], ['results', ['a', 'b', 'd']]]);
    assert.equal(work.resultsIn(), 3);
    assert.equal(work.wholeAt(0), true);
    work.received(resultsMessage([['c', result]]));
    assert.equal(work.resultsIn(), 5);
  });

  test('of a file: up to a result whose pieces still come', () => {
    const work = workAfter([['file', 'f']]);
    work.received(runsMessage(
        work.file.id, [fileRun(1), fileRun(2, {...growing, pieces: ['x']})],
        false));
    assert.equal(work.resultsIn(), 1);
    assert.equal(work.wholeAt(1), false);
    work.received(piecesMessage(['y'], true));
    assert.equal(work.resultsIn(), 2);
  });

  test('none before the first', () => {
    const work = workAfter([['edit', 'a\nb'], ['results', ['b']]]);
    assert.equal(work.resultsIn(), 0);
    assert.equal(work.wholeAt(0), false);
  });
});
