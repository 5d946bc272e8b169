// What an item of the list says, part by part: where its run began, its
// line's head, its outcome with its reason, and the note under a run that
// gave back none of the file.  An item's elements and the height reckoned
// for it before it is laid out are both made from these, so that the two
// cannot differ in what they hold.

import {outcomeName, statusText} from '../shared/copy_format.js';

import {counted, formatted} from './words.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/**
 * An item's texts.  `where` is null for a line typed or pasted, `note` for
 * a run with none to make.  The line under the head is `mark`, `lead` and
 * `reason` in turn: a decoded result's output follows in pieces of its own.
 * @typedef {{where: string | null, head: string, empty: boolean,
 *     kind: 'running' | 'decoded' | 'message', mark: string, lead: string,
 *     reason: string, note: string | null}} Texts
 */

// Each result is headed by its line, cut to this many characters.
export const lineHeadLength = 120;

/**
 * The rows that a text takes, each line of it at least one.
 * @param {string} text
 * @param {number} columns
 */
export function rowsOf(text, columns) {
  let rows = 0;
  let from = 0;
  for (;;) {
    const end = text.indexOf('\n', from);
    const length = (end < 0 ? text.length : end) - from;
    rows += Math.max(1, Math.ceil(length / columns));
    if (end < 0) return rows;
    from = end + 1;
  }
}

/**
 * The rows that a block of output takes: a line feed at its end closes its
 * last row and starts none.
 * @param {string} text
 * @param {number} columns
 */
export function outputRowsOf(text, columns) {
  return rowsOf(text.endsWith('\n') ? text.slice(0, -1) : text, columns);
}

/**
 * The heading of an entry: the line as typed, or as a file's bytes escaped,
 * cut short if long.
 * @param {string | FileRun} key
 * @param {number | undefined} fileSize
 */
function headOf(key, fileSize) {
  if (typeof key === 'string') {
    if (key === '') return {text: '(empty line)', empty: true};
    if (key.length <= lineHeadLength) return {text: key, empty: false};
    return {
      text: `${key.slice(0, lineHeadLength)}… (${
          counted(key.length, 'character')})`,
      empty: false
    };
  }
  // A run that begins on a Ctrl-Z has no line: its input ends before its
  // first byte.  Its head stands in for a line, as an empty line's does,
  // and says why.
  if (key.onCtrlZ)
    return {text: '(Ctrl-Z: the input ends at once)', empty: true};
  if (key.size === 0) {
    return {
      text: fileSize === 0 ? '(empty file)' : '(empty line)',
      empty: true
    };
  }
  if (key.headBytes === key.size) return {text: key.head, empty: false};
  return {text: `${key.head}… (${counted(key.size, 'byte')})`, empty: false};
}

/**
 * The note under a run that gave back none of the file, or null.
 * @param {string | FileRun} key
 * @param {number | undefined} fileSize
 */
function skippedNote(key, fileSize) {
  if (typeof key === 'string' || key.skippedTo === null ||
      fileSize === undefined) {
    return null;
  }
  return key.skippedTo === fileSize ?
      'The program gave back none of the file, and this line runs to its ' +
          'end: nothing is left to run.' :
      'The program gave back none of the file: the next run starts past ' +
          `this line's end, ${counted(key.skippedTo, 'byte')} into the file.`;
}

/**
 * What the item of an entry says, for a file of fileSize bytes if the
 * entry is a file's run.
 * @param {string | FileRun} key
 * @param {Result | undefined} result
 * @param {number | undefined} fileSize
 * @returns {Texts}
 */
export function textsOf(key, result, fileSize) {
  const {text: head, empty} = headOf(key, fileSize);
  // A run that began after a Ctrl-Z is on the same line as the one before.
  const where = typeof key === 'string' ?
      null :
      `${key.withinLine ? 'Within line' : 'Line'} ${
          formatted(key.line)}, from byte ${formatted(key.from)}`;
  const texts = {where, head, empty, reason: '', note: null};
  if (result === undefined) {
    return {...texts, kind: 'running', mark: '', lead: 'running…'};
  }
  const outcome = outcomeName(result);
  const mark = outcome[0].toUpperCase() + outcome.slice(1);
  if (result.status === 0) return {...texts, kind: 'decoded', mark, lead: ':'};
  return {
    ...texts,
    kind: 'message',
    mark,
    lead: ` (${statusText(result)}): `,
    reason: /** @type {{message: string}} */ (result).message,
    note: skippedNote(key, fileSize),
  };
}
