// The messages between the page and the worker, made and read here alone.
// The page sends the module's bytes once, then what to run: lines, or a
// file, whose windows the worker asks the page for as its runs go (WebKit
// reads no file from disk in a worker).  The worker answers each slice
// of its work with the lines' results or the file's runs, cut into messages
// short enough that the page takes each in as a short task: a long decoded
// result goes with its first pieces and is marked `rest`, and the rest follow
// at once in messages of their own, the last one marked so.

/**
 * What a run gave: a decoded result, escaped as the copy holds it, in
 * pieces, without the last CR LF of the output and whether it had one; or
 * the exit status (null if the module stopped without one) and the
 * program's message, escaped.
 * @typedef {{status: 0, pieces: string[], ended: boolean, rest?: boolean}}
 *     Decoded
 * @typedef {{status: number | null, message: string}} Unanswered
 * @typedef {Decoded | Unanswered} Result
 */

/**
 * Whether pieces of the result are still to come in messages of their own.
 * @param {Result} result
 * @returns {result is Decoded}
 */
export const stillGrows = (result) => 'rest' in result && result.rest === true;

/**
 * A run over a file: the byte offset where it began, and the number of the
 * file's line there (1 and up: one more than the line feeds before it), the
 * head of that line (as many of its bytes as fit in the head's length
 * escaped, and how many), the line's size without its line end, whether
 * the run began within the line (after a Ctrl-Z) rather than at its start,
 * and on a Ctrl-Z, the result, where the next run starts, and the same
 * again if this one gave back none of the file, else null.
 * @typedef {{from: number, line: number, head: string, headBytes: number,
 *     size: number, withinLine: boolean, onCtrlZ: boolean, result: Result,
 *     at: number, skippedTo: number | null}} FileRun
 */

/**
 * From the page: the module, the lines to run in place of any that wait,
 * or a file to run instead, of that size, with how many escaped characters
 * of each line's head to give back; a window of the file of that id that
 * the worker asked for, or why it could not be read; or a stop, which drops
 * the file under way.
 * @typedef {{type: 'module', moduleBytes: Uint8Array<ArrayBuffer>}}
 *     ModuleMessage
 * @typedef {{type: 'lines', lines: string[]}} LinesMessage
 * @typedef {{type: 'file', size: number, id: number, headLength: number}}
 *     FileMessage
 * @typedef {{type: 'window', file: number, bytes: Uint8Array<ArrayBuffer> |
 *     null, why: string}} WindowMessage
 * @typedef {{type: 'stop'}} StopMessage
 * @typedef {ModuleMessage | LinesMessage | FileMessage | WindowMessage |
 *     StopMessage} ToWorker
 */

/**
 * From the worker: results of lines, with their lines; runs over the file
 * of that id, and whether it is used up after them; or the next pieces of
 * the last result marked `rest`; or the answer to a stop, sent once the file
 * is dropped, after which no run of it comes; or, for the file of that id,
 * the window of its bytes from `from` to `to` that the runs wait for; or
 * that it could not be read on past its last run, and why, after which no
 * run of it comes either.
 * @typedef {[string, Result]} LineResult
 * @typedef {{type: 'results', results: LineResult[]}} ResultsMessage
 * @typedef {{type: 'runs', file: number, runs: FileRun[], done: boolean}}
 *     RunsMessage
 * @typedef {{type: 'pieces', pieces: string[], last: boolean}} PiecesMessage
 * @typedef {{type: 'stopped'}} StoppedMessage
 * @typedef {{type: 'read', file: number, from: number, to: number}}
 *     ReadMessage
 * @typedef {{type: 'unread', file: number, why: string}}
 *     UnreadMessage
 * @typedef {ResultsMessage | RunsMessage | PiecesMessage | StoppedMessage |
 *     ReadMessage | UnreadMessage} FromWorker
 */

/** @param {Uint8Array<ArrayBuffer>} moduleBytes @returns {ModuleMessage} */
export const moduleMessage = (moduleBytes) => ({type: 'module', moduleBytes});
/** @param {string[]} lines @returns {LinesMessage} */
export const linesMessage = (lines) => ({type: 'lines', lines});
/**
 * @param {number} size @param {number} id @param {number} headLength
 * @returns {FileMessage}
 */
export const fileMessage = (size, id, headLength) =>
    ({type: 'file', size, id, headLength});
/**
 * @param {number} file @param {Uint8Array<ArrayBuffer> | null} bytes
 * @param {string} why
 * @returns {WindowMessage}
 */
export const windowMessage = (file, bytes, why) =>
    ({type: 'window', file, bytes, why});
/** @returns {StopMessage} */
export const stopMessage = () => ({type: 'stop'});

/** @param {LineResult[]} results @returns {ResultsMessage} */
export const resultsMessage = (results) => ({type: 'results', results});
/**
 * @param {number} file @param {FileRun[]} runs @param {boolean} done
 * @returns {RunsMessage}
 */
export const runsMessage = (file, runs, done) =>
    ({type: 'runs', file, runs, done});
/** @param {string[]} pieces @param {boolean} last @returns {PiecesMessage} */
export const piecesMessage = (pieces, last) => ({type: 'pieces', pieces, last});
/** @returns {StoppedMessage} */
export const stoppedMessage = () => ({type: 'stopped'});
/**
 * @param {number} file @param {number} from @param {number} to
 * @returns {ReadMessage}
 */
export const readMessage = (file, from, to) => ({type: 'read', file, from, to});
/**
 * @param {number} file @param {string} why
 * @returns {UnreadMessage}
 */
export const unreadMessage = (file, why) => ({type: 'unread', file, why});

/**
 * What a message that no reader knows looks like, for the error that
 * refuses it: its type, or its keys when it has no type.
 * @param {unknown} data
 */
function described(data) {
  if (typeof data !== 'object' || data === null) return String(data);
  if ('type' in data) return `type ${JSON.stringify(data.type)}`;
  return `keys ${JSON.stringify(Object.keys(data))}`;
}

/**
 * @template R
 * @typedef {{module: (message: ModuleMessage) => R,
 *     lines: (message: LinesMessage) => R,
 *     file: (message: FileMessage) => R,
 *     window: (message: WindowMessage) => R,
 *     stop: (message: StopMessage) => R}} ToWorkerReaders
 */

/**
 * Hands a message that came to the worker to the reader of its type.  Any
 * other message is refused with an error: taken for another kind, it would
 * run or show the wrong thing without a word.
 * @template R
 * @param {unknown} data
 * @param {ToWorkerReaders<R>} read
 * @returns {R}
 */
export function readToWorker(data, read) {
  const message = /** @type {ToWorker | null | undefined} */ (data);
  switch (message?.type) {
    case 'module':
      return read.module(message);
    case 'lines':
      return read.lines(message);
    case 'file':
      return read.file(message);
    case 'window':
      return read.window(message);
    case 'stop':
      return read.stop(message);
    default:
      throw new TypeError(
          `the worker got a message it does not know: ${described(data)}`);
  }
}

/**
 * @template R
 * @typedef {{results: (message: ResultsMessage) => R,
 *     runs: (message: RunsMessage) => R,
 *     pieces: (message: PiecesMessage) => R,
 *     stopped: (message: StoppedMessage) => R,
 *     read: (message: ReadMessage) => R,
 *     unread: (message: UnreadMessage) => R}} FromWorkerReaders
 */

/**
 * Hands a message that came from the worker to the reader of its type, and
 * refuses any other with an error, as readToWorker does.
 * @template R
 * @param {unknown} data
 * @param {FromWorkerReaders<R>} read
 * @returns {R}
 */
export function readFromWorker(data, read) {
  const message = /** @type {FromWorker | null | undefined} */ (data);
  switch (message?.type) {
    case 'results':
      return read.results(message);
    case 'runs':
      return read.runs(message);
    case 'pieces':
      return read.pieces(message);
    case 'stopped':
      return read.stopped(message);
    case 'read':
      return read.read(message);
    case 'unread':
      return read.unread(message);
    default:
      throw new TypeError(
          `the page got a message it does not know: ${described(data)}`);
  }
}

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
 * result) is the entry with another result.  The entries are not changed.
 * @template E
 * @param {E[]} list
 * @param {(entry: E) => Result} resultOf
 * @param {(entry: E, result: Result) => E} withResult
 * @param {(part: E[], last: boolean) => FromWorker | null} message
 * @returns {FromWorker[]}
 */
export function messagesOf(list, resultOf, withResult, message) {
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
    parts.slice(1).forEach((pieces, index) => {
      messages.push(piecesMessage(pieces, index === parts.length - 2));
    });
  }
  close(true);
  return messages;
}
