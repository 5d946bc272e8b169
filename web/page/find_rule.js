// What a search of the results finds, by one of three ways: text, in any
// case, within what a result shows as the program's answer (a decoded
// result's output, escapes and all, or the message of one without an
// answer); a line number, the results of the runs that began on that line
// of the file, or of that line of the box; a byte offset, the result of
// the run that read that byte of the file.

import {shownPiece} from '../shared/copy_format.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {'text' | 'line' | 'byte'} FindBy */
/**
 * A search: the text in lower case, the line number or the byte offset.
 * @typedef {{by: 'text', text: string} | {by: 'line', line: number} |
 *     {by: 'byte', byte: number}} Query
 */

/** @type {Record<FindBy, string>} */
const numberNames = {
  text: '',
  line: 'A line number',
  byte: 'A byte offset',
};

/**
 * The search that what was typed asks for, found by `by`: null when it asks
 * for none, and for a number that cannot be one, a sentence that says why.
 * A number may have the separators that the page writes, as 40,000 does.
 * @param {FindBy} by
 * @param {string} typed
 * @returns {Query | string | null}
 */
export function queryOf(by, typed) {
  if (by === 'text')
    return typed === '' ? null : {by, text: typed.toLowerCase()};
  const digits = typed.replace(/[\s,_]/g, '');
  if (digits === '') return null;
  const value = /^\d+$/.test(digits) ? Number(digits) : NaN;
  if (!Number.isSafeInteger(value)) {
    return `${numberNames[by]} is a whole number, in digits.`;
  }
  if (by === 'line') {
    return value === 0 ? 'Lines are numbered from 1.' : {by, line: value};
  }
  return {by, byte: value};
}

/**
 * Whether the text, in lower case, is within the decoded result's output as
 * shown, in any case: a match may span two of its pieces.
 * @param {string[]} pieces
 * @param {string} text
 */
function outputHas(pieces, text) {
  let tail = '';
  for (const piece of pieces) {
    const shown = tail + shownPiece(piece).toLowerCase();
    if (shown.includes(text)) return true;
    tail = text.length > 1 ? shown.slice(-(text.length - 1)) : '';
  }
  return false;
}

/**
 * Whether the entry at index, with its key and result, is a match; one whose
 * result is not in is none.
 * @param {Query} query
 * @param {number} index
 * @param {string | FileRun} key
 * @param {Result | undefined} result
 */
export function matches(query, index, key, result) {
  switch (query.by) {
    case 'line':
      return (typeof key === 'string' ? index + 1 : key.line) === query.line;
    case 'byte':
      // A line of the box has no place in a file.
      return typeof key !== 'string' && key.from <= query.byte &&
          query.byte < key.at;
    case 'text':
      if (result === undefined) return false;
      if ('pieces' in result) return outputHas(result.pieces, query.text);
      return result.message.toLowerCase().includes(query.text);
  }
}
