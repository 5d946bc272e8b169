// A file that the page holds, read a window at a time by asking the page:
// WebKit reads no file from disk in a worker, so the page reads each window
// and hands its bytes over.  It reads as a Blob does, for the file's job.

import {readMessage} from '../shared/messages.js';

/** @typedef {import('../shared/messages.js').WindowMessage} WindowMessage */

export class PageFile {
  /**
   * @param {number} id
   * @param {number} size
   * @param {(message: import('../shared/messages.js').FromWorker) => void}
   *     post sends a message to the page
   */
  constructor(id, size, post) {
    this.id = id;
    this.size = size;
    this.post = post;
    /**
     * @type {{resolve: (buffer: ArrayBuffer) => void,
     *     reject: (why: Error) => void} | null} the read asked for
     */
    this.asked = null;
  }

  /**
   * The bytes from `from` to `to`, once the page has read them.  One read
   * at a time: the runs wait for each window.
   * @param {number} from
   * @param {number} to
   */
  slice(from, to) {
    return {
      arrayBuffer: () => new Promise(
          (/** @type {(buffer: ArrayBuffer) => void} */ resolve, reject) => {
            this.asked = {resolve, reject};
            this.post(readMessage(this.id, from, to));
          }),
    };
  }

  /**
   * Takes the page's answer to the read asked for.
   * @param {WindowMessage} message
   */
  answered({bytes, why}) {
    const {asked} = this;
    this.asked = null;
    if (asked === null) return;
    if (bytes === null) {
      asked.reject(new Error(why));
    } else {
      asked.resolve(
          bytes.byteOffset === 0 &&
                  bytes.byteLength === bytes.buffer.byteLength ?
              bytes.buffer :
              bytes.slice().buffer);
    }
  }
}
