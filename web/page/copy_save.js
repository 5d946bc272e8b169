// Copy and save: all results, one a line, in the order of the lines, in
// the copy's format.

import {addCopiedLine} from '../shared/copy_format.js';

import {counted} from './words.js';

// A download may begin after the click that asked for it has returned, so
// its link lives this long.
const keepMilliseconds = 60000;

export class CopySave {
  /**
   * @param {import('./work.js').Work} work, every result of which is in
   * @param {HTMLButtonElement} copyButton
   * @param {HTMLElement} status
   */
  constructor(work, copyButton, status) {
    this.work = work;
    this.copyButton = copyButton;
    this.status = status;
  }

  // What the status told of a copy or a save no longer holds once the
  // results have changed.
  forget() {
    this.status.textContent = '';
  }

  /** The copy's text, in parts. */
  parts() {
    /** @type {string[]} */
    const parts = [];
    const {work} = this;
    for (let i = 0; i < work.count(); ++i) {
      const {result} = work.entryAt(i);
      addCopiedLine(
          parts,
          /** @type {import('../shared/messages.js').Result} */ (result));
    }
    return parts;
  }

  // The copy's text as a file to download, named after the file opened.
  save() {
    const {file} = this.work;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(
        new Blob(this.parts(), {type: 'text/plain;charset=us-ascii'}));
    link.download = file ? `${file.name}.unshift.txt` : 'unshift-results.txt';
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), keepMilliseconds);
    this.status.textContent =
        `Saved ${counted(this.work.count(), 'result')} as ${link.download}.`;
  }

  async copy() {
    const text = this.parts().join('');
    const told = `Copied ${counted(this.work.count(), 'result')}.`;
    try {
      await navigator.clipboard.writeText(text);
      this.status.textContent = told;
      return;
    } catch {
      // No Clipboard API here, or no leave to use it: the older way below.
    }
    const holder = document.createElement('textarea');
    holder.value = text;
    holder.setAttribute('readonly', '');
    holder.className = 'copy-holder';
    document.body.append(holder);
    holder.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch {
      copied = false;
    }
    holder.remove();
    this.copyButton.focus();
    this.status.textContent = copied ?
        told :
        'The browser would not copy: select the results and copy them by hand.';
  }
}
