// A slice's results cut into the messages that take them to the page:
// short enough each for the page to take in without a long task.

import {carriageReturn, lineFeed} from '../shared/copy_format.js';
import {outputMessage, piecesMessage, runsMessage} from '../shared/messages.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').Decoded} Decoded */
/** @typedef {import('../shared/messages.js').FromWorker} FromWorker */
/** @typedef {import('../shared/messages.js').ResultId} ResultId */
/** @typedef {import('../shared/messages.js').RawRun} RawRun */

// Taking in a message costs the page a task as long as the message is big,
// so a slice's results go in messages of at most about this many characters
// of pieces.
export const messageCharacters = 1 << 18;

/**
 * The pieces in groups of about messageCharacters characters.
 * @param {string[]} pieces
 */
function partsOf(pieces) {
  /** @type {string[][]} */
  const parts = [[]];
  let characters = 0;
  for (const piece of pieces) {
    if (characters + piece.length > messageCharacters && characters > 0) {
      parts.push([]);
      characters = 0;
    }
    parts[parts.length - 1].push(piece);
    characters += piece.length;
  }
  return parts;
}

/**
 * The messages for a slice's entries, each of them holding a result: cut
 * where the next entry's pieces would make a message too long, and after an
 * entry whose pieces go on in messages of their own.  message(part, last)
 * makes a message of a part of the list, or null for none; withResult(entry,
 * result) is the entry with another result; idOf(entry) names its result
 * to the page.  The entries are not changed.
 * @template E
 * @param {E[]} list
 * @param {(entry: E) => Result} resultOf
 * @param {(entry: E, result: Result) => E} withResult
 * @param {(entry: E) => ResultId} idOf
 * @param {(part: E[], last: boolean) => FromWorker | null} message
 * @returns {FromWorker[]}
 */
export function messagesOf(list, resultOf, withResult, idOf, message) {
  /** @type {FromWorker[]} */
  const messages = [];
  /** @type {E[]} */
  let part = [];
  let characters = 0;
  /** @param {boolean} last */
  const close = (last) => {
    const made = message(part, last);
    if (made) messages.push(made);
    part = [];
    characters = 0;
  };
  for (const entry of list) {
    const result = resultOf(entry);
    if (result.status !== 0) {
      part.push(entry);
      continue;
    }
    const decoded = /** @type {Decoded} */ (result);
    const parts = partsOf(decoded.pieces);
    const size = parts[0].reduce((sum, piece) => sum + piece.length, 0);
    if (characters + size > messageCharacters && part.length > 0) {
      close(false);
    }
    characters += size;
    if (parts.length === 1) {
      part.push(entry);
      continue;
    }
    part.push(withResult(entry, {...decoded, pieces: parts[0], rest: true}));
    close(false);
    const of = idOf(entry);
    parts.slice(1).forEach((pieces, index) => {
      messages.push(piecesMessage(of, pieces, index === parts.length - 2));
    });
  }
  close(true);
  return messages;
}

// A file's runs go in messages of at most about this many bytes of heads
// and output: packed, the page copies them into its columns at a cost that
// grows with their bytes alone.
export const messageBytes = 1 << 18;

/**
 * Where output longer than messageBytes is cut into messages: never
 * between the CR and the LF of a CR LF, which the page shows as one line
 * end only when both are in the same piece.
 * @param {Uint8Array} bytes
 * @returns {number[]} the end of each part
 */
function outputCuts(bytes) {
  const cuts = [];
  let at = 0;
  while (bytes.length - at > messageBytes) {
    let cut = at + messageBytes;
    if (bytes[cut - 1] === carriageReturn && bytes[cut] === lineFeed) --cut;
    cuts.push(cut);
    at = cut;
  }
  cuts.push(bytes.length);
  return cuts;
}

/**
 * The messages for a slice's runs over the file of that id, whether it is
 * used up after them, `at` where it is now and `line` the number of the line
 * there: cut where the next run's bytes
 * would make a message too long, and after a run whose output goes on in
 * messages of its own.  The runs are not changed.
 * @param {number} id
 * @param {RawRun[]} runs
 * @param {boolean} done
 * @param {number} at
 * @param {number} line
 * @returns {FromWorker[]}
 */
export function fileMessagesOf(id, runs, done, at, line) {
  /** @type {FromWorker[]} */
  const messages = [];
  /** @type {RawRun[]} */
  let part = [];
  let bytes = 0;
  /** @param {boolean} last */
  const close = (last) => {
    if (part.length > 0 || last) {
      messages.push(runsMessage(id, part, done && last, at, line));
    }
    part = [];
    bytes = 0;
  };
  for (const run of runs) {
    const {result} = run;
    const output = 'bytes' in result ? result.bytes : null;
    const size =
        run.head.length + (output ? Math.min(output.length, messageBytes) : 0);
    if (bytes + size > messageBytes && part.length > 0) close(false);
    bytes += size;
    if (output === null || output.length <= messageBytes) {
      part.push(run);
      continue;
    }
    const cuts = outputCuts(output);
    const first = {...result, bytes: output.subarray(0, cuts[0]), rest: true};
    part.push({...run, result: first});
    close(false);
    for (let i = 1; i < cuts.length; ++i) {
      messages.push(outputMessage(
          id, run.from, output.slice(cuts[i - 1], cuts[i]),
          i === cuts.length - 1));
    }
  }
  close(true);
  return messages;
}
