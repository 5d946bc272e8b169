// The runs of the program, over a stand-in for it that reads one line and
// answers by the line's first word: a line typed, with its line feed as
// from a pipe, and a file's runs one after another, each from where the one
// before left the file, going on past a line that gave back none of it.  A
// file is read in windows, and each file here runs over windows of every
// size from one byte up, so that every edge of a window falls on every byte:
// the runs must be those of the whole file read at once.
//
//   node --test test/runs.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {FileJob} from '../worker/file_job.js';
import {Runs} from '../worker/runs.js';
import {ProgramExit, WasiRun} from '../worker/wasi.js';

import {shownRun} from './made_up_run.js';

const lineFeed = 0x0a;
const ctrlZ = 0x1a;
const latin1 = (text) => Uint8Array.from(Buffer.from(text, 'latin1'));

// Stands for the program: reads a byte at a time, through the WASI layer,
// from where its run starts through the line's end (a line feed or a
// Ctrl-Z) and answers by the line's first word: `no` as a line without a
// clue word (status 1, a message); `bare` with a message of its own, status
// 3; `long` as a line too long, having read 2 bytes; `stay` with status 0,
// having given back all it read; `two` having read the next line too; `past`
// having read past the end of the input; `trap` trapping; `ok-` with the
// line's bytes and no CR LF; anything else with the line and a CR LF.  It
// keeps what each run was given.
function standIn() {
  const wasi = new WasiRun();
  const given = [];
  const memory = new WebAssembly.Memory({initial: 1});
  const view = new DataView(memory.buffer);
  const into = 16;
  // The next byte of standard input, or -1 at its end.
  const read = () => {
    view.setUint32(0, into, true);
    view.setUint32(4, 1, true);
    wasi.calls.fd_read(0, 0, 1, 8);
    return view.getUint32(8, true) === 1 ? view.getUint8(into) : -1;
  };
  // The bytes up to the line's end, which is read too.
  const readLine = () => {
    const bytes = [];
    for (let byte = read(); byte !== -1 && byte !== lineFeed && byte !== ctrlZ;
         byte = read()) {
      bytes.push(byte);
    }
    return Buffer.from(bytes).toString('latin1');
  };
  const write = (stream, text) => stream.add(latin1(text));
  const start = () => {
    const {input, read: from, seekable} = wasi;
    given.push({input: input.slice(), from, seekable});
    const word = readLine().split(' ')[0];
    const line = () => {
      const after = wasi.read;
      wasi.read = from;
      const text = readLine();
      wasi.read = after;
      return text;
    };
    switch (word) {
      case 'no':
        write(wasi.error, 'unshift: no clue word\n');
        throw new ProgramExit(1);
      case 'bare':
        write(wasi.error, 'bare words\n');
        throw new ProgramExit(3);
      case 'long':
        wasi.read = from + 2;
        write(wasi.error, 'unshift: the line is too long\n');
        throw new ProgramExit(2);
      case 'stay':
        wasi.read = from;
        return;
      case 'two': {
        const text = line();
        readLine();
        write(wasi.output, text + '\r\n');
        return;
      }
      case 'past':
        wasi.read = wasi.size + 10;
        return;
      case 'trap':
        throw new WebAssembly.RuntimeError('unreachable');
      case 'ok-':
        write(wasi.output, line());
        return;
      default:
        write(wasi.output, line() + '\r\n');
    }
  };
  const program = {
    wasi,
    instantiate: () => ({instance: {exports: {_start: start}}, memory}),
  };
  return {runs: new Runs(program), wasi, given};
}

describe('a line typed', () => {
  // The line, the bytes the program must be given, and what the run gives.
  const cases = [
    ['ok a', 'ok a\n', {status: 0, pieces: ['ok a'], ended: true}],
    ['ok- a', 'ok- a\n', {status: 0, pieces: ['ok- a'], ended: false}],
    [
      'ok \u00e9\u{1f600}', 'ok \xc3\xa9\xf0\x9f\x98\x80\n',
      {status: 0, pieces: ['ok \\xc3\\xa9\\xf0\\x9f\\x98\\x80'], ended: true}
    ],
    ['', '\n', {status: 0, pieces: [''], ended: true}],
    ['no a', 'no a\n', {status: 1, message: 'no clue word'}],
    ['bare', 'bare\n', {status: 3, message: 'bare words'}],
  ];
  for (const [line, input, result] of cases) {
    test(`${JSON.stringify(line)} is given as a pipe gives it`, () => {
      const {runs, given} = standIn();
      assert.deepEqual(runs.line(line), result);
      assert.deepEqual(
          given, [{input: latin1(input), from: 0, seekable: false}]);
    });
  }

  // Characters of each width in UTF-8, so many that the line's bytes are
  // more than a new worker's buffer for them holds.
  const long = [
    ['30,000 three-byte characters', '\u20ac'.repeat(30000)],
    ['21,846 three-byte characters', '\u4e00'.repeat(21846)],
    ['40,000 two-byte characters', '\u00e9'.repeat(40000)],
    ['20,000 four-byte characters', '\u{1f600}'.repeat(20000)],
    ['70,000 one-byte characters', 'b'.repeat(70000)],
  ];
  for (const [title, line] of long) {
    test(`a line of ${title} reaches the program whole`, () => {
      const {runs, given} = standIn();
      runs.line(line);
      assert.ok(
          Buffer.from(given[0].input).equals(Buffer.from(line + '\n', 'utf8')),
          `the program was given ${given[0].input.length} bytes`);
    });
  }

  test('a trap is told as the program stopping, with no status', () => {
    const {runs} = standIn();
    const result = runs.line('trap');
    assert.equal(result.status, null);
    assert.match(result.message, /^the program stopped: .*unreachable/);
  });

  test(
      'a line after a longer one, or after a message, gets only its own',
      () => {
        const {runs, given} = standIn();
        const long = 'ok ' +
            '\u00e9'.repeat(1 << 16);
        assert.equal(runs.line(long).pieces.join('').length, 3 + 8 * (1 << 16));
        assert.deepEqual(
            runs.line('no a'), {status: 1, message: 'no clue word'});
        assert.deepEqual(
            runs.line('ok b'), {status: 0, pieces: ['ok b'], ended: true});
        assert.deepEqual(given[2].input, latin1('ok b\n'));
      });
});

// Every run over the file as the schedule makes them, over windows of
// windowBytes, or of the whole file: each checked to start where the one
// before left the file, on a seekable input.
async function fileRuns(text, {headLength = 40, windowBytes} = {}) {
  const {runs, given} = standIn();
  const file = new Blob([latin1(text)]);
  const job = new FileJob(file, 1, headLength, {windowBytes});
  const made = [];
  let reads = 0;
  while (!job.done) {
    if (job.wanted !== null) {
      const {from, to} = job.wanted;
      job.take(new Uint8Array(await file.slice(from, to).arrayBuffer()));
      assert.ok(++reads <= 4 * text.length + 2, 'the windows do not end');
      continue;
    }
    const from = job.at;
    const run = runs.nextFileRun(job);
    if (run === null) continue;
    assert.equal(run.from, from, 'a run started elsewhere');
    assert.equal(given.at(-1).from, from, 'a run started elsewhere');
    assert.ok(given.at(-1).seekable, 'a file was not seekable');
    made.push(shownRun(run, headLength));
    assert.ok(made.length <= text.length + 1, 'the runs do not end');
  }
  return made;
}

const outcomes = (made) => made.map(
    ({head, headBytes, size, result, at, skippedTo}) =>
        ({head, headBytes, size, status: result.status, at, skippedTo}));

describe('a file\'s runs', () => {
  const run = (head, size, status, at, skippedTo = null, headBytes = size) =>
      ({head, headBytes, size, status, at, skippedTo});
  const cases = [
    [
      'answered lines, the last without a line end', 'ok a\nno b\nok c',
      [run('ok a', 4, 0, 5), run('no b', 4, 1, 10), run('ok c', 4, 0, 14)]
    ],
    ['the last line end ends the runs', 'ok a\n', [run('ok a', 4, 0, 5)]],
    ['an empty file, one run', '', [run('', 0, 0, 0)]],
    ['an empty line', '\nok', [run('', 0, 0, 1), run('ok', 2, 0, 3)]],
    [
      'a refused line, read in part, skipped past its line feed',
      'long xyz\nok a\n', [run('long xyz', 8, 2, 9, 9), run('ok a', 4, 0, 14)]
    ],
    [
      'a refused line skipped past the Ctrl-Z that ends it', 'long x\x1aok a\n',
      [run('long x', 6, 2, 7, 7), run('ok a', 4, 0, 12)]
    ],
    [
      'a refused last line without a line end', 'ok a\nlong x',
      [run('ok a', 4, 0, 5), run('long x', 6, 2, 11, 11)]
    ],
    [
      'a trap, skipped past', 'trap\nok a',
      [run('trap', 4, null, 5, 5), run('ok a', 4, 0, 9)]
    ],
    [
      'an answer that gave back all it read is skipped past, not run again',
      'stay\nok', [run('stay', 4, 0, 5, 5), run('ok', 2, 0, 7)]
    ],
    [
      'a read past the end stops at the end', 'past\nok', [run('past', 4, 0, 7)]
    ],
    [
      'a head without the CR of its CR LF', 'ok a\r\nok b\r\n',
      [run('ok a', 4, 0, 6), run('ok b', 4, 0, 12)]
    ],
    [
      'a CR kept before a Ctrl-Z, and a lone CR', 'ok a\r\x1aok\rb\n',
      [run('ok a\\x0d', 5, 0, 6), run('ok\\x0db', 4, 0, 11)]
    ],
  ];
  for (const [title, text, expected] of cases) {
    test(
        title,
        async () => assert.deepEqual(outcomes(await fileRuns(text)), expected));
  }

  // The head is as many whole escapes of the line as fit in its length.
  const heads = [
    [
      'ok ' +
          'x'.repeat(100),
      10, 'ok xxxxxxx', 10
    ],
    ['ok \x01\x01\x01', 10, 'ok \\x01', 4],
    ['ok \x01\x01\x01', 11, 'ok \\x01\\x01', 5],
    ['ok \\', 4, 'ok ', 3],
    ['ok \\', 5, 'ok \\\\', 4],
    ['ok a', 0, '', 0],
    [
      'long ' +
          'y'.repeat(30) + '\r\nok',
      12, 'long yyyyyyy', 12
    ],
    ['long y\r\nok', 12, 'long y', 6],
  ];
  for (const [text, headLength, head, headBytes] of heads) {
    test(`the head of ${JSON.stringify(text)} in ${headLength}`, async () => {
      const [first] = await fileRuns(text, {headLength});
      assert.deepEqual(
          [first.head, first.headBytes, first.size],
          [head, headBytes, text.split(/\r?\n/)[0].length]);
    });
  }

  // Where each run began: its byte offset and the number of the file's line
  // there, which only line feeds end (a CR or a Ctrl-Z ends none); whether
  // that is within the line, after a Ctrl-Z, and on one.
  const places = [
    ['lines', 'ok a\nok b\n\nok c', [[0, 1], [5, 2], [10, 3], [11, 4]]],
    ['CR LF', 'ok a\r\nok b\r\n', [[0, 1], [6, 2]]],
    ['a lone CR ends no line', 'ok\ra\nok b', [[0, 1], [5, 2]]],
    [
      'a Ctrl-Z ends a run, not a line', 'ok a\x1aok b\nok',
      [[0, 1], [5, 1, 'within'], [10, 2]]
    ],
    [
      'runs that start on a Ctrl-Z, at a line\'s start and within it',
      'ok a\n\x1aok b\x1a\x1aok\n',
      [
        [0, 1], [5, 2, 'on a Ctrl-Z'], [6, 2, 'within'],
        [11, 2, 'within', 'on a Ctrl-Z'], [12, 2, 'within']
      ]
    ],
    [
      'a run that read two lines', 'two a\nok b\nok c\nok d',
      [[0, 1], [11, 3], [16, 4]]
    ],
    [
      'a refused line skipped', 'long a\nlong\x1aok\nok',
      [[0, 1], [7, 2], [12, 2, 'within'], [15, 3]]
    ],
    ['an empty file', '', [[0, 1]]],
  ];
  for (const [title, text, expected] of places) {
    test(`where each run began: ${title}`, async () => {
      const made = await fileRuns(text);
      assert.deepEqual(
          made.map(
              ({from, line, withinLine, onCtrlZ}) =>
                  [from, line, ...(withinLine ? ['within'] : []),
                   ...(onCtrlZ ? ['on a Ctrl-Z'] : [])]),
          expected);
    });
  }

  // Every file above, and some whose refused lines span several small
  // windows, with CR LF pairs, Ctrl-Zs and a last line without a line feed
  // to fall on their edges.
  const edges = [
    'long ' +
        'z'.repeat(40) + '\r\nok a\r\n\r\nok b',
    'ok a\r\n\x1a\x1along q\r\x1a\nok\r\r\ntrap\r\n\rok c\r',
    'no a\nlong ' +
        'w\r'.repeat(20) + '\x1atwo b\r\nok c\nlong d',
  ];
  const files = [
    ...[...cases, ...places].map(([, text]) => [text, 40]),
    ...heads.map(([text, headLength]) => [text, headLength]),
    ...edges.map((text) => [text, 12]),
  ];
  for (const [text, headLength] of files) {
    test(`${JSON.stringify(text)} over windows of every size`, async () => {
      const whole = await fileRuns(text, {headLength});
      for (let windowBytes = 1; windowBytes <= text.length; ++windowBytes) {
        assert.deepEqual(
            await fileRuns(text, {headLength, windowBytes}), whole,
            `over windows of ${windowBytes} bytes`);
      }
    });
  }

  test(
      'the window is let go once the file is used up, not before', async () => {
        const {runs, wasi} = standIn();
        const file = new Blob([latin1('ok a\nlong b\n')]);
        const job = new FileJob(file, 1, 40);
        const {from, to} = job.wanted;
        job.take(new Uint8Array(await file.slice(from, to).arrayBuffer()));
        runs.nextFileRun(job);
        assert.equal(wasi.input, job.bytes);
        assert.equal(job.done, false);
        runs.nextFileRun(job);
        assert.equal(job.done, true);
        assert.equal(wasi.input, null);
      });
});
