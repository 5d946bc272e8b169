// What the page's style makes of an item at the list's width, measured on
// an item with a row of each kind, laid out out of sight.

/** @typedef {import('./estimates.js').Metrics} Metrics */

// What a reason or a note is reckoned to take a row, in the widths of its
// font's average character, before it is laid out.
const proseSample = 'No answer (exit status 1): no clue word at any shift';

/**
 * Measures, after setting the room for item numbers of numberColumns
 * characters: the room changes what is left for the texts.
 * @param {HTMLElement} list
 * @param {number} numberColumns
 * @returns {Metrics}
 */
export function measureItems(list, numberColumns) {
  const probe = document.createElement('li');
  probe.setAttribute('aria-hidden', 'true');
  probe.style.visibility = 'hidden';
  probe.dataset.status = '1';
  const number = document.createElement('span');
  number.className = 'number';
  number.style.position = 'absolute';
  number.style.whiteSpace = 'pre';
  const sample = '0'.repeat(numberColumns);
  number.textContent = sample;
  probe.append(number);
  list.append(probe);
  // Whole pixels, up, so that the number never reaches the texts.
  list.style.setProperty(
      '--number-width', `${Math.ceil(number.getBoundingClientRect().width)}px`);
  number.remove();
  const row = (/** @type {string} */ tag, /** @type {string} */ name) => {
    const part = document.createElement(tag);
    part.className = name;
    part.textContent = 'x';
    probe.append(part);
    return part;
  };
  const where = row('div', 'where');
  const head = row('div', 'line');
  const body = row('p', 'message');
  const output = row('div', 'output');
  const note = row('p', 'skipped');
  const parts = [where, head, body, output, note];
  const [whereRow, headRow, bodyRow, outputRow, noteRow] =
      parts.map((part) => part.getBoundingClientRect().height);
  const inner = whereRow + headRow + bodyRow + outputRow + noteRow;
  const gap = parseFloat(getComputedStyle(probe).marginBottom);
  const frame = probe.getBoundingClientRect().height - inner + gap;
  const room = head.clientWidth;
  /** @param {HTMLElement} part @param {string} text */
  const columns = (part, text) => {
    part.textContent = text;
    part.style.whiteSpace = 'pre';
    part.style.display = 'inline-block';
    const width = part.getBoundingClientRect().width / text.length;
    // A list not laid out (in a page out of sight) has no width.
    return Math.max(1, Math.floor(room / width) || 1);
  };
  const mono = 'x'.repeat(64);
  const metrics = {
    frame,
    gap,
    where: whereRow,
    headRow,
    headColumns: columns(head, mono),
    bodyRow,
    bodyColumns: columns(body, proseSample),
    outputRow,
    outputColumns: columns(output, mono),
    noteRow,
    noteColumns: columns(note, proseSample),
  };
  probe.remove();
  return metrics;
}
