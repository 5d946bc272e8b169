// The page's side: hands the lines, or a file opened, to the workers that
// run the program, and shows each line's result under it as the results
// come in.  Start-up: checks that the browser can run the program, makes
// the workers, and wires the parts, here alone.

import {Controller} from './controller.js';
import {FileIntake} from './file_intake.js';
import {WorkerPool} from './worker_pool.js';

/**
 * @template {HTMLElement} T
 * @param {string} id
 */
const byId = (id) => /** @type {T} */ (document.getElementById(id));

const textarea = /** @type {HTMLTextAreaElement} */ (byId('lines'));
const trouble = byId('trouble');
const copyButton = /** @type {HTMLButtonElement} */ (byId('copy'));
const saveButton = /** @type {HTMLButtonElement} */ (byId('save'));
const saveOutputButton =
    /** @type {HTMLButtonElement} */ (byId('save-output'));
const stopButton = /** @type {HTMLButtonElement} */ (byId('stop'));
const fileInput = /** @type {HTMLInputElement} */ (byId('file'));

/** @param {string} why */
function cannotRun(why) {
  trouble.textContent = why;
  trouble.hidden = false;
  textarea.disabled = true;
  fileInput.disabled = true;
}

function moduleBytes() {
  const text = atob(byId('module').textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/**
 * The page at work, over workers made from the source the page holds.
 * @param {WorkerPool} link
 */
function run(link) {
  const controller = new Controller(
      {
        results: byId('results'),
        lines: textarea,
        fileStatus: byId('file-status'),
        copyStatus: byId('copy-status'),
        copy: copyButton,
        save: saveButton,
        saveOutput: saveOutputButton,
        progress: {
          summary: byId('summary'),
          box: byId('progress-box'),
          bar: /** @type {HTMLProgressElement} */ (byId('progress')),
          count: byId('progress-count'),
          stop: stopButton,
          buttons: [copyButton, saveButton, saveOutputButton],
          afterStop: [copyButton, fileInput],
        },
        find: {
          open: /** @type {HTMLButtonElement} */ (byId('find-open')),
          bar: byId('find-bar'),
          field: /** @type {HTMLInputElement} */ (byId('find')),
          by: /** @type {HTMLSelectElement} */ (byId('find-by')),
          previous: /** @type {HTMLButtonElement} */ (byId('find-previous')),
          next: /** @type {HTMLButtonElement} */ (byId('find-next')),
          status: byId('find-status'),
          area: byId('results-area'),
        },
      },
      link);
  new FileIntake({chooser: fileInput, lines: textarea}, controller);
  // Once the chooser can be told of it, so that it lets go of a file it may
  // still name from before a reload.
  controller.restore();
}

function start() {
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    cannotRun(
        'This browser has no WebAssembly or no Web Workers, which ' +
        'the program needs to run here.');
    return;
  }
  const bytes = moduleBytes();
  if (!WebAssembly.validate(bytes)) {
    cannotRun(
        'This browser\'s WebAssembly lacks 128-bit SIMD, which the ' +
        'program needs: current Chrome, Firefox and Safari have it.');
    return;
  }
  const source = byId('worker-source').textContent;
  const url =
      URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  const make = () => {
    const worker = new Worker(url);
    worker.onerror = (event) => {
      cannotRun(`The program could not start: ${event.message}`);
    };
    return worker;
  };
  run(new WorkerPool(make, bytes, navigator.hardwareConcurrency || 1));
}

start();
