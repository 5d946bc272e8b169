// Copy and save: the results in so far, from the top, one a line in the
// order of the lines, in the copy's format; or saved as the bytes that the
// program wrote to standard output over those runs, as the console leaves
// them in a file.  Each says so when what it took is not everything.  A
// save is made in slices, a frame at a time, and streamed to the file where
// the browser lets the user pick one, else downloaded as a Blob of Blobs.

import {addCopiedLine} from '../shared/copy_format.js';

import {nextFrame, sliceTime} from './frame_slices.js';
import {SaveMaker} from './save_maker.js';
import {counted, formatted} from './words.js';

// A download may begin after the click that asked for it has returned, so
// its link lives this long.
const keepMilliseconds = 60000;

// While a save is made, the status tells how far it has come at most this
// often, so that a screen reader is not given a new figure every frame.
const progressMilliseconds = 1000;

// The most characters that Copy puts on the clipboard.  The whole text is
// one string, made in the click's handler (the clipboard takes it only
// while the click's leave to use it lasts) and handed to the clipboard,
// which keeps copies of its own in UTF-16 and in the system's UTF-8; the
// page answers nothing until that is done.  8 Mi characters is 1/64 of the
// shortest string an engine allows (V8's, just under 512 Mi), the text and
// its copies take about 32 MiB together, and the click stays near a tenth
// of a second in the slowest engine: 20 MiB of text held Firefox for 270 ms
// and Chromium for 90 ms.  Past it, Save results makes the same text in a
// file, a slice at a time.
export const copyCharacters = 8 << 20;

/** @typedef {import('../shared/messages.js').Result} Result */
/** @typedef {import('./save_maker.js').Taken} Taken */
/** @typedef {import('./save_maker.js').SaveKind} SaveKind */

/**
 * Where a save's chunks go, in order: a file the user picked, or a Blob to
 * download.
 * @typedef {{write: (chunk: Blob) => Promise<void>,
 *     close: () => Promise<void>, abort: () => Promise<void>}} Sink
 */
/**
 * The browser's way to pick where a file is saved, where it has one.
 * @typedef {{showSaveFilePicker?: (options: {suggestedName: string}) =>
 *     Promise<{createWritable: () => Promise<Sink>}>}} SavePicker
 */

/**
 * The copy's text of the results taken, or null if it would be longer than
 * `limit` characters.
 * @param {Taken} taken
 * @param {number} limit
 */
export function copiedText(taken, limit) {
  /** @type {string[]} */
  const parts = [];
  let length = 0;
  for (let i = 0; i < taken.count; ++i) {
    const from = parts.length;
    addCopiedLine(parts, taken.resultAt(i));
    for (let j = from; j < parts.length; ++j) length += parts[j].length;
    if (length > limit) return null;
  }
  return parts.join('');
}

/**
 * Downloads the blob as a file of that name.
 * @param {Blob} blob
 * @param {string} name
 */
function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), keepMilliseconds);
}

/**
 * A sink that gathers the chunks, and downloads them as one Blob of them
 * once closed.
 * @param {string} name
 * @param {string} type
 * @returns {Sink}
 */
function downloadSink(name, type) {
  /** @type {Blob[]} */
  const chunks = [];
  return {
    write: async (chunk) => {
      chunks.push(chunk);
    },
    close: async () => download(new Blob(chunks, {type}), name),
    abort: async () => {
      chunks.length = 0;
    },
  };
}

/**
 * The file the user picks, where the browser has a way to pick one, else a
 * download; null if the user cancelled the picker, which is no error.  The
 * picker must be asked for in the click's handler, before any wait.
 * @param {string} name
 * @param {string} type
 * @returns {Promise<Sink | null>}
 */
async function openSink(name, type) {
  const picker = /** @type {SavePicker} */ (/** @type {unknown} */ (window));
  if (typeof picker.showSaveFilePicker !== 'function') {
    return downloadSink(name, type);
  }
  let handle;
  try {
    handle = await picker.showSaveFilePicker({suggestedName: name});
  } catch (error) {
    if (/** @type {Error} */ (error).name === 'AbortError') return null;
    throw error;
  }
  return handle.createWritable();
}

/**
 * A save under way, and whether the results shown have changed since it
 * began.
 * @typedef {{name: string, changed: boolean}} Saving
 */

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
   * @param {{copyLimit?: number}} [options] the most characters that Copy
   *     puts on the clipboard
   */
  constructor(work, copyButton, status, {copyLimit = copyCharacters} = {}) {
    this.work = work;
    this.copyButton = copyButton;
    this.status = status;
    this.copyLimit = copyLimit;
    /** @type {Saving | null} */
    this.saving = null;
  }

  // What the status told of a copy or a save no longer holds once the
  // results have changed; a save under way goes on with the results it
  // took, and says so when it is done.
  forget() {
    if (this.saving) {
      this.saving.changed = true;
      return;
    }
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
   * What a status adds when the results taken are not everything: how far
   * into the file they go, or how many of the lines they are.
   * @param {number} taken
   */
  short(taken) {
    const {work} = this;
    const {file} = work;
    if (file) {
      if (file.done && taken === file.runs.count) return '';
      const at = taken > 0 ? file.runs.atAfter(taken - 1) : 0;
      return `, up to byte ${formatted(at)} of ${formatted(file.size)}: ` +
          'not the whole file';
    }
    const count = work.count();
    if (taken === count) return '';
    return `, ${formatted(taken)} of ${counted(count, 'line')}: ` +
        'the rest still run';
  }

  // The copy's text as a file, named after the file opened.
  save() {
    const {file} = this.work;
    return this.saveAs(
        file ? `${file.name}.unshift.txt` : 'unshift-results.txt',
        'text/plain;charset=us-ascii', 'copy',
        (count) => counted(count, 'result'));
  }

  // The program's standard output over the runs, byte for byte.
  saveOutput() {
    const {file} = this.work;
    return this.saveAs(
        file ? `${file.name}.out` : 'unshift-output.txt',
        'application/octet-stream', 'output',
        (count) => `the output of ${counted(count, 'run')}`);
  }

  /**
   * Saves the results in now, each as `kind` says, a slice a frame, and
   * tells in the status how far it has come and then what it saved.
   * @param {string} name
   * @param {string} type
   * @param {SaveKind} kind
   * @param {(count: number) => string} what what the save holds, by the
   *     results it took
   */
  async saveAs(name, type, kind, what) {
    const {status} = this;
    if (this.saving) {
      status.textContent =
          `One save at a time: ${this.saving.name} is still being saved.`;
      return;
    }
    const taken = this.work.taken();
    const short = this.short(taken.count);
    /** @type {Saving} */
    const saving = {name, changed: false};
    this.saving = saving;
    /** @type {Sink | null} */
    let sink = null;
    try {
      sink = await openSink(name, type);
      if (!sink) return;
      const told = `Saving ${what(taken.count)} as ${name}…`;
      status.textContent = told;
      const maker = new SaveMaker(taken, kind);
      let toldAt = performance.now();
      do {
        await nextFrame();
        for (const chunk of maker.slice(sliceTime())) await sink.write(chunk);
        if (performance.now() - toldAt >= progressMilliseconds) {
          toldAt = performance.now();
          const percent = Math.floor(100 * maker.made / taken.count);
          status.textContent = `${told} ${percent}%`;
        }
      } while (!maker.done());
      await sink.close();
      status.textContent = `Saved ${what(taken.count)} as ${name}${short}.` +
          (saving.changed ? ' The results shown have changed since the ' +
                   'save began: it holds those it began with.' :
                            '');
    } catch (error) {
      await sink?.abort().catch(() => {});
      status.textContent =
          `Could not save ${name}: ${/** @type {Error} */ (error).message}`;
    } finally {
      this.saving = null;
    }
  }

  async copy() {
    const taken = this.work.taken();
    const text = copiedText(taken, this.copyLimit);
    if (text === null) {
      this.status.textContent =
          'Too large to copy: the clipboard takes ' +
          `up to ${counted(this.copyLimit, 'character')} here, and the ${
              counted(taken.count, 'result')} would be more. ` +
          'Save results saves them as a file instead.';
      return;
    }
    const {count} = taken;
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
