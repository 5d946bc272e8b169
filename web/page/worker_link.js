// The page's line to one worker: every message from the page to it goes
// out here, with what it hands over, and every answer comes in here.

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

  // The worker is let go: it runs nothing more and sends nothing more.
  end() {
    this.worker.terminate();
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
