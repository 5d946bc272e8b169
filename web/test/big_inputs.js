// The big inputs whose frames the browser tests and the page benchmark
// measure, the same in both: 10,000 short lines pasted, a file of 4 MiB in
// 40,000 lines chosen, and two pasted lines of 1 MiB, one of tabs (each a
// line end in the result) and one of 0x01 bytes (each escaped).  Each input
// is made into a folder by make(), which says what kind of input it is and
// what the expected results are made from, and given to a page by give().

import {writeFileSync} from 'node:fs';
import path from 'node:path';

import {mebibyte} from './native.js';
import {openFile, paste} from './page_driver.js';
import {numberedLines, shifted} from './test_lines.js';

// Words of every length, the clue words among them; the long ones alone
// make a line without an answer.
const words = [
  'the', 'this', 'that', 'cat', 'end', 'word', 'line', 'zebra', 'quick',
  'brown', 'jumps', 'over', 'lazy', 'hello', 'world', 'shifted'
];
const longWords = words.filter((word) => word.length > 4);

/**
 * A line of the file, of `length` bytes: words shifted by as many places as
 * its index, and every fifth line of long words alone.
 * @param {number} index
 * @param {number} length
 */
function fileLine(index, length) {
  const chosen = index % 5 === 4 ? longWords : words;
  let text = '';
  for (let i = index; text.length < length; ++i) {
    text += chosen[(i * 7) % chosen.length] + ' ';
  }
  return shifted(text.slice(0, length), index % 26);
}

/** @param {string} text */
const pasted = (text) => ({
  make: (folder) => {
    const file = path.join(folder, 'pasted.txt');
    writeFileSync(file, text);
    return {kind: 'pasted file', text, file};
  },
  give: (page, {text}) => paste(page, text),
});

export function bigInputs() {
  return [
    {
      name: '10,000 lines pasted',
      make: () => ({
        kind: 'lines',
        lines: numberedLines(10000),
      }),
      give: (page, {lines}) => paste(page, lines.join('\n')),
    },
    {
      name: 'a file of 4 MiB in 40,000 lines',
      // 200 lines, each ended by a line feed, 200 times over: 4.2 MB.
      make: (folder) => {
        const distinct = Array.from({length: 200}, (_, i) => fileLine(i, 104));
        const repeats = 200;
        const name = 'lines.txt';
        const file = path.join(folder, name);
        writeFileSync(file, (distinct.join('\n') + '\n').repeat(repeats));
        return {kind: 'file', name, file, distinct, repeats};
      },
      give: (page, {file}) => openFile(page, 'chosen', file),
    },
    {
      name: 'a line of 1 MiB of tabs pasted',
      ...pasted(
          'sgd ' +
          '\t'.repeat(mebibyte - 4)),
    },
    {
      name: 'a line of 1 MiB of 0x01 pasted',
      ...pasted(
          'sgd ' +
          '\x01'.repeat(mebibyte - 4)),
    },
  ];
}
