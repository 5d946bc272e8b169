// The copy's format, which the worker writes and the page shows, copies and
// saves: a decoded result's bytes with printable ASCII as itself but the
// backslash, which is doubled, and every other byte as \x and two
// lower-case hex digits; a line without an answer as the mark, what became
// of it and the program's message.  A long result travels and shows in
// pieces, and a piece never splits an escape or a CR LF, so that each piece
// can be shown on its own.

const backslash = 0x5c;
export const carriageReturn = 0x0d;
export const lineFeed = 0x0a;

/** Each byte as the copy holds it, by its value. */
export const escapedByte = Array.from({length: 256}, (_, byte) => {
  if (byte === backslash) return '\\\\';
  if (byte >= 0x20 && byte <= 0x7e) return String.fromCharCode(byte);
  return '\\x' + byte.toString(16).padStart(2, '0');
});

// A long result goes to the page in pieces that it can show one at a time
// within a frame: each at most this many characters escaped, or this many
// CR LFs.
export const pieceCharacters = 32768;
export const pieceLineEnds = 2048;

// A byte that stands as itself, and a decoder for runs of them, which takes
// a megabyte of plain text far faster than a byte at a time.
const plain = (/** @type {number} */ byte) =>
    byte >= 0x20 && byte <= 0x7e && byte !== backslash;
const plainDecoder = new TextDecoder('latin1');

/**
 * The bytes escaped, in pieces, at least one.
 * @param {Uint8Array} bytes
 * @returns {string[]}
 */
export function escapedPieces(bytes) {
  const pieces = [];
  /** @type {string[]} */
  let parts = [];
  let characters = 0;
  let lineEnds = 0;
  for (let i = 0; i < bytes.length; ++i) {
    if (plain(bytes[i])) {
      let end = i + 1;
      const room = i + pieceCharacters - characters;
      while (end < bytes.length && end < room && plain(bytes[end])) ++end;
      parts.push(plainDecoder.decode(bytes.subarray(i, end)));
      characters += end - i;
      i = end - 1;
    } else {
      const part = escapedByte[bytes[i]];
      parts.push(part);
      characters += part.length;
      if (bytes[i] === lineFeed && i > 0 && bytes[i - 1] === carriageReturn) {
        ++lineEnds;
      }
    }
    const splitsLineEnd =
        bytes[i] === carriageReturn && bytes[i + 1] === lineFeed;
    if ((characters >= pieceCharacters || lineEnds === pieceLineEnds) &&
        !splitsLineEnd) {
      pieces.push(parts.join(''));
      parts = [];
      characters = 0;
      lineEnds = 0;
    }
  }
  if (parts.length > 0 || pieces.length === 0) pieces.push(parts.join(''));
  return pieces;
}

/**
 * @param {Uint8Array} bytes
 * @returns {string}
 */
export function escaped(bytes) {
  return escapedPieces(bytes).join('');
}

/**
 * A hex digit's value, by its character code: only the lower-case digits
 * that the copy writes.
 * @param {number} code
 */
const hexValue = (code) => code <= 0x39 ? code - 0x30 : code - 0x57;

/**
 * Writes the bytes that escaped text stands for into `into` from `at`, and
 * gives where they end: the inverse of escapedPieces for each piece, since
 * a piece holds whole escapes.  No escape stands for fewer characters than
 * its byte, so text.length bytes of room always do.
 * @param {string} text
 * @param {Uint8Array} into
 * @param {number} at
 */
export function unescapeInto(text, into, at) {
  let size = at;
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code !== backslash) {
      into[size++] = code;
    } else if (text.charCodeAt(i + 1) === backslash) {
      into[size++] = backslash;
      ++i;
    } else {
      into[size++] = 16 * hexValue(text.charCodeAt(i + 2)) +
          hexValue(text.charCodeAt(i + 3));
      i += 3;
    }
  }
  return size;
}

/**
 * The bytes that escaped text stands for, as unescapeInto writes them.
 * @param {string} text
 * @returns {Uint8Array<ArrayBuffer>}
 */
export function unescaped(text) {
  const bytes = new Uint8Array(text.length);
  return bytes.subarray(0, unescapeInto(text, bytes, 0));
}

/**
 * As many of the bytes from `from` up to `end` as fit in `length` characters
 * escaped, and how many bytes that is.
 * @param {Uint8Array} bytes
 * @param {number} from
 * @param {number} end
 * @param {number} length
 */
export function escapedHead(bytes, from, end, length) {
  let head = '';
  let at = from;
  while (at < end && head.length + escapedByte[bytes[at]].length <= length) {
    head += escapedByte[bytes[at++]];
  }
  return {head, headBytes: at - from};
}

/**
 * A piece as shown: each CR LF a line end.  This pattern holds only since
 * a piece starts where an escape does, so a backslash there is the start of
 * one.
 * @param {string} piece
 */
export function shownPiece(piece) {
  return piece.replace(
      /\\\\|\\x0d\\x0a/g, (found) => found === '\\\\' ? found : '\n');
}

/** @typedef {import('./messages.js').Decoded} Decoded */
/** @typedef {import('./messages.js').Unanswered} Unanswered */

// What a line without an answer starts with in the copy: never the start of
// a decoded result there, where a backslash is doubled or begins \x.
export const noAnswerMark = '\\?';

/**
 * What the page calls a run's outcome, by its exit status.
 * @param {{status: number | null}} result
 */
export function outcomeName(result) {
  if (result.status === 0) return 'decoded';
  if (result.status === 1) return 'no answer';
  if (result.status === 2) return 'refused';
  return 'failed';
}

/** @param {{status: number | null}} result */
export function statusText(result) {
  return result.status === null ? 'no exit status' :
                                  `exit status ${result.status}`;
}

// The lines without an answer made so far, by message and status: a
// program has few messages, and a copy of millions of runs makes each line
// once rather than once a run.  Let go when it grows past a few, so that
// messages of every kind cannot fill it.
/** @type {Map<string, Map<number | null, string>>} */
const unansweredLines = new Map();
const unansweredKept = 64;

/** @param {Unanswered} result */
function unansweredLine(result) {
  const {message, status} = result;
  let byStatus = unansweredLines.get(message);
  if (!byStatus) {
    if (unansweredLines.size >= unansweredKept) unansweredLines.clear();
    byStatus = new Map();
    unansweredLines.set(message, byStatus);
  }
  let line = byStatus.get(status);
  if (line === undefined) {
    line = `${noAnswerMark} ${outcomeName(result)} (${statusText(result)}): ${
        message}\n`;
    byStatus.set(status, line);
  }
  return line;
}

/**
 * Adds a result's line in the copy to parts: a decoded result's pieces, or
 * the line of one without an answer, and its line feed.  A saved file takes
 * the parts as they are: joined, the text of a huge file's results could
 * outgrow the longest string there may be.
 * @param {string[]} parts
 * @param {import('./messages.js').Result} result
 */
export function addCopiedLine(parts, result) {
  if (result.status !== 0) {
    parts.push(unansweredLine(/** @type {Unanswered} */ (result)));
  } else {
    parts.push(.../** @type {Decoded} */ (result).pieces, '\n');
  }
}

const crLf = Uint8Array.of(carriageReturn, lineFeed);

/**
 * Where the output of runs goes: text in the copy's format to be written as
 * the bytes it stands for, and bytes as they are.
 * @typedef {{escaped: (text: string) => void,
 *     bytes: (bytes: Uint8Array<ArrayBuffer>) => void}} OutputSink
 */

/**
 * Gives `out` the bytes that the run wrote to standard output: a decoded
 * result's, with its last CR LF if it had one; nothing for a run without an
 * answer, which writes only its message, to standard error.
 * @param {OutputSink} out
 * @param {import('./messages.js').Result} result
 */
export function addOutput(out, result) {
  if (result.status !== 0) return;
  const {pieces, ended} = /** @type {Decoded} */ (result);
  for (const piece of pieces) out.escaped(piece);
  if (ended) out.bytes(crLf);
}
