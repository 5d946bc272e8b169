// The page's one line to the worker: every message from the page goes out
// here, with what it hands over, and every answer comes in here.

import {transferOf} from '../shared/messages.js';

export class WorkerLink {
  /** @param {Worker} worker */
  constructor(worker) {
    this.worker = worker;
  }

  /** @param {import('../shared/messages.js').ToWorker} message */
  send(message) {
    this.worker.postMessage(message, transferOf(message));
  }

  /**
   * Hands each answer to `received`, the one reader of them.
   * @param {(data: unknown) => void} received
   */
  listen(received) {
    this.worker.onmessage = (/** @type {MessageEvent<unknown>} */ event) =>
        received(event.data);
  }
}
