// Copy and save: the results in so far, from the top, one a line in the
// order of the lines, in the copy's format; or saved as the bytes that the
// program wrote to standard output over those runs, as the console leaves
// them in a file.  Each says so when what it took is not everything.

import {addCopiedLine, addOutput} from '../shared/copy_format.js';

import {counted, formatted} from './words.js';

// A download may begin after the click that asked for it has returned, so
// its link lives this long.
const keepMilliseconds = 60000;

/** @typedef {import('../shared/messages.js').Result} Result */

/**
 * Whether an edit changes a result that a copy or save told of: any of a
 * file's, which the edit replaces, or a line's unless every line before
 * and after it is as it was.
 * @param {{file: boolean, count: number}} before what showed before the
 *     edit: a file's runs, or that many lines
 * @param {number} same how many lines at the top are as they were shown
 * @param {number} count how many lines there are after it
 */
export function goesStale(before, same, count) {
  const shownBefore = before.file ? Infinity : before.count;
  return same < Math.max(shownBefore, count);
}

export class CopySave {
  /**
   * @param {import('./work.js').Work} work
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

  /**
   * Takes an edit of the lines, given what showed before it: a file's runs,
   * or that many lines.
   * @param {{file: boolean, count: number}} before
   * @param {number} same how many lines at the top are as they were shown
   */
  edited(before, same) {
    if (goesStale(before, same, this.work.count())) this.forget();
  }

  // Takes a file opened, whose runs replace every result shown.
  opened() {
    this.forget();
  }

  /**
   * The results that a copy or save takes: each entry from the top whose
   * result is in.
   */
  taken() {
    const {work} = this;
    const count = work.resultsIn();
    /** @type {Result[]} */
    const results = [];
    for (let i = 0; i < count; ++i) {
      results.push(/** @type {Result} */ (work.entryAt(i).result));
    }
    return results;
  }

  /**
   * What a status adds when the results taken are not everything: how far
   * into the file they go, or how many of the lines they are.
   * @param {number} taken
   */
  short(taken) {
    const {work} = this;
    const {file} = work;
    if (file) {
      if (file.done && taken === file.runs.length) return '';
      const at = taken > 0 ? file.runs[taken - 1].at : 0;
      return `, up to byte ${formatted(at)} of ${formatted(file.size)}: ` +
          'not the whole file';
    }
    const count = work.count();
    if (taken === count) return '';
    return `, ${formatted(taken)} of ${counted(count, 'line')}: ` +
        'the rest still run';
  }

  /** The copy's text, in parts, with how many results it holds. */
  parts() {
    /** @type {string[]} */
    const parts = [];
    const results = this.taken();
    for (const result of results) addCopiedLine(parts, result);
    return {parts, count: results.length};
  }

  /**
   * Downloads the parts as a file of that name and type.
   * @param {BlobPart[]} parts
   * @param {string} name
   * @param {string} type
   */
  download(parts, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(parts, {type}));
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), keepMilliseconds);
  }

  // The copy's text as a file to download, named after the file opened.
  save() {
    const {file} = this.work;
    const {parts, count} = this.parts();
    const name = file ? `${file.name}.unshift.txt` : 'unshift-results.txt';
    this.download(parts, name, 'text/plain;charset=us-ascii');
    this.status.textContent =
        `Saved ${counted(count, 'result')} as ${name}${this.short(count)}.`;
  }

  // The program's standard output over the runs, byte for byte.
  saveOutput() {
    const {file} = this.work;
    const results = this.taken();
    /** @type {Uint8Array<ArrayBuffer>[]} */
    const parts = [];
    for (const result of results) addOutput(parts, result);
    const name = file ? `${file.name}.out` : 'unshift-output.txt';
    this.download(parts, name, 'application/octet-stream');
    this.status.textContent =
        `Saved the output of ${counted(results.length, 'run')} as ${name}${
            this.short(results.length)}.`;
  }

  async copy() {
    const {parts, count} = this.parts();
    const text = parts.join('');
    const told = `Copied ${counted(count, 'result')}${this.short(count)}.`;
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
