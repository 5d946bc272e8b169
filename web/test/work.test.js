// The work that the page shows, as the text box is edited: which lines the
// worker must run, how many lines at the top are as they were shown, and
// which results are kept for lines that may come back.
//
//   node --test test/work.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {Work} from '../page/work.js';
import {linesMessage, outputMessage, piecesMessage, resultsMessage, runsMessage as packedMessage, unreadMessage} from '../shared/messages.js';

import {rawRun} from './made_up_run.js';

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
  withinLine: false,
  onCtrlZ: false,
  result: given,
  at,
  skippedTo: null
});

// A runs message of those runs, as the worker packs them.
const runsMessage = (id, runs, done) =>
    packedMessage(id, runs.map(rawRun), done);

// More output of the file's run from `from`, of these characters.
const output = (id, from, text, last) =>
    outputMessage(id, from, new TextEncoder().encode(text), last);

// The output of a file's run as the page has it now.
const outputAt = (work, index) => work.file.runs.resultAt(index).pieces;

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
      assert.equal(file.runs.count, 2);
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
    work.received(output(work.file.id, 1, 'y', true));
    assert.equal(work.resultsIn(), 2);
  });

  test('none before the first', () => {
    const work = workAfter([['edit', 'a\nb'], ['results', ['b']]]);
    assert.equal(work.resultsIn(), 0);
    assert.equal(work.wholeAt(0), false);
  });
});

describe('a message that comes too late or belongs to nothing', () => {
  const grows = () => ({status: 0, pieces: ['x'], ended: true, rest: true});
  // What happens before a growing run of the first file comes, which makes
  // it late, and what is then shown.
  const late = [
    ['a file opened since', (work) => work.openFile('g', 10)],
    ['lines edited in since', (work) => work.edit('a')],
    ['the file stopped', (work) => work.stop()],
    [
      'the file used up',
      (work) => work.received(runsMessage(work.file.id, [fileRun(1)], true))
    ],
  ];
  for (const [title, before] of late) {
    test(`runs after ${title} change nothing, nor do their pieces`, () => {
      const work = new Work();
      const {id} = work.openFile('f', 10);
      before(work);
      const shown = work.count();
      const run = fileRun(2, grows());
      assert.equal(work.received(runsMessage(id, [run], false)), null);
      assert.equal(work.growing, null, 'a late result taken as growing');
      assert.equal(work.count(), shown);
      assert.equal(work.received(output(id, 1, 'y', true)), null);
      assert.equal(work.count(), shown);
    });
  }

  test('pieces with no result growing are let go', () => {
    const work = new Work();
    assert.equal(work.received(piecesMessage({line: 'a'}, ['x'], true)), null);
    work.edit('a');
    work.received(resultsMessage([['a', result]]));
    assert.equal(work.received(piecesMessage({line: 'a'}, ['x'], false)), null);
    assert.equal(work.wholeAt(0), true);
  });

  test('pieces of the file shown go on its growing run', () => {
    const work = new Work();
    const {id} = work.openFile('f', 10);
    const run = fileRun(2, grows());
    work.received(runsMessage(id, [run], false));
    // The entry read while its output still comes grows with it.
    const {result: shown} = work.entryAt(0);
    work.received(output(id, 1, 'y', false));
    work.received(output(id, 1, 'z', true));
    assert.deepEqual(shown.pieces, ['x', 'y', 'z']);
    assert.equal(shown.rest, false);
    assert.equal(outputAt(work, 0).join(''), 'xyz');
    assert.equal(work.wholeAt(0), true);
  });

  // A line 'a' and a file's run from byte 1 grow; what happens between
  // their first pieces and the next, which name them, and whether those
  // next pieces still go on.
  const between = [
    ['nothing, for the line', 'line', () => {}, true],
    ['an edit that keeps the line', 'line', (work) => work.edit('b\na'), true],
    ['nothing, for the run', 'file', () => {}, true],
    ['the file stopped', 'file', (work) => work.stop(), true],
    [
      'the file used up', 'file',
      (work) => work.received(runsMessage(work.file.id, [], true)), true
    ],
    ['a file opened since', 'file', (work) => work.openFile('g', 10), false],
    ['lines edited in since', 'file', (work) => work.edit('a'), false],
  ];
  for (const [title, kind, meanwhile, taken] of between) {
    test(`pieces after ${title} ${taken ? 'go on' : 'are let go'}`, () => {
      const work = new Work();
      const grown = grows();
      let of ;
      if (kind === 'line') {
        work.edit('a');
        work.received(resultsMessage([['a', grown]]));
        of = {line: 'a'};
      } else {
        const {id} = work.openFile('f', 10);
        work.received(runsMessage(id, [fileRun(2, grown)], false));
        of = {file: id, from: 1};
      }
      meanwhile(work);
      if (kind === 'line') {
        work.received(piecesMessage(of, ['y'], true));
        assert.deepEqual(grown.pieces, taken ? ['x', 'y'] : ['x']);
        assert.equal(grown.rest, !taken);
        return;
      }
      work.received(output(of.file, of.from, 'y', true));
      if (work.file?.id === of.file) {
        assert.deepEqual(outputAt(work, 0), taken ? ['xy'] : ['x']);
        assert.equal(work.wholeAt(0), taken);
      } else {
        assert.equal(taken, false);
      }
    });
  }

  test('pieces that name another result, or one ended, are let go', () => {
    const work = new Work();
    const {id} = work.openFile('f', 10);
    const grown = grows();
    work.received(runsMessage(id, [fileRun(1), fileRun(2, grown)], false));
    work.received(output(id, 0, 'no', true));
    work.received(output(id + 1, 1, 'no', true));
    work.received(piecesMessage({line: 'a'}, ['no'], true));
    assert.deepEqual(outputAt(work, 1), ['x']);
    work.received(output(id, 1, 'y', true));
    work.received(output(id, 1, 'z', true));
    assert.deepEqual(outputAt(work, 1), ['xy']);
    assert.equal(work.wholeAt(1), true);
  });

  test('one of a type the reader does not know is refused', () => {
    const work = new Work();
    assert.throws(() => work.received(linesMessage([])), /type "lines"/);
    assert.throws(() => work.received(null), /null/);
    assert.equal(work.count(), 0);
  });
});
