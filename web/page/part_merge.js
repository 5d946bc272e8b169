// The messages of a file's parts, each run in a worker of its own, made one
// stream in the file's order, as one worker running the whole file would
// send it: a part's messages are held until every part before it is in,
// then handed on with its lines counted from the file's start.  Where a
// part's runs do not end where the next part begins (a run read across the
// split), the parts after it are let go and the runs go on from where that
// part's left the file, as a part of their own to the file's end.

import {endsGrowing, runsAfterLines, runsEnd} from '../shared/messages.js';

/** @typedef {import('./file_parts.js').Part} Part */
/** @typedef {import('../shared/messages.js').FromWorker} FromWorker */

export class PartMerge {
  /**
   * @param {Part[]} parts following one another, to the file's end
   * @param {(message: FromWorker) => void} handOn takes the stream
   * @param {(part: Part, after: Part, dropped: Part[]) => void} runOn told
   *     to run the part that goes on after the part `after`, in place of
   *     the parts dropped, whose messages are let go from then on
   * @param {() => void} [allIn] told once the last part is all in, with
   *     the pieces of its last result
   */
  constructor(parts, handOn, runOn, allIn = () => {}) {
    /** @type {Part[]} */
    this.parts = [...parts];
    this.handOn = handOn;
    this.runOn = runOn;
    this.allIn = allIn;
    // The part whose messages are handed on as they come, the line feeds
    // before it, and where its runs have left the file so far.
    this.current = 0;
    this.linesBefore = 0;
    /** @type {number | null} */
    this.reach = null;
    // Once the current part's last runs are in, the line feeds before the
    // next part.
    /** @type {number | null} */
    this.linesAfter = null;
    /** @type {Map<Part, FromWorker[]>} messages of the later parts */
    this.held = new Map();
  }

  /**
   * After a stop: the parts after the current one are let go with what
   * they sent, so that nothing runs on past it, not even from a run read
   * across the split; the current part's messages still come, for the
   * rest of a result still growing.
   */
  stop() {
    for (const gone of this.parts.splice(this.current + 1)) {
      this.held.delete(gone);
    }
  }

  /** The part whose messages are handed on as they come, if one is. */
  currentPart() {
    return this.parts[this.current];
  }

  /**
   * A message from the worker that runs the part.  A part let go, or one
   * that no longer belongs to the merge, has its message let go too.
   * @param {Part} part
   * @param {FromWorker} message
   */
  take(part, message) {
    const index = this.parts.indexOf(part);
    if (index < this.current) return;
    if (index > this.current) {
      const held = this.held.get(part);
      if (held) {
        held.push(message);
      } else {
        this.held.set(part, [message]);
      }
      return;
    }
    this.pass(message);
  }

  /**
   * Hands on a message of the current part; once it is all in (its last
   * runs, and the last pieces of their last result if it still grows), the
   * next part's held messages follow.
   * @param {FromWorker} message
   */
  pass(message) {
    if (message.type === 'pieces' || message.type === 'output') {
      this.handOn(message);
      if (message.last && this.linesAfter !== null) this.partIn();
      return;
    }
    if (message.type !== 'runs') {
      this.handOn(message);
      return;
    }
    const last = this.current === this.parts.length - 1;
    const {done, line} = message;
    this.reach = runsEnd(message);
    const growing = endsGrowing(message);
    this.handOn(runsAfterLines(message, this.linesBefore, done && last));
    if (!done) return;
    this.linesAfter = this.linesBefore + line - 1;
    if (!growing) this.partIn();
  }

  // The current part is all in: the next goes on from where its runs left
  // the file, if that is where the next begins.
  partIn() {
    if (this.current === this.parts.length - 1) {
      ++this.current;
      this.allIn();
      return;
    }
    const part = this.parts[this.current];
    const {reach} = this;
    ++this.current;
    this.linesBefore = /** @type {number} */ (this.linesAfter);
    this.linesAfter = null;
    this.reach = null;
    if (reach !== this.parts[this.current].from) {
      // A run read across the split: the runs from where it left the file
      // begin at no split point, so the parts after are run again as one.
      const dropped = this.parts.splice(this.current);
      for (const gone of dropped) this.held.delete(gone);
      const goesOn = {
        from: /** @type {number} */ (reach),
        to: dropped[dropped.length - 1].to,
      };
      this.parts.push(goesOn);
      this.runOn(goesOn, part, dropped);
      return;
    }
    const next = this.parts[this.current];
    const held = this.held.get(next) ?? [];
    this.held.delete(next);
    for (const message of held) this.take(next, message);
  }
}
