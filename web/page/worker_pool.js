// The page's workers: a file's runs split among as many as it is worth, up
// to the cores the browser reports, and their messages made one stream in
// the file's order, as one worker would send them; lines typed or pasted
// go to the first worker alone.  Each worker's window of the file is read
// for it and answered to it; a stop, an edit or a new file drops every
// part.  The workers are made as a file first needs them, each given the
// module first, and all but the first let go once its runs are all in.

import {fileMessage, fileOf, moduleMessage, readFromWorker, stopMessage, windowMessage} from '../shared/messages.js';

import {fileParts} from './file_parts.js';
import {PartMerge} from './part_merge.js';
import {WorkerLink} from './worker_link.js';

// The messages handed on in one task take about this long at most.
const sliceMilliseconds = 8;

/** @typedef {import('./file_parts.js').Part} Part */
/** @typedef {import('../shared/messages.js').ToWorker} ToWorker */
/** @typedef {import('../shared/messages.js').FromWorker} FromWorker */
/** @typedef {import('../shared/messages.js').ReadMessage} ReadMessage */
/** @typedef {import('../shared/messages.js').WindowMessage} WindowMessage */

/**
 * The file under way: its id, its merge, and the part each worker runs.
 * @typedef {{id: number, merge: PartMerge, partOf: Map<WorkerLink, Part>,
 *     headLength: number, size: number}} Running
 */

export class WorkerPool {
  /**
   * @param {() => Worker} make makes a worker, which has had no message
   * @param {Uint8Array<ArrayBuffer>} moduleBytes
   * @param {number} most how many workers there may be
   */
  constructor(make, moduleBytes, most) {
    this.make = make;
    this.moduleBytes = moduleBytes;
    this.most = Math.max(1, most);
    /** @type {WorkerLink[]} */
    this.links = [];
    /** @type {(data: unknown) => void} */
    this.received = () => {};
    /** @type {(message: ReadMessage) => Promise<WindowMessage>} */
    this.read = async ({file}) =>
        windowMessage(file, null, 'the page reads no file yet');
    /** @type {Running | null} */
    this.running = null;
    /** @type {Set<WorkerLink>} the workers given a part not yet stopped */
    this.busy = new Set();
    /** @type {FromWorker[]} the messages still to hand on, in turn */
    this.queue = [];
    this.slices = new MessageChannel();
    this.slices.port1.onmessage = () => this.handOnSlice();
    // The file given last, whose parts may still be being found.
    this.fileGiven = 0;
    this.linkAt(0);
  }

  /**
   * The worker of that place, made if it is not yet.
   * @param {number} index
   */
  linkAt(index) {
    while (this.links.length <= index) {
      const link = new WorkerLink(this.make());
      link.send(moduleMessage(this.moduleBytes.slice()));
      link.listen((data) => this.heard(link, data));
      this.links.push(link);
    }
    return this.links[index];
  }

  /**
   * Hands the message on in its turn.  A part's messages held while the
   * parts before it ran come all at once when the last of those is in:
   * they are handed on in slices of time, as they would have come from
   * one worker, so that the page stays responsive.
   * @param {FromWorker} message
   */
  handOn(message) {
    this.queue.push(message);
    if (this.queue.length === 1) this.slices.port2.postMessage(null);
  }

  handOnSlice() {
    const start = performance.now();
    let taken = 0;
    const {queue} = this;
    while (taken < queue.length &&
           (taken === 0 || performance.now() - start < sliceMilliseconds)) {
      this.received(queue[taken++]);
    }
    queue.splice(0, taken);
    if (queue.length > 0) this.slices.port2.postMessage(null);
  }

  /**
   * Hands the stream of messages to `received`, and each worker's read of
   * the file to `read`, whose answer goes back to that worker.
   * @param {(data: unknown) => void} received
   * @param {(message: ReadMessage) => Promise<WindowMessage>} read
   */
  listen(received, read) {
    this.received = received;
    this.read = read;
  }

  /**
   * Lines go to the first worker, in place of any file; a stop to every
   * worker that runs a part of the file.  The merge goes on over the part
   * whose messages are handed on, so that the last result handed on takes
   * its pieces still to come; the later parts, their messages held and
   * their workers, are let go.
   * @param {ToWorker} message
   */
  send(message) {
    if (message.type === 'file') {
      throw new Error('a file goes to the workers by runFile');
    }
    ++this.fileGiven;
    if (message.type === 'stop') {
      this.stopBusy([]);
      const {running} = this;
      if (running) {
        running.merge.stop();
        const part = running.merge.currentPart();
        this.letGo((link) => running.partOf.get(link) === part);
      }
      return;
    }
    this.running = null;
    this.stopBusy([this.links[0]]);
    this.links[0].send(message);
  }

  /**
   * Stops every worker that may run a part of a file let go, but those
   * `kept`, which are given other work instead, which replaces it.
   * @param {WorkerLink[]} kept
   */
  stopBusy(kept) {
    for (const link of this.busy) {
      if (!kept.includes(link)) link.send(stopMessage());
    }
    this.busy.clear();
  }

  /**
   * Runs the file, of that id, split among the workers.  Until its parts
   * are found nothing is sent; a stop, lines or another file given
   * meanwhile takes its place.
   * @param {Blob} file
   * @param {number} id
   * @param {number} headLength
   */
  async runFile(file, id, headLength) {
    const given = ++this.fileGiven;
    // The parts before go on while this one's are found, but none of their
    // messages is handed on.
    this.running = null;
    /** @type {Part[]} */
    let parts;
    try {
      parts = await fileParts(file, this.most);
    } catch {
      // The workers' own reads say why the file cannot be read.
      parts = [{from: 0, to: file.size}];
    }
    if (given !== this.fileGiven) return;
    const {size} = file;
    /** @type {Running} */
    const running = {
      id,
      size,
      headLength,
      partOf: new Map(),
      merge: new PartMerge(
          parts, (message) => this.handOn(message),
          (part, after) => this.runOn(part, after), () => this.allIn()),
    };
    this.running = running;
    const links = parts.map((_, index) => this.linkAt(index));
    this.stopBusy(links);
    parts.forEach((part, index) => this.give(links[index], part));
  }

  /**
   * @param {WorkerLink} link
   * @param {Part} part
   */
  give(link, part) {
    const running = /** @type {Running} */ (this.running);
    running.partOf.set(link, part);
    this.busy.add(link);
    link.send(fileMessage(
        running.size, running.id, running.headLength, part.from, part.to));
  }

  /**
   * The runs go on over `part` in the worker that ran `after`, and every
   * other worker drops its part.
   * @param {Part} part
   * @param {Part} after
   */
  runOn(part, after) {
    const running = /** @type {Running} */ (this.running);
    for (const [link, its] of running.partOf) {
      if (its === after) {
        this.give(link, part);
      } else {
        running.partOf.delete(link);
        this.busy.delete(link);
        link.send(stopMessage());
      }
    }
  }

  /**
   * Once the file's runs are all in, every worker but the first is let go,
   * and with it all that it grew while it ran: a file needs them again
   * only if it is large, when their start costs little beside its runs.
   */
  allIn() {
    this.letGo(() => false);
  }

  /**
   * Lets every worker go but the first and those `kept`.
   * @param {(link: WorkerLink) => boolean} kept
   */
  letGo(kept) {
    const [first, ...others] = this.links;
    this.links = [first];
    for (const link of others) {
      if (kept(link)) {
        this.links.push(link);
        continue;
      }
      this.busy.delete(link);
      this.running?.partOf.delete(link);
      link.end();
    }
  }

  /**
   * A message from one worker: its read answered to it, its part's runs
   * to the merge, and anything else, of lines or a stop, handed on.
   * @param {WorkerLink} link
   * @param {unknown} data
   */
  async heard(link, data) {
    // Checked here, as every message is, before any field of it is read.
    const known = (/** @type {FromWorker} */ message) => message;
    const message = readFromWorker(data, {
      results: known,
      runs: known,
      pieces: known,
      output: known,
      stopped: known,
      read: known,
      unread: known,
    });
    const file = fileOf(message);
    if (file === null) {
      this.handOn(message);
      return;
    }
    if (message.type === 'read') {
      link.send(await this.read(message));
      return;
    }
    const {running} = this;
    const part = running?.partOf.get(link);
    if (running && part && running.id === file) {
      running.merge.take(part, message);
    }
  }
}
