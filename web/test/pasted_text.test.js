// A paste too large for the box: when it is taken as a file, and the bytes
// of that file, which must be those that the box would give the program.

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {boxCharacters, boxLineCharacters, pastedBytes, tooLargeForBox} from '../page/pasted_text.js';

describe('the bytes of a paste taken as a file', () => {
  const cases = [
    ['empty', '', []],
    ['plain lines', 'ab\ncd\n', [...Buffer.from('ab\ncd\n')]],
    ['CR LF made a line feed', 'ab\r\ncd', [...Buffer.from('ab\ncd')]],
    ['a lone CR made a line feed', 'ab\rcd\r', [...Buffer.from('ab\ncd\n')]],
    [
      'CR CR LF made two line feeds, LF CR two', 'a\r\r\nb\n\rc',
      [...Buffer.from('a\n\nb\n\nc')]
    ],
    [
      'non-ASCII as UTF-8', 'é日\u{1F600}',
      [0xc3, 0xa9, 0xe6, 0x97, 0xa5, 0xf0, 0x9f, 0x98, 0x80]
    ],
    ['other control bytes kept', '\t\x01\0\x1a', [0x09, 0x01, 0x00, 0x1a]],
  ];
  for (const [name, text, bytes] of cases) {
    test(name, () => {
      const got = pastedBytes(text);
      assert.ok(got instanceof Uint8Array);
      assert.deepEqual([...got], bytes);
    });
  }
});

describe('which pastes the box does not take', () => {
  const short = 'uif mjof\n';
  const kibi = 'a'.repeat(1023) + '\n';
  const cases = [
    ['empty', '', false],
    [
      'all the characters that the box takes',
      kibi.repeat(boxCharacters / kibi.length), false
    ],
    [
      'one character more', kibi.repeat(boxCharacters / kibi.length) + 'a', true
    ],
    [
      'short lines up to the limit', short.repeat(boxCharacters / short.length),
      false
    ],
    ['a line at the limit of one line', 'a'.repeat(boxLineCharacters), false],
    [
      'a line one character over it, among short ones',
      `${short}${'\t'.repeat(boxLineCharacters + 1)}\n${short}`, true
    ],
    [
      'lines at the limit, ended by CR, CR LF and LF',
      ['\r', '\r\n', '\n']
          .map((end) => 'a'.repeat(boxLineCharacters) + end)
          .join(''),
      false
    ],
  ];
  for (const [name, text, expected] of cases) {
    test(name, () => assert.equal(tooLargeForBox(text), expected));
  }
});
