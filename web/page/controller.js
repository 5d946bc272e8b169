// What the page does on an edit, a file opened, a stop and a window of the
// file asked for: the work, the list, the search, copy and save, and what
// the file's status says, kept in step with one another and the worker.
// It tells with a `file` event each time the file whose results show may
// have changed, which `shownFile` names.

import {linesMessage, stopMessage, windowMessage} from '../shared/messages.js';

import {CopySave} from './copy_save.js';
import {FindBar} from './find_bar.js';
import {Progress} from './progress.js';
import {lineHeadLength, ResultList} from './result_list.js';
import {counted, formatted} from './words.js';
import {Work} from './work.js';

/**
 * The find bar's elements, the progress's, and those the controller owns:
 * the list, the box of lines, the status of the file, copy's status and the
 * buttons that copy, save and stop.
 * @typedef {{results: HTMLElement, lines: HTMLTextAreaElement,
 *     fileStatus: HTMLElement, copyStatus: HTMLElement,
 *     copy: HTMLButtonElement, save: HTMLButtonElement,
 *     saveOutput: HTMLButtonElement,
 *     progress: import('./progress.js').ProgressElements,
 *     find: import('./find_bar.js').FindElements}} ControllerElements
 */

export class Controller extends EventTarget {
  /**
   * @param {ControllerElements} elements
   * @param {import('./worker_pool.js').WorkerPool} link
   */
  constructor(elements, link) {
    super();
    this.elements = elements;
    this.link = link;
    /** @type {File | null} the file whose results show, if any */
    this.shownFile = null;
    this.work = new Work({unread: (file) => this.unread(file)});
    // The list tells after each slice that it shows, which only the parts
    // made after it hear of.
    this.list =
        new ResultList(elements.results, this.work, () => this.listShown());
    this.progress = new Progress(elements.progress, this.work, this.list);
    this.find = new FindBar(elements.find, this.work, this.list);
    this.copySave = new CopySave(this.work, elements.copy, elements.copyStatus);
    link.listen(
        (data) => this.received(data), (message) => this.readWindow(message));
    const {lines, copy, save, saveOutput, progress} = elements;
    lines.addEventListener('input', () => this.edited());
    copy.addEventListener('click', () => this.copySave.copy());
    save.addEventListener('click', () => this.copySave.save());
    saveOutput.addEventListener('click', () => this.copySave.saveOutput());
    progress.stop.addEventListener('click', () => this.stop());
  }

  // The progress says what the list shows now, and the search goes on over
  // what it took in.
  listShown() {
    this.progress.tell();
    this.find.resume();
  }

  // The list and the search both take the entries in again from the first
  // that changed.
  /** @param {number} from */
  changedFrom(from) {
    this.list.changedFrom(from);
    this.find.changedFrom(from);
  }

  /** @param {unknown} data a message from the worker */
  received(data) {
    const from = this.work.received(data);
    if (from !== null) this.changedFrom(from);
    this.list.scheduleShow();
  }

  // The browser may have kept the text from before a reload.
  restore() {
    if (this.elements.lines.value !== '') this.edited();
  }

  edited() {
    const {work} = this;
    const before = {file: work.file !== null, count: work.count()};
    if (work.file) {
      this.elements.fileStatus.textContent = '';
      this.shownFile = null;
    }
    // The chooser may name a file still being read, which the edit lets go.
    this.dispatchEvent(new Event('file'));
    const {waiting, same} = work.edit(this.elements.lines.value);
    this.copySave.edited(before, same);
    // The worker takes this list in place of the one before.
    this.link.send(linesMessage(waiting));
    this.changedFrom(same);
    this.list.show();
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
  openFile(chosen, others = 0, why = '') {
    const file = this.work.openFile(chosen.name, chosen.size);
    this.shownFile = chosen;
    this.dispatchEvent(new Event('file'));
    this.copySave.opened();
    this.elements.fileStatus.textContent = why +
        `Showing the results of ${chosen.name}; ` +
        'an edit of the lines above shows theirs again.' +
        (others > 0 ? ` One file at a time: ${counted(others, 'other')} ` +
                 'dropped with it went unread.' :
                      '');
    this.changedFrom(0);
    this.link.runFile(chosen, file.id, lineHeadLength);
    this.list.show();
  }

  stop() {
    if (this.work.stop()) this.link.send(stopMessage());
    this.progress.tell();
  }

  /** @param {import('./work.js').OpenedFile} file */
  unread(file) {
    const at = formatted(file.at);
    this.elements.fileStatus.textContent =
        `Could not read ${file.name} past byte ${at}: ` +
        'it may have changed or been removed since it was opened ' +
        `(${file.unread}). The results before that stay.`;
  }

  // A window of the file shown, which a worker asked for, read for it to
  // be handed over; one of a file no longer shown is answered as unread,
  // and the worker lets the answer go.
  /**
   * @param {import('../shared/messages.js').ReadMessage} message
   * @returns {Promise<import('../shared/messages.js').WindowMessage>}
   */
  async readWindow({file, from, to}) {
    const source = this.work.file?.id === file ? this.shownFile : null;
    try {
      if (source === null) throw new Error('the file is no longer open');
      const bytes = new Uint8Array(await source.slice(from, to).arrayBuffer());
      return windowMessage(file, bytes, '');
    } catch (error) {
      const {message, name} = /** @type {Error} */ (error);
      return windowMessage(file, null, message || name);
    }
  }
}
