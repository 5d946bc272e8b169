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
 * A run over a file as the page shows it: the byte offset where it began,
 * and the number of the file's line there (1 and up: one more than the line
 * feeds before it), the head of that line (as many of its bytes as fit in
 * the head's length escaped, and how many), the line's size without its
 * line end, whether the run began within the line (after a Ctrl-Z) rather
 * than at its start, and on a Ctrl-Z, the result, where the next run
 * starts, and the same again if this one gave back none of the file, else
 * null.  The page makes one only for a run it reads: it keeps a file's runs
 * in columns (run_columns.js).
 * @typedef {{from: number, line: number, head: string, headBytes: number,
 *     size: number, withinLine: boolean, onCtrlZ: boolean, result: Result,
 *     at: number, skippedTo: number | null}} FileRun
 */

/**
 * What a run over a file gave, as the worker has it: a decoded result's
 * output as the bytes written, without the last CR LF and whether it had
 * one, `rest` if more of them follow in messages of their own; or a result
 * without an answer, as for a line.
 * @typedef {{status: 0, bytes: Uint8Array, ended: boolean, rest?: boolean}}
 *     DecodedBytes
 * @typedef {DecodedBytes | Unanswered} RawResult
 */

/**
 * A run over a file as the worker made it: a FileRun with its line's first
 * bytes (as many as the head's length could show) in place of the head, and
 * its output's bytes in place of escaped pieces.
 * @typedef {{from: number, line: number, head: Uint8Array, size: number,
 *     withinLine: boolean, onCtrlZ: boolean, result: RawResult, at: number,
 *     skippedTo: number | null}} RawRun
 */

/**
 * A message's runs packed in columns, one entry a run, so that the page
 * takes them in without an object a run: where each began, its line
 * number, its line's size, its flags (runFlags), its outcome (0 for a
 * decoded result, else 1 and up into `unanswered`), how many bytes of its
 * line's head it holds, and where its bytes end in `bytes`: the head's
 * bytes, then the output's.  `at` is where the last run left the file.
 * @typedef {{count: number, at: number, from: Float64Array<ArrayBuffer>,
 *     line: Float64Array<ArrayBuffer>, size: Float64Array<ArrayBuffer>,
 *     flags: Uint8Array<ArrayBuffer>, outcomes: Uint32Array<ArrayBuffer>,
 *     unanswered: Unanswered[], heads: Uint8Array<ArrayBuffer>,
 *     ends: Uint32Array<ArrayBuffer>, bytes: Uint8Array<ArrayBuffer>}}
 *     PackedRuns
 */

/**
 * The bits of a packed run's flags.  `skipped`: it gave back none of the
 * file, so the next run starts past its line (where the next run begins);
 * `rest`: more of its output follows in messages of their own.
 */
export const runFlags = {
  withinLine: 1,
  onCtrlZ: 2,
  ended: 4,
  skipped: 8,
  rest: 16,
};

// A head is kept in a byte's count of its bytes: no head is longer than
// this, since every byte escapes to at least one character and the page
// asks for heads of fewer characters.
export const mostHeadBytes = 255;

/**
 * What tells a result without an answer from another: its status and its
 * message.
 * @param {Unanswered} result
 */
export const unansweredKey = ({status, message}) => `${status} ${message}`;

/**
 * The runs packed in columns.  Each head must be at most mostHeadBytes.
 * @param {RawRun[]} runs
 * @param {number} at where the last run left the file
 * @returns {PackedRuns}
 */
export function packedRuns(runs, at) {
  const count = runs.length;
  let length = 0;
  for (const run of runs) {
    length += run.head.length;
    if ('bytes' in run.result) length += run.result.bytes.length;
  }
  const packed = {
    count,
    at,
    from: new Float64Array(count),
    line: new Float64Array(count),
    size: new Float64Array(count),
    flags: new Uint8Array(count),
    outcomes: new Uint32Array(count),
    /** @type {Unanswered[]} */
    unanswered: [],
    heads: new Uint8Array(count),
    ends: new Uint32Array(count),
    bytes: new Uint8Array(length),
  };
  /** @type {Map<string, number>} */
  const outcomeOf = new Map();
  let end = 0;
  runs.forEach((run, i) => {
    const {result, head} = run;
    if (head.length > mostHeadBytes) {
      throw new RangeError(`a head of ${head.length} bytes`);
    }
    packed.from[i] = run.from;
    packed.line[i] = run.line;
    packed.size[i] = run.size;
    let flags = (run.withinLine ? runFlags.withinLine : 0) |
        (run.onCtrlZ ? runFlags.onCtrlZ : 0) |
        (run.skippedTo !== null ? runFlags.skipped : 0);
    packed.heads[i] = head.length;
    packed.bytes.set(head, end);
    end += head.length;
    if ('bytes' in result) {
      if (result.ended) flags |= runFlags.ended;
      if (result.rest) flags |= runFlags.rest;
      packed.bytes.set(result.bytes, end);
      end += result.bytes.length;
    } else {
      const key = unansweredKey(result);
      let outcome = outcomeOf.get(key);
      if (outcome === undefined) {
        packed.unanswered.push(
            {status: result.status, message: result.message});
        outcome = packed.unanswered.length;
        outcomeOf.set(key, outcome);
      }
      packed.outcomes[i] = outcome;
    }
    packed.flags[i] = flags;
    packed.ends[i] = end;
  });
  return packed;
}

/**
 * Where the last run of a runs message left the file: where the next one
 * starts.
 * @param {RunsMessage} message
 */
export const runsEnd = (message) => message.runs.at;

/**
 * How many runs a runs message holds.
 * @param {RunsMessage} message
 */
export const runsCount = (message) => message.runs.count;

/**
 * Adds `base` to the line number of each run of the message, in place: for
 * runs counted from a line other than the first.
 * @param {RunsMessage} message
 * @param {number} base
 */
export function shiftLines(message, base) {
  const {line, count} = message.runs;
  for (let i = 0; i < count; ++i) line[i] += base;
}

/**
 * The columns of a runs message, which the page copies into its own.
 * @param {RunsMessage} message
 */
export const runColumnsOf = (message) => message.runs;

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
 * of that id, packed, whether it (or the part of it given) is used up after
 * them, and the number of the line where they left the file; or the next
 * pieces of the line's result named, which came marked `rest`, or the next
 * bytes of output of the file's run that began at `from`, which came
 * marked so; or the answer to a stop, sent
 * once the file is dropped, after which no run of it comes; or, for the file of
 * that id, the window of its bytes from `from` to `to` that the runs wait for;
 * or that it could not be read on past its last run, and why, after which no
 * run of it comes either.
 * @typedef {[string, Result]} LineResult
 * @typedef {{type: 'results', results: LineResult[]}} ResultsMessage
 * @typedef {{type: 'runs', file: number, runs: PackedRuns, done: boolean,
 *     line: number}} RunsMessage
 * @typedef {{type: 'pieces', of: ResultId, pieces: string[], last: boolean}}
 *     PiecesMessage
 * @typedef {{type: 'output', file: number, from: number,
 *     bytes: Uint8Array<ArrayBuffer>, last: boolean}} OutputMessage
 * @typedef {{type: 'stopped'}} StoppedMessage
 * @typedef {{type: 'read', file: number, from: number, to: number}}
 *     ReadMessage
 * @typedef {{type: 'unread', file: number, why: string}}
 *     UnreadMessage
 * @typedef {ResultsMessage | RunsMessage | PiecesMessage | OutputMessage |
 *     StoppedMessage | ReadMessage | UnreadMessage} FromWorker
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
 * @param {number} file @param {RawRun[]} runs @param {boolean} done
 * @param {number} [at] where the last run left the file, if there is none
 * @param {number} [line] the number of the line there
 * @returns {RunsMessage}
 */
export const runsMessage = (file, runs, done, at = 0, line = 1) => ({
  type: 'runs',
  file,
  runs: packedRuns(runs, runs.length > 0 ? runs[runs.length - 1].at : at),
  done,
  line
});
/**
 * @param {number} file @param {number} from
 * @param {Uint8Array<ArrayBuffer>} bytes @param {boolean} last
 * @returns {OutputMessage}
 */
export const outputMessage = (file, from, bytes, last) =>
    ({type: 'output', file, from, bytes, last});

/**
 * What a message from the worker hands over rather than copies: the
 * buffers of packed runs and of output, which the worker made for it.
 * @param {FromWorker} message
 * @returns {Transferable[]}
 */
export function transferFromWorker(message) {
  if (message.type === 'output') return [message.bytes.buffer];
  if (message.type !== 'runs') return [];
  const {from, line, size, flags, outcomes, heads, ends, bytes} = message.runs;
  return [from, line, size, flags, outcomes, heads, ends, bytes].map(
      (column) => column.buffer);
}

/**
 * Whether the message's last run has a result whose output is still to
 * come in messages of its own.
 * @param {RunsMessage} message
 */
export function endsGrowing({runs}) {
  const {count, flags} = runs;
  return count > 0 && (flags[count - 1] & runFlags.rest) !== 0;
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
  // place rather than copied.
  if (lines !== 0) shiftLines(message, lines);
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
    case 'output':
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
 *     output: (message: OutputMessage) => R,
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
    case 'output':
      return read.output(message);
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
