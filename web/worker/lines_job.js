// The lines of an edit, run one after another from the first, a slice of
// them at a time, as a file's runs are (file_job.js).

/** Lines still to run, from next on. */
export class LinesJob {
  /** @param {string[]} lines */
  constructor(lines) {
    this.lines = lines;
    this.next = 0;
  }
}
