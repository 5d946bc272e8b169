// A file's run as the page keeps it, made up for the tests of the parts
// that read runs, so that each spells only the fields it is about.

import {RunColumns} from '../page/run_columns.js';
import {escapedHead, escapedPieces, unescaped} from '../shared/copy_format.js';

/**
 * A file's run of these fields, beside a made-up result.
 * @param {object} fields
 */
export function madeUpRun(fields) {
  return {
    from: 0,
    line: 1,
    head: 'abc',
    headBytes: 3,
    size: 3,
    withinLine: false,
    onCtrlZ: false,
    result: {status: 1, message: ''},
    at: 4,
    skippedTo: null,
    ...fields,
  };
}

/**
 * A run as the worker makes it, from one as the page shows it: its head's
 * bytes and its output's, from their escapes.
 * @param {object} run
 */
export function rawRun({head, headBytes, result, ...fields}) {
  const bytes = unescaped(head).subarray(0, headBytes);
  if (!('pieces' in result)) return {...fields, head: bytes, result};
  const {pieces, ...rest} = result;
  return {
    ...fields,
    head: bytes,
    result: {...rest, bytes: unescaped(pieces.join(''))},
  };
}

/**
 * A run as the page shows it, from one as the worker makes it, with heads
 * of headLength characters.
 * @param {object} run
 * @param {number} headLength
 */
export function shownRun({head, result, ...fields}, headLength) {
  const shown = {...fields, ...escapedHead(head, 0, head.length, headLength)};
  if (!('bytes' in result)) return {...shown, result};
  const {bytes, ...rest} = result;
  return {...shown, result: {...rest, pieces: escapedPieces(bytes)}};
}

/**
 * The runs of a runs message as the page shows them.
 * @param {object} message
 */
export function runsOf(message) {
  const columns = new RunColumns();
  columns.append(message);
  return Array.from(
      {length: columns.count}, (_, index) => columns.entryAt(index).key);
}
