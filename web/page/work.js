// The work shown: the lines in the box, with each one's result kept by its
// text so that an edit runs only the lines it changed; or a file opened,
// whose runs show instead of the lines' until the lines are edited.  Newer
// work replaces older: what the worker sends of older work is let go.

import {readFromWorker, runsCount, runsEnd, sameResult, stillGrows} from '../shared/messages.js';

import {RunColumns} from './run_columns.js';

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('../shared/messages.js').Decoded} Decoded */
/** @typedef {import('../shared/messages.js').FileRun} FileRun */
/** @typedef {import('../shared/messages.js').ResultId} ResultId */
/**
 * An entry shown: its key, the line's text or the file's run, and its
 * result, undefined until it has one.
 * @typedef {{key: string | FileRun, result: Result | undefined}} Entry
 */

/**
 * The lines of the text: a line feed ends each, and text after the last one
 * is a line too.
 * @param {string} text
 */
function linesOf(text) {
  const found = text.split('\n');
  if (found[found.length - 1] === '') found.pop();
  return found;
}

/**
 * A file opened: its name and size, the worker's runs over it so far, how
 * far they have read, whether it is used up, whether it was stopped before,
 * and why the worker could not read it on, if it could not.
 */
export class OpenedFile {
  /**
   * @param {string} name
   * @param {number} size
   * @param {number} id
   */
  constructor(name, size, id) {
    this.name = name;
    this.size = size;
    this.id = id;
    this.runs = new RunColumns();
    this.at = 0;
    this.done = false;
    this.stopped = false;
    /** @type {string | null} */
    this.unread = null;
  }

  /**
   * Whether the worker still runs over it: not used up, nor stopped, nor
   * cut short by a read that failed.
   */
  stillRuns() {
    return !this.done && !this.stopped && this.unread === null;
  }
}

export class Work {
  /**
   * @param {{unread?: (file: OpenedFile) => void}} [told] told when the
   *     worker could not read on in the file shown
   */
  constructor({unread = () => {}} = {}) {
    this.unread = unread;
    /** @type {Map<string, Result>} by the line's text */
    this.resultOf = new Map();
    /** @type {string[]} */
    this.lines = [];
    /** @type {Map<string, number>} where each line is first, by its text */
    this.present = new Map();
    /** @type {OpenedFile | null} */
    this.file = null;
    this.filesOpened = 0;
    /**
     * The result whose pieces still come, and what names it.
     * @type {{of: ResultId, result: Decoded} | null}
     */
    this.growing = null;
  }

  /**
   * Takes the box's new text: the lines that the worker must run, in place
   * of those it was given before, and how many lines at the top are as
   * they were shown.
   * @param {string} text
   */
  edit(text) {
    const before = this.file ? [] : this.lines;
    this.file = null;
    const lines = linesOf(text);
    this.lines = lines;
    const present = new Map();
    lines.forEach((line, index) => {
      if (!present.has(line)) present.set(line, index);
    });
    this.present = present;
    // Results of lines gone are let go once they outnumber those present,
    // so that a keystroke does not walk them all.
    if (this.resultOf.size > 2 * present.size) {
      for (const line of this.resultOf.keys()) {
        if (!present.has(line)) this.resultOf.delete(line);
      }
    }
    // What waited for an earlier edit and is not in this one is never run.
    const waiting = [];
    for (const line of present.keys()) {
      if (!this.resultOf.has(line)) waiting.push(line);
    }
    let same = 0;
    const common = Math.min(before.length, lines.length);
    while (same < common && before[same] === lines[same]) ++same;
    return {waiting, same};
  }

  /**
   * Shows the file's runs from now on.
   * @param {string} name
   * @param {number} size
   */
  openFile(name, size) {
    this.file = new OpenedFile(name, size, ++this.filesOpened);
    return this.file;
  }

  /**
   * Stops the file that runs, keeping the runs in so far: whether there was
   * one, which the worker must then drop.
   */
  stop() {
    const {file} = this;
    if (!file?.stillRuns()) return false;
    file.stopped = true;
    return true;
  }

  /**
   * Takes in a message from the worker: the index of the first entry whose
   * result it changed, or null for none shown.  A message late for the file
   * it names, or pieces of a result other than the one growing, are let go
   * before they change anything.
   * @param {unknown} data
   * @returns {number | null}
   */
  received(data) {
    return readFromWorker(data, {
      pieces: (message) => this.morePieces(message),
      runs: (message) =>
          this.lateFor(message.file) ? null : this.fileRuns(message),
      output: (message) => this.moreOutput(message),
      results: (message) => {
        this.resultsArrived(
            message.results.map(([line, result]) => [{line}, result]));
        return this.lineResults(message);
      },
      // The worker's answer to a stop: the file's runs are let go already.
      stopped: () => null,
      // Each worker's asks for a window are answered to it by the pool.
      read: () => null,
      unread: (message) =>
          this.lateFor(message.file) ? null : this.fileUnread(message),
    });
  }

  /**
   * Whether what the worker says of the file of that id comes too late to
   * show: it is a file opened before this one, or before an edit, or one
   * that ran to its end, was stopped or could not be read on, after which
   * the worker may still send what it had made.
   * @param {number} id
   */
  lateFor(id) {
    return this.replacedFile(id) || !this.file?.stillRuns();
  }

  /**
   * Whether the file of that id is no longer the one shown: one opened
   * since, or an edit, replaced it.
   * @param {number} id
   */
  replacedFile(id) {
    return this.file?.id !== id;
  }

  /**
   * @param {import('../shared/messages.js').UnreadMessage} message
   * @returns {null}
   */
  fileUnread(message) {
    const file = /** @type {OpenedFile} */ (this.file);
    file.unread = message.why;
    this.unread(file);
    return null;
  }

  /**
   * A line's result whose pieces go on in messages of their own comes last
   * in its message.
   * @param {[ResultId, Result][]} arrived
   */
  resultsArrived(arrived) {
    const found = arrived.find(([, result]) => stillGrows(result));
    if (found)
      this.growing = {of: found[0], result: /** @type {Decoded} */ (found[1])};
  }

  /**
   * Adds the pieces to the line's result they name if it is the one
   * growing.  Any other has none to go on: it was let go as late, or ended.
   * @param {import('../shared/messages.js').PiecesMessage} message
   * @returns {null}
   */
  morePieces(message) {
    const {growing} = this;
    const {of} = message;
    if (!growing || !sameResult(growing.of, of)) return null;
    growing.result.pieces.push(...message.pieces);
    if (message.last) {
      growing.result.rest = false;
      this.growing = null;
    }
    return null;
  }

  /**
   * Adds output to the file's run it names, if that is the last one, whose
   * output still comes.  A file's run taken in still takes its output once
   * the file is stopped or used up, so that it shows whole; not once
   * another file or an edit replaced the file.
   * @param {import('../shared/messages.js').OutputMessage} message
   * @returns {null}
   */
  moreOutput(message) {
    if (this.replacedFile(message.file)) return null;
    const {runs} = /** @type {OpenedFile} */ (this.file);
    runs.appendOutput(message.from, message.bytes, message.last);
    return null;
  }

  /**
   * @param {import('../shared/messages.js').RunsMessage} message
   * @returns {null}
   */
  fileRuns(message) {
    const file = /** @type {OpenedFile} */ (this.file);
    file.runs.append(message);
    if (runsCount(message) > 0) file.at = runsEnd(message);
    file.done = message.done;
    return null;
  }

  /**
   * @param {import('../shared/messages.js').ResultsMessage} message
   * @returns {number | null}
   */
  lineResults(message) {
    // The list needs showing again from the first line that has a result
    // now, not from the top: results come in the order of the lines.
    let from = null;
    for (const [line, result] of message.results) {
      const index = this.present.get(line);
      if (index === undefined) continue;
      this.resultOf.set(line, result);
      if (!this.file && (from === null || index < from)) from = index;
    }
    return from;
  }

  /** How many entries there are to show, one a line or a file's run. */
  count() {
    return this.file ? this.file.runs.count : this.lines.length;
  }

  /**
   * How many entries from the top have their whole result in: the part
   * that a copy or a save may take before everything has run.
   */
  resultsIn() {
    const {file} = this;
    if (file) {
      // Every run has its result, and only the last can still grow.
      const {count, growing} = file.runs;
      return growing ? count - 1 : count;
    }
    const count = this.count();
    let index = 0;
    while (index < count && this.wholeAt(index)) ++index;
    return index;
  }

  /**
   * The results that a copy or save takes, as resultsIn counts them, held
   * as they are now whatever comes later: a file's runs only grow, and a
   * file opened or an edit replaces them rather than change them, but the
   * lines' results may be let go, so those are held here (no more than the
   * box holds lines).
   * @returns {import('./save_maker.js').Taken}
   */
  taken() {
    const count = this.resultsIn();
    const {file} = this;
    if (file) {
      const {runs} = file;
      return {count, resultAt: (index) => runs.resultAt(index)};
    }
    /** @type {Result[]} */
    const results = [];
    for (let i = 0; i < count; ++i) {
      results.push(/** @type {Result} */ (this.resultOf.get(this.lines[i])));
    }
    return {count, resultAt: (index) => results[index]};
  }

  /**
   * Whether the entry's result is in with all its pieces.
   * @param {number} index
   */
  wholeAt(index) {
    const {file} = this;
    if (file) return index < file.runs.count - (file.runs.growing ? 1 : 0);
    const {result} = this.entryAt(index);
    return result !== undefined && !stillGrows(result);
  }

  /**
   * @param {number} index
   * @returns {Entry}
   */
  entryAt(index) {
    if (this.file) return this.file.runs.entryAt(index);
    const line = this.lines[index];
    return {key: line, result: this.resultOf.get(line)};
  }
}
