// Progress while lines run, and once all have run or a file was stopped,
// the summary that the live region reads out: one sentence for the lot, not
// one per line.  While lines run the summary says so, and the live region
// is busy at first, so that a keystroke's quick run is not told, only its
// outcome.  All of them are above the list: as they change, the part of the
// list in view stays where it was.

import {counted, formatted} from './words.js';

// A run of lines shorter than this goes without a progress bar, and the
// live region waits for its outcome instead of telling that it runs.
const progressDelayMilliseconds = 250;

/**
 * The buttons are those that take the results in so far, which want at
 * least the first; focus goes to the first enabled of afterStop when the
 * Stop button hides under it.
 * @typedef {{summary: HTMLElement, box: HTMLElement,
 *     bar: HTMLProgressElement, count: HTMLElement, stop: HTMLButtonElement,
 *     buttons: HTMLButtonElement[], afterStop: HTMLElement[]}}
 *     ProgressElements
 */

/**
 * What the program said of a file with no bytes, which it still ran over
 * once: not a line, but no input at all.  Null for any other file.
 * @param {import('./work.js').OpenedFile} file
 */
function emptyFile(file) {
  if (file.size !== 0 || file.runs.count === 0) return null;
  const result = file.runs.resultAt(0);
  if (!('message' in result)) return null;
  return `an empty file: ${result.message}`;
}

export class Progress {
  /**
   * @param {ProgressElements} elements
   * @param {import('./work.js').Work} work
   * @param {import('./result_list.js').ResultList} list
   */
  constructor(elements, work, list) {
    this.elements = elements;
    this.work = work;
    this.list = list;
    this.due = false;
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    this.timer = undefined;
  }

  tell() {
    const {summary, box, bar, count: countText, buttons} = this.elements;
    const {file} = this.work;
    // Two moments on purpose: the counts are of what the list has shown,
    // which takes the work in by slices, so that the progress and the
    // outcome read out never run ahead of the list; the buttons go by what
    // the work holds now, as a copy or a save takes it.
    const {decoded, unanswered} = this.list.countsShown;
    const count = this.work.count();
    const running = file ? file.stillRuns() : count > decoded + unanswered;
    // Every result is in, but pieces of one may be still to show.
    const showing = !running && !this.list.upToDate();
    const firstIn = count > 0 && this.work.wholeAt(0);
    for (const button of buttons) button.disabled = !firstIn;
    this.showStop(file !== null && running);
    if (running || showing) {
      // A file's progress is in bytes, since its lines are not known until
      // the program has read them.
      const [done, whole, unit] = file ? [file.at, file.size, 'byte'] :
                                         [decoded + unanswered, count, 'line'];
      bar.max = whole;
      bar.value = done;
      countText.textContent = `${formatted(done)} of ${counted(whole, unit)}`;
      const told = file ? `Decoding ${file.name}…` :
                          `Decoding ${counted(count, 'line')}…`;
      this.say(told);
      if (!this.due) {
        this.due = true;
        summary.setAttribute('aria-busy', 'true');
        this.timer = setTimeout(() => {
          this.list.keepingView(() => {
            box.hidden = false;
          });
          summary.removeAttribute('aria-busy');
        }, progressDelayMilliseconds);
      }
      return;
    }
    clearTimeout(this.timer);
    this.due = false;
    if (!box.hidden) {
      this.list.keepingView(() => {
        box.hidden = true;
      });
    }
    const answers = `${formatted(decoded)} decoded, ` +
        `${formatted(unanswered)} without answer`;
    const cutShort = file?.stopped ? 'stopped after' :
        file?.unread != null       ? 'could not be read on after' :
                                     null;
    const outcome = file && cutShort ?
        `${cutShort} ${counted(count, 'line')}, at byte ${
            formatted(file.at)} of ${formatted(file.size)}: ${answers}` :
        `${counted(count, 'line')}: ${answers}`;
    let told = count === 0 ? '' : outcome;
    if (file) told = `${file.name}: ${emptyFile(file) ?? outcome}`;
    this.say(told);
    summary.removeAttribute('aria-busy');
  }

  /**
   * Puts the text in the summary, above the list: a longer text may wrap
   * on more lines.
   * @param {string} text
   */
  say(text) {
    const {summary} = this.elements;
    if (summary.textContent === text) return;
    this.list.keepingView(() => {
      summary.textContent = text;
    });
  }

  /**
   * Shows the Stop button while a file runs; hidden under the focus, it
   * hands the focus on rather than let it fall to the page's body.
   * @param {boolean} shown
   */
  showStop(shown) {
    const {stop, afterStop} = this.elements;
    if (!shown && document.activeElement === stop) {
      afterStop.find((element) => !('disabled' in element && element.disabled))
          ?.focus();
    }
    if (stop.hidden !== shown) return;
    this.list.keepingView(() => {
      stop.hidden = !shown;
    });
  }
}
