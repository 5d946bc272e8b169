// The worker's work from the module on: the run under way, and the
// schedule of what the page asked for, over the program compiled from the
// module.
// Nothing runs before the module has come.

import {stoppedMessage} from '../shared/messages.js';

import {PageFile} from './page_file.js';
import {Program} from './program.js';
import {Runs} from './runs.js';
import {Schedule} from './schedule.js';
import {WasiRun} from './wasi.js';

/** @typedef {import('../shared/messages.js').FromWorker} FromWorker */

export class Session {
  /**
   * @param {(message: FromWorker) => void} post sends a message to the page
   * @param {(why: string) => void} refused told why the module's memory
   *     could not be imported, if it could not
   */
  constructor(post, refused) {
    this.post = post;
    this.refused = refused;
    this.wasi = new WasiRun();
    /** @type {Schedule | null} */
    this.schedule = null;
    /** @type {PageFile | null} the file last given */
    this.file = null;
  }

  /** @param {Uint8Array<ArrayBuffer>} moduleBytes */
  load(moduleBytes) {
    const program = Program.compile(moduleBytes, this.wasi, this.refused);
    this.schedule = new Schedule(new Runs(program), this.post);
  }

  /** The schedule, which exists once the module has come. */
  running() {
    if (this.schedule === null) {
      throw new Error('the worker was asked to run before it had the module');
    }
    return this.schedule;
  }

  /** @param {string[]} lines */
  runLines(lines) {
    this.running().runLines(lines);
  }

  /**
   * The part of the file from `from` to `to`.
   * @param {import('../shared/messages.js').FileMessage} message
   */
  runFile({id, size, headLength, from, to}) {
    const schedule = this.running();
    this.file = new PageFile(id, size, this.post);
    schedule.runFile(this.file, id, headLength, {from, to});
  }

  /**
   * A window that the page read, for the file whose read asked for it; one
   * for a file given before is let go.
   * @param {import('../shared/messages.js').WindowMessage} message
   */
  window(message) {
    if (this.file?.id === message.file) this.file.answered(message);
  }

  // A stop that comes before the module, or after the file is used up,
  // finds nothing to drop.  Each is answered, so that the page can tell
  // which runs came before it.
  stop() {
    this.schedule?.stop();
    this.post(stoppedMessage());
  }
}
