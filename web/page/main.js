// The page's side: hands the lines, or a file opened, to the worker that
// runs the program, and shows each line's result under it as the results
// come in.  Start-up: the parts made and every listener bound, here alone.

import {fileMessage, linesMessage, moduleMessage, stopMessage, windowMessage} from '../shared/messages.js';

import {CopySave} from './copy_save.js';
import {FindBar} from './find_bar.js';
import {pastedBytes, pastedName, tooLargeForBox} from './pasted_text.js';
import {Progress} from './progress.js';
import {lineHeadLength, ResultList} from './result_list.js';
import {counted, formatted} from './words.js';
import {Work} from './work.js';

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
const fileStatus = byId('file-status');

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
 * The page at work, over a worker made from the source the page holds.
 * @param {Worker} worker
 */
function run(worker) {
  const work = new Work({
    unread: (file) => {
      const at = formatted(file.at);
      fileStatus.textContent = `Could not read ${file.name} past byte ${at}: ` +
          'it may have changed or been removed since it was opened ' +
          `(${file.unread}). The results before that stay.`;
    },
    read: (message) => readWindow(message),
  });
  const list = new ResultList(byId('results'), work, () => {});
  const progress = new Progress(
      {
        summary: byId('summary'),
        box: byId('progress-box'),
        bar: /** @type {HTMLProgressElement} */ (byId('progress')),
        count: byId('progress-count'),
        stop: stopButton,
        buttons: [copyButton, saveButton, saveOutputButton],
        afterStop: [copyButton, fileInput],
      },
      work, list);
  const find = new FindBar(
      {
        open: /** @type {HTMLButtonElement} */ (byId('find-open')),
        bar: byId('find-bar'),
        field: /** @type {HTMLInputElement} */ (byId('find')),
        by: /** @type {HTMLSelectElement} */ (byId('find-by')),
        previous: /** @type {HTMLButtonElement} */ (byId('find-previous')),
        next: /** @type {HTMLButtonElement} */ (byId('find-next')),
        status: byId('find-status'),
        area: byId('results-area'),
      },
      work, list);
  // The list tells the progress after each slice that it shows, and the
  // search goes on over what it took in.
  list.shown = () => {
    progress.tell();
    find.resume();
  };
  // The list and the search both take the entries in again from the first
  // that changed.
  /** @param {number} from */
  const changedFrom = (from) => {
    list.changedFrom(from);
    find.changedFrom(from);
  };
  const copySave = new CopySave(work, copyButton, byId('copy-status'));
  // The chooser names the file whose results show, and no other.  It is
  // given a list of its own each time: emptying the chooser empties the
  // list that it holds.
  /** @type {File | null} */
  let shownFile = null;
  const nameShownFile = () => {
    if (!shownFile) {
      fileInput.value = '';
      return;
    }
    // The chooser that opened the file names it already, and WebKit's
    // driver waits without end for a chooser given files anew as it tells
    // of its change.
    if (fileInput.files?.[0] === shownFile) return;
    const named = new DataTransfer();
    named.items.add(shownFile);
    fileInput.files = named.files;
  };

  // A window of the file shown, which the worker asked for, read and handed
  // over; one of a file no longer shown is answered as unread, and the
  // worker lets the answer go.
  /** @param {import('../shared/messages.js').ReadMessage} message */
  async function readWindow({file, from, to}) {
    const source = work.file?.id === file ? shownFile : null;
    try {
      if (source === null) throw new Error('the file is no longer open');
      const bytes = new Uint8Array(await source.slice(from, to).arrayBuffer());
      worker.postMessage(windowMessage(file, bytes, ''), [bytes.buffer]);
    } catch (error) {
      const {message, name} = /** @type {Error} */ (error);
      worker.postMessage(windowMessage(file, null, message || name));
    }
  }

  worker.onmessage = (/** @type {MessageEvent<unknown>} */ event) => {
    const from = work.received(event.data);
    if (from !== null) changedFrom(from);
    list.scheduleShow();
  };

  function edited() {
    const before = {file: work.file !== null, count: work.count()};
    if (work.file) {
      fileStatus.textContent = '';
      shownFile = null;
    }
    // The chooser may name a file still being read, which the edit lets go.
    if (fileInput.value !== '') nameShownFile();
    const {waiting, same} = work.edit(textarea.value);
    copySave.edited(before, same);
    // The worker takes this list in place of the one before.
    worker.postMessage(linesMessage(waiting));
    changedFrom(same);
    list.show();
  }

  // Runs the program over the file's bytes, as the console does over a
  // file given as standard input, one run after another until it is used
  // up; the results show in place of the lines'.  The worker asks for the
  // file a window at a time as it goes, so that a file of any size is never
  // held whole.
  /**
   * @param {File} chosen @param {number} [others] @param {string} [why] what
   *     to say first of how it came to be opened
   */
  function openFile(chosen, others = 0, why = '') {
    const file = work.openFile(chosen.name, chosen.size);
    shownFile = chosen;
    nameShownFile();
    copySave.opened();
    fileStatus.textContent = why + `Showing the results of ${chosen.name}; ` +
        'an edit of the lines above shows theirs again.' +
        (others > 0 ? ` One file at a time: ${counted(others, 'other')} ` +
                 'dropped with it went unread.' :
                      '');
    changedFrom(0);
    worker.postMessage(fileMessage(chosen.size, file.id, lineHeadLength));
    list.show();
  }

  textarea.addEventListener('input', edited);
  // The box keeps what it had.
  textarea.addEventListener('paste', (event) => {
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (!tooLargeForBox(text)) return;
    event.preventDefault();
    openFile(
        new File([pastedBytes(text)], pastedName), 0,
        `The paste of ${counted(text.length, 'character')} is too large ` +
            'for the box to show well, so it runs as a file of its text. ');
  });
  copyButton.addEventListener('click', () => copySave.copy());
  saveButton.addEventListener('click', () => copySave.save());
  saveOutputButton.addEventListener('click', () => copySave.saveOutput());
  stopButton.addEventListener('click', () => {
    if (work.stop()) worker.postMessage(stopMessage());
    progress.tell();
  });
  fileInput.addEventListener('change', () => {
    const [chosen] = fileInput.files ?? [];
    if (chosen) openFile(chosen);
  });
  // Emptied as the chooser opens, so that choosing the same file again
  // runs it again; a choice cancelled leaves the name as it was.
  fileInput.addEventListener('click', () => {
    fileInput.value = '';
  });
  fileInput.addEventListener('cancel', nameShownFile);
  // A file dropped anywhere on the page is opened, not shown by the
  // browser in place of the page.
  /**
   * @param {DragEvent} event @returns {event is DragEvent & {dataTransfer:
   *     DataTransfer}}
   */
  const carriesFiles = (event) => event.dataTransfer !== null &&
      [...event.dataTransfer.types].includes('Files');
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    const [chosen, ...others] = event.dataTransfer.files;
    if (chosen) openFile(chosen, others.length);
  });
  // The browser may have kept the text from before a reload.
  if (textarea.value !== '') edited();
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
  const worker = new Worker(url);
  worker.onerror = (event) => {
    cannotRun(`The program could not start: ${event.message}`);
  };
  worker.postMessage(moduleMessage(bytes), [bytes.buffer]);
  run(worker);
}

start();
