// A large file of short mixed lines, made afresh from a seed rather than
// stored, for the page's large-file benchmark (page_large_file.mjs):
//
//   node benchmark/large_file.mjs FILE [--size MIB] [--seed N]
//
// 100 MiB unless --size says otherwise (a fraction of a MiB too), seed 1
// unless given.  The same size and seed make the same bytes on any machine.
// The lines are 13.6 bytes on average, line end included, and about half of
// them decode: a clue word and a word or two, shifted; the rest are words
// with no clue word among them, a clue word where none counts (within a
// word, or with no separator after it), numbers, tabs and control bytes,
// accented letters in UTF-8, and empty lines.  Now and then a line ends in
// CR LF, and about one in a thousand holds a Ctrl-Z, where a run ends
// within its line.  The file ends with a whole line, at or just under the
// size.

import {createWriteStream} from 'node:fs';
import {fileURLToPath} from 'node:url';

export const mebibyte = 1 << 20;

// mulberry32: small, fast and the same everywhere, which is all a file
// made from a seed needs.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const clues = ['the ', 'this ', 'that ', 'the.'];
const words = [
  'a', 'is', 'of', 'cat', 'dog', 'end', 'red', 'sun', 'word', 'line', 'test',
  'blue', 'moon', 'quick', 'lazy', 'fox'
];
// None holds a clue word at its start.
const plainWords = [
  'zebra', 'quick', 'brown', 'jumps', 'over', 'lazy', 'hello', 'world', 'fox',
  'sky', 'map', 'is', 'of', 'a'
];

/**
 * The text with each letter from a to z moved `shift` places on.
 * @param {string} text @param {number} shift
 */
function shifted(text, shift) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    out += c >= 97 && c <= 122 ?
        String.fromCharCode(97 + (c - 97 + shift) % 26) :
        text[i];
  }
  return out;
}

/**
 * The lines' maker: each call gives the next line, its end included, as a
 * latin1 string (one character a byte).
 * @param {number} seed
 */
export function lineMaker(seed) {
  const next = random(seed);
  const below = (n) => Math.floor(next() * n);
  const pick = (list) => list[below(list.length)];
  const plain = (count) =>
      Array.from({length: count}, () => pick(plainWords)).join(' ');
  const line = () => {
    const kind = next();
    const shift = below(26);
    if (kind < 0.5) {
      // Decodes: the clue word first or after a word.
      const tail = Array.from({length: 2 + below(2)}, () => pick(words));
      const clue = pick(clues);
      const text = below(6) === 0 ? `${pick(words)} ${clue}${tail.join(' ')}` :
                                    clue + tail.join(' ');
      return shifted(text, shift);
    }
    if (kind < 0.75) return shifted(plain(2 + below(2)), shift);
    if (kind < 0.82)
      return shifted(pick(['othe ', 'bathe ', 'the']) + plain(2), shift);
    if (kind < 0.89) return `${below(1e6)} ${below(1e4)}`;
    if (kind < 0.94) return shifted(`${plain(1)}\t${below(100)}\x01`, shift);
    if (kind < 0.98) return shifted('caf\u00c3\u00a9 ' + plain(1), shift);
    return '';
  };
  return () => {
    let text = line();
    if (below(1000) === 0) {
      const at = below(text.length + 1);
      text = text.slice(0, at) + '\x1a' + text.slice(at);
    }
    return text + (below(100) === 0 ? '\r\n' : '\n');
  };
}

/**
 * Writes the file of `size` bytes or just under, made from `seed`, to
 * `file`; resolves to its size once it is all on disk.
 * @param {string} file @param {{size?: number, seed?: number}} options
 */
export async function writeLargeFile(
    file, {size = 100 * mebibyte, seed = 1} = {}) {
  const out = createWriteStream(file);
  const nextLine = lineMaker(seed);
  const chunk = 4 * mebibyte;
  let written = 0;
  let pending = '';
  for (let line = nextLine(); written + pending.length + line.length <= size;
       line = nextLine()) {
    pending += line;
    if (pending.length >= chunk) {
      written += pending.length;
      if (!out.write(Buffer.from(pending, 'latin1'))) {
        await new Promise((resolve) => out.once('drain', resolve));
      }
      pending = '';
    }
  }
  written += pending.length;
  out.end(Buffer.from(pending, 'latin1'));
  await new Promise((resolve, reject) => {
    out.on('finish', resolve);
    out.on('error', reject);
  });
  return written;
}

/**
 * The size and seed that --size MIB and --seed N name among `args`, and
 * the arguments left.
 * @param {string[]} args
 */
export function sizeAndSeed(args) {
  const left = [];
  const options = {size: 100 * mebibyte, seed: 1};
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--size' || args[i] === '--seed') {
      const value = Number(args[++i]);
      if (!(value > 0))
        throw new Error(`${args[i - 1]} wants a number above 0`);
      if (args[i - 1] === '--size') {
        options.size = Math.round(value * mebibyte);
      } else {
        options.seed = value;
      }
    } else {
      left.push(args[i]);
    }
  }
  return {...options, left};
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const {size, seed, left} = sizeAndSeed(process.argv.slice(2));
  if (left.length !== 1) {
    console.error(
        'usage: node benchmark/large_file.mjs FILE [--size MIB] [--seed N]');
    process.exit(2);
  }
  const written = await writeLargeFile(left[0], {size, seed});
  console.log(`${left[0]}: ${written} bytes, seed ${seed}`);
}
