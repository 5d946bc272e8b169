// The copy's format on its own: each byte escaped, a result cut into pieces
// that each show alone and join back to the same bytes, and a line without
// an answer.
//
//   node --test test/copy_format.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {addCopiedLine, addOutput, escaped, escapedByte, escapedPieces, pieceCharacters, pieceLineEnds, shownPiece, unescaped as unescapedBytes} from '../shared/copy_format.js';

// The bytes that a text in the copy's format stands for; it fails on a
// backslash that begins no escape, as in a piece cut inside one.
function unescaped(text) {
  const bytes = [];
  for (let i = 0; i < text.length;) {
    if (text[i] !== '\\') {
      bytes.push(text.charCodeAt(i++));
    } else if (text[i + 1] === '\\') {
      bytes.push(0x5c);
      i += 2;
    } else {
      const hex = text.slice(i + 1, i + 4);
      assert.match(hex, /^x[0-9a-f]{2}$/, `no escape at ${i}`);
      bytes.push(parseInt(hex.slice(1), 16));
      i += 4;
    }
  }
  return Uint8Array.from(bytes);
}

// Bytes of every kind from a fixed seed, for results of any size.
function mixedBytes(size, seed) {
  const bytes = new Uint8Array(size);
  let state = seed;
  for (let i = 0; i < size; ++i) {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    const pick = state % 8;
    // Mostly plain text, with CR LFs, backslashes and other bytes.
    bytes[i] = pick < 4 ? 0x61 + state % 26 :
        pick === 4      ? 0x0d :
        pick === 5      ? 0x0a :
        pick === 6      ? 0x5c :
                          state % 256;
  }
  return bytes;
}

const repeated = (text, count) =>
    Uint8Array.from(Buffer.from(text.repeat(count), 'latin1'));

describe('escaping', () => {
  test('each byte, and all of them back', () => {
    // Each kind of byte at its bounds, and a few between.
    const cases = [
      [0x00, '\\x00'], [0x09, '\\x09'], [0x0a, '\\x0a'], [0x0d, '\\x0d'],
      [0x1a, '\\x1a'], [0x1f, '\\x1f'], [0x20, ' '],     [0x30, '0'],
      [0x41, 'A'],     [0x5b, '['],     [0x5c, '\\\\'],  [0x5d, ']'],
      [0x78, 'x'],     [0x7e, '~'],     [0x7f, '\\x7f'], [0x80, '\\x80'],
      [0xab, '\\xab'], [0xe9, '\\xe9'], [0xff, '\\xff'],
    ];
    for (const [byte, expected] of cases) {
      assert.equal(escapedByte[byte], expected, `byte ${byte}`);
    }
    // Every byte comes back from printable ASCII alone, and from the fewest
    // characters that can bring it back: the 94 other printable bytes as
    // themselves, the backslash doubled and the other 161 bytes in four
    // characters each.  So no printable byte but the backslash is escaped.
    const all = Uint8Array.from({length: 256}, (_, byte) => byte);
    const texts = {escaped: escaped(all), escapedByte: escapedByte.join('')};
    for (const [name, text] of Object.entries(texts)) {
      assert.match(text, /^[ -~]*$/, name);
      assert.equal(text.length, 94 + 2 + 161 * 4, name);
      assert.deepEqual(unescaped(text), all, name);
    }
  });

  // The page's own way back, for Save output, beside this file's.
  const back = [
    ['every byte', Uint8Array.from({length: 256}, (_, byte) => byte)],
    [
      'every byte after a backslash',
      Uint8Array.from({length: 512}, (_, i) => i % 2 ? i >> 1 : 0x5c)
    ],
    ['escapes as text', repeated('\\x41\\\\x0d', 3)],
    ['nothing', new Uint8Array(0)],
    ['bytes of every kind, piece by piece', mixedBytes(100000, 11)],
  ];
  for (const [title, bytes] of back) {
    test(`back to bytes: ${title}`, () => {
      const pieces = escapedPieces(bytes);
      const joined = Buffer.concat(pieces.map(unescapedBytes));
      assert.deepEqual(joined, Buffer.from(bytes));
      assert.deepEqual(joined, Buffer.from(unescaped(escaped(bytes))));
    });
  }
});

describe('the output of a result', () => {
  const cases = [
    [
      'decoded, with its CR LF',
      {status: 0, pieces: ['a\\\\b', '\\x0d\\x0ac'], ended: true},
      'a\\b\r\nc\r\n'
    ],
    [
      'decoded, without one', {status: 0, pieces: ['a\\x00'], ended: false},
      'a\x00'
    ],
    ['decoded to nothing', {status: 0, pieces: [''], ended: true}, '\r\n'],
    ['no answer', {status: 1, message: 'no clue word'}, ''],
    ['refused', {status: 2, message: 'too long'}, ''],
    ['failed', {status: null, message: 'trap'}, ''],
  ];
  for (const [title, result, output] of cases) {
    test(title, () => {
      const parts = [];
      addOutput(
          {
            escaped: (text) => parts.push(unescapedBytes(text)),
            bytes: (bytes) => parts.push(bytes),
          },
          result);
      assert.deepEqual(Buffer.concat(parts), Buffer.from(output, 'latin1'));
    });
  }
});

describe('pieces', () => {
  const cases = [
    ['nothing', new Uint8Array(0)],
    ['plain text of many pieces', repeated('abcdefg', 50000)],
    ['a CR LF where a piece would end', repeated('a', pieceCharacters - 4)],
    ['CR LFs alone, more than a piece takes', repeated('\r\n', 5000)],
    ['backslashes alone', repeated('\\', 40000)],
    ['bytes of every kind', mixedBytes(300000, 7)],
  ];
  // The CR LF that straddles the end of the first piece's characters.
  cases[2][1] = Uint8Array.from([...cases[2][1], 0x0d, 0x0a, 0x62]);
  for (const [title, bytes] of cases) {
    test(title, () => {
      const pieces = escapedPieces(bytes);
      assert.ok(pieces.length >= 1);
      // Each piece alone is whole escapes, so the pieces' bytes join back.
      const back = pieces.map(unescaped);
      assert.deepEqual(Buffer.concat(back), Buffer.from(bytes));
      assert.equal(pieces.join(''), escaped(bytes));
      back.forEach((piece, i) => {
        const lineEnds = Buffer.from(piece).toString('latin1').split('\r\n');
        assert.ok(
            lineEnds.length - 1 <= pieceLineEnds,
            `piece ${i} has more than ${pieceLineEnds} CR LFs`);
        if (i + 1 < back.length) {
          assert.ok(
              !(piece.at(-1) === 0x0d && back[i + 1][0] === 0x0a),
              `a CR LF is split after piece ${i}`);
          // A piece goes past the limit by a CR LF's two escapes at most.
          const crLf = '\\x0d\\x0a'.length;
          assert.ok(
              pieces[i].length < pieceCharacters + crLf, `piece ${i} is long`);
        }
      });
    });
  }
});

describe('a piece as shown', () => {
  const cases = [
    ['a CR LF is a line end', 'a\\x0d\\x0ab', 'a\nb'],
    ['a CR or an LF alone is not', 'a\\x0d b\\x0a', 'a\\x0d b\\x0a'],
    [
      'a backslash and x0d as text is not a CR', 'a\\\\x0d\\x0d\\x0a',
      'a\\\\x0d\n'
    ],
    ['a doubled backslash stays doubled', '\\\\\\\\', '\\\\\\\\'],
  ];
  for (const [title, piece, shown] of cases) {
    test(title, () => assert.equal(shownPiece(piece), shown));
  }
});

describe('the copy\'s line of a result', () => {
  const cases = [
    [
      'decoded', {status: 0, pieces: ['ab', 'c\\\\'], ended: true},
      ['ab', 'c\\\\', '\n']
    ],
    [
      'no answer', {status: 1, message: 'no clue word'},
      ['\\? no answer (exit status 1): no clue word\n']
    ],
    [
      'refused', {status: 2, message: 'a line too long'},
      ['\\? refused (exit status 2): a line too long\n']
    ],
    [
      'stopped without a status', {status: null, message: 'trap'},
      ['\\? failed (no exit status): trap\n']
    ],
  ];
  for (const [title, result, parts] of cases) {
    test(title, () => {
      const copied = ['before'];
      addCopiedLine(copied, result);
      assert.deepEqual(copied, ['before', ...parts]);
    });
  }
});
