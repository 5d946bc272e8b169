// The messages between the page and the worker, made and read here alone.
// The page sends the module's bytes once, then what to run: lines, or a
// file, whose windows the worker asks the page for as its runs go (WebKit
// reads no file from disk in a worker).  The worker answers each slice
// of its work with the lines' results or the file's runs, cut into messages
// short enough that the page takes each in as a short task: a long decoded
// result goes with its first pieces and is marked `rest`, and the rest follow
// at once in messages of their own, each naming the result it goes on, the
// last one marked so.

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
 * Which result the pieces of a message go on, by what the page and the
 * worker both know of it: a line's text, whose result the page keeps by it,
 * or the file of that id and the byte offset where the run began, which no
 * other run of the file begins at (each moves the file on, or ends it).
 * @typedef {{line: string} | {file: number, from: number}} ResultId
 */

/**
 * Whether the two name the same result.
 * @param {ResultId} one
 * @param {ResultId} other
 */
export function sameResult(one, other) {
  if ('line' in one) return 'line' in other && one.line === other.line;
  return 'file' in other && one.file === other.file && one.from === other.from;
}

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
 * of each line's head to give back, and the part of it to run, from byte
 * `from` to `to` (its line numbers counted from 1 at `from`); a window of the
 * file of that id that the worker asked for, or why it could not be read; or a
 * stop, which drops the file under way.
 * @typedef {{type: 'module', moduleBytes: Uint8Array<ArrayBuffer>}}
 *     ModuleMessage
 * @typedef {{type: 'lines', lines: string[]}} LinesMessage
 * @typedef {{type: 'file', size: number, id: number, headLength: number,
 *     from: number, to: number}} FileMessage
 * @typedef {{type: 'window', file: number, bytes: Uint8Array<ArrayBuffer> |
 *     null, why: string}} WindowMessage
 * @typedef {{type: 'stop'}} StopMessage
 * @typedef {ModuleMessage | LinesMessage | FileMessage | WindowMessage |
 *     StopMessage} ToWorker
 */

/**
 * From the worker: results of lines, with their lines; runs over the file
 * of that id, whether it (or the part of it given) is used up after them,
 * and the number of the line where they left the file; or the next pieces of
 * the result named, which came marked `rest`; or the answer to a stop, sent
 * once the file is dropped, after which no run of it comes; or, for the file of
 * that id, the window of its bytes from `from` to `to` that the runs wait for;
 * or that it could not be read on past its last run, and why, after which no
 * run of it comes either.
 * @typedef {[string, Result]} LineResult
 * @typedef {{type: 'results', results: LineResult[]}} ResultsMessage
 * @typedef {{type: 'runs', file: number, runs: FileRun[], done: boolean,
 *     line: number}} RunsMessage
 * @typedef {{type: 'pieces', of: ResultId, pieces: string[], last: boolean}}
 *     PiecesMessage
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
 * @param {number} [from] @param {number} [to]
 * @returns {FileMessage}
 */
export const fileMessage = (size, id, headLength, from = 0, to = size) =>
    ({type: 'file', size, id, headLength, from, to});
/**
 * @param {number} file @param {Uint8Array<ArrayBuffer> | null} bytes
 * @param {string} why
 * @returns {WindowMessage}
 */
export const windowMessage = (file, bytes, why) =>
    ({type: 'window', file, bytes, why});
/** @returns {StopMessage} */
export const stopMessage = () => ({type: 'stop'});

/**
 * What a message from the page hands over rather than copies: the bytes of
 * the module and of a window, which the page has no more use for once sent.
 * @param {ToWorker} message
 * @returns {Transferable[]}
 */
export function transferOf(message) {
  if (message.type === 'module') return [message.moduleBytes.buffer];
  if (message.type === 'window' && message.bytes) return [message.bytes.buffer];
  return [];
}

/** @param {LineResult[]} results @returns {ResultsMessage} */
export const resultsMessage = (results) => ({type: 'results', results});
/**
 * @param {number} file @param {FileRun[]} runs @param {boolean} done
 * @param {number} [line]
 * @returns {RunsMessage}
 */
export const runsMessage = (file, runs, done, line = 1) =>
    ({type: 'runs', file, runs, done, line});

/**
 * The runs that the message carries.
 * @param {RunsMessage} message
 */
export const runsOf = (message) => message.runs;

/**
 * Where the message's runs left the file: the last one's `at`, or null if
 * it carries none.
 * @param {RunsMessage} message
 */
export function runsReach({runs}) {
  return runs.length > 0 ? runs[runs.length - 1].at : null;
}

/**
 * Whether the message's last run has a result whose pieces are still to
 * come in messages of their own.
 * @param {RunsMessage} message
 */
export function endsGrowing({runs}) {
  return runs.length > 0 && stillGrows(runs[runs.length - 1].result);
}

/**
 * The message, as the page takes it, when its runs come from a part of the
 * file after `lines` line feeds: each run's line counted from the file's
 * start, and whether it is the last of the file's runs.
 * @param {RunsMessage} message
 * @param {number} lines
 * @param {boolean} done
 * @returns {RunsMessage}
 */
export function runsAfterLines(message, lines, done) {
  // The message is the page's own once it has come, so it is changed in
  // place rather than copied run by run.
  if (lines !== 0) {
    for (const run of message.runs) run.line += lines;
  }
  message.line += lines;
  message.done = done;
  return message;
}

/**
 * The id of the file that a message from the worker is about, or null for
 * one about lines, or a stop's answer.
 * @param {FromWorker} message
 * @returns {number | null}
 */
export function fileOf(message) {
  switch (message.type) {
    case 'runs':
    case 'read':
    case 'unread':
      return message.file;
    case 'pieces':
      return 'file' in message.of ? message.of.file : null;
    default:
      return null;
  }
}
/**
 * @param {ResultId} of @param {string[]} pieces @param {boolean} last
 * @returns {PiecesMessage}
 */
export const piecesMessage = (of, pieces, last) =>
    ({type: 'pieces', of, pieces, last});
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
