// The ways a file comes to the page: the chooser, which names the file whose
// results show and no other, a file dropped anywhere on the page, and a
// paste too large for the box, which runs as a file of its text.

import {pastedBytes, pastedName, tooLargeForBox} from './pasted_text.js';
import {counted} from './words.js';

/**
 * @typedef {{chooser: HTMLInputElement, lines: HTMLTextAreaElement}}
 * IntakeElements
 */

export class FileIntake {
  /**
   * @param {IntakeElements} elements
   * @param {import('./controller.js').Controller} controller
   */
  constructor({chooser, lines}, controller) {
    this.chooser = chooser;
    this.controller = controller;
    controller.addEventListener('file', () => this.nameShownFile());
    // The box keeps what it had.
    lines.addEventListener('paste', (event) => {
      const text = event.clipboardData?.getData('text/plain') ?? '';
      if (!tooLargeForBox(text)) return;
      event.preventDefault();
      controller.openFile(
          new File([pastedBytes(text)], pastedName), 0,
          `The paste of ${counted(text.length, 'character')} is too large ` +
              'for the box to show well, so it runs as a file of its text. ');
    });
    chooser.addEventListener('change', () => {
      const [chosen] = chooser.files ?? [];
      if (chosen) controller.openFile(chosen);
    });
    // Emptied as the chooser opens, so that choosing the same file again
    // runs it again; a choice cancelled leaves the name as it was.
    chooser.addEventListener('click', () => {
      chooser.value = '';
    });
    chooser.addEventListener('cancel', () => this.nameShownFile());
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
      if (chosen) controller.openFile(chosen, others.length);
    });
  }

  // The chooser is given a list of its own each time: emptying the chooser
  // empties the list that it holds.
  nameShownFile() {
    const {chooser} = this;
    const shown = this.controller.shownFile;
    if (!shown) {
      if (chooser.value !== '') chooser.value = '';
      return;
    }
    // The chooser that opened the file names it already, and WebKit's
    // driver waits without end for a chooser given files anew as it tells
    // of its change.
    if (chooser.files?.[0] === shown) return;
    const named = new DataTransfer();
    named.items.add(shown);
    chooser.files = named.files;
  }
}
