'use strict';
// The page's side: hands the lines, or a file opened, to the worker that
// runs the program and shows each line's result under it as the results
// come in.  Results of the lines typed are kept by the line's text, so that
// an edit runs only the lines it changed; showing them goes in slices of a
// few milliseconds, a long result a piece at a time, so that a paste of many
// lines or of one huge result leaves the page free to answer.

// Results are shown in slices of at most this long, one a frame, between
// which the browser answers the user.  Where the browser's own work makes
// each frame long (a text box of megabytes, which it goes over after every
// change to the page while the box has the focus), longer slices would make
// fewer frames, but each of them longer still.
const sliceMilliseconds = 8;
// A run of lines shorter than this goes without a progress bar, and the
// live region waits for its outcome instead of telling that it runs.
const progressDelayMilliseconds = 250;
// Each result is headed by its line, cut to this many characters.
const lineHeadLength = 120;
// What a line without an answer starts with in the copy: never the start of
// a decoded result there, where a backslash is doubled or begins \x.
const noAnswerMark = '\\?';
// A piece of a result is given room for this many characters a row until
// it is shown, when it takes the height it needs.
const estimatedRowCharacters = 80;
// Results go in blocks of this many, each laid out only when in view.
const blockItems = 256;

const textarea = document.getElementById('lines');
const resultList = document.getElementById('results');
const summary = document.getElementById('summary');
const trouble = document.getElementById('trouble');
const copyButton = document.getElementById('copy');
const copyStatus = document.getElementById('copy-status');
const progressBox = document.getElementById('progress-box');
const progress = document.getElementById('progress');
const progressCount = document.getElementById('progress-count');
const fileInput = document.getElementById('file');
const fileStatus = document.getElementById('file-status');
const saveButton = document.getElementById('save');

const resultOf = new Map();  // by the line's text
let lines = [];
// Where each line in the box is first, by its text.
let present = new Map();
// The file whose results show instead of the lines', once one is opened and
// until the lines are edited: its name and size, the worker's runs over it
// so far, and how far they have read.
let file = null;
let filesOpened = 0;
// Counts what asked for the results to show (an edit, a file chosen), so
// that a file still being read when something newer comes is let go.
let requests = 0;
let worker = null;
// The results shown, one for each line so far: its element, what it shows
// (the line's text, or a file's run), and for a decoded line the number of
// its pieces shown so far; and the blocks that hold them, blockItems each
// but the last.
const shownItems = [];
const blocks = [];
let showFrom = 0;
let showScheduled = false;
let progressDue = false;
let progressTimer = null;
// How many of the items shown are of each kind, kept as items change, so
// that telling the outcome does not walk every line.
const itemCounts = {
  running: 0,
  decoded: 0,
  unanswered: 0
};

// 12345 as "12,345", as English writes it, without the cost of setting up
// the browser's number formats at the first input.
function formatted(count) {
  return String(count).replace(/\B(?=(\d{3})+$)/g, ',');
}

function counted(count, noun) {
  return `${formatted(count)} ${noun}${count === 1 ? '' : 's'}`;
}

// The lines of the text: a line feed ends each, and text after the last one
// is a line too.
function linesOf(text) {
  const found = text.split('\n');
  if (found[found.length - 1] === '') found.pop();
  return found;
}

// The results to show, one a line: the lines' or the file's.  An entry's
// key is the line's text or the file's run.
function entryCount() {
  return file ? file.runs.length : lines.length;
}

function entryAt(index) {
  if (file) {
    const run = file.runs[index];
    return {key: run, result: run.result};
  }
  const line = lines[index];
  return {key: line, result: resultOf.get(line)};
}

function outcomeName(result) {
  if (result.status === 0) return 'decoded';
  if (result.status === 1) return 'no answer';
  if (result.status === 2) return 'refused';
  return 'failed';
}

function kindOf(result) {
  if (result === undefined) return 'running';
  return result.status === 0 ? 'decoded' : 'unanswered';
}

function statusText(result) {
  return result.status === null ? 'no exit status' :
                                  `exit status ${result.status}`;
}

function edited() {
  ++requests;
  const before = file ? [] : lines;
  if (file) {
    file = null;
    fileStatus.textContent = '';
  }
  lines = linesOf(textarea.value);
  present = new Map();
  lines.forEach((line, index) => {
    if (!present.has(line)) present.set(line, index);
  });
  // Results of lines gone are let go once they outnumber those present, so
  // that a keystroke does not walk them all.
  if (resultOf.size > 2 * present.size) {
    for (const line of resultOf.keys()) {
      if (!present.has(line)) resultOf.delete(line);
    }
  }
  // What waited for an earlier edit and is not in this one is never run:
  // the worker takes this list in place of the one before.
  const waiting = [];
  for (const line of present.keys()) {
    if (!resultOf.has(line)) waiting.push(line);
  }
  worker.postMessage({lines: waiting});
  let same = 0;
  const common = Math.min(before.length, lines.length);
  while (same < common && before[same] === lines[same]) ++same;
  showFrom = Math.min(showFrom, same);
  show();
}

// The result whose pieces still come, in messages of their own.
let growing = null;

function received(event) {
  const {results, runs, pieces} = event.data;
  if (pieces) {
    growing.pieces.push(...pieces);
    if (event.data.last) {
      growing.rest = false;
      growing = null;
    }
    scheduleShow();
    return;
  }
  const arrived = results ? results.map(([, result]) => result) :
                            runs.map((run) => run.result);
  growing = arrived.find((result) => result.rest) ?? growing;
  if (runs) {
    // Runs of a file opened before this one, or before an edit, are late.
    if (!file || event.data.file !== file.id) return;
    file.runs.push(...runs);
    file.at = event.data.at;
    file.done = event.data.done;
  } else {
    // The list needs showing again from the first line that has a result
    // now, not from the top: results come in the order of the lines.
    for (const [line, result] of results) {
      if (!present.has(line)) continue;
      resultOf.set(line, result);
      if (!file) showFrom = Math.min(showFrom, present.get(line));
    }
  }
  scheduleShow();
}

// Runs the program over the file's bytes, as the console does over a file
// given as standard input, one run after another until it is used up; the
// results show in place of the lines'.
async function openFile(chosen, others = 0) {
  const request = ++requests;
  let bytes;
  try {
    bytes = new Uint8Array(await chosen.arrayBuffer());
  } catch (error) {
    if (request === requests) {
      fileStatus.textContent =
          `Could not read ${chosen.name}: ${error.message}`;
    }
    return;
  }
  if (request !== requests) return;
  file = {
    name: chosen.name,
    size: bytes.length,
    id: ++filesOpened,
    runs: [],
    at: 0,
    done: false
  };
  fileStatus.textContent = `Showing the results of ${chosen.name}; ` +
      'an edit of the lines above shows theirs again.' +
      (others > 0 ? ` One file at a time: ${counted(others, 'other')} ` +
               'dropped with it went unread.' :
                    '');
  showFrom = 0;
  worker.postMessage(
      {file: bytes, id: file.id, headLength: lineHeadLength}, [bytes.buffer]);
  show();
}

// The next slice goes just before a frame, so that each frame lays out what
// one slice added and no more; a page out of sight has no frames, and goes
// on with tasks.
function scheduleShow() {
  if (showScheduled) return;
  showScheduled = true;
  const next = () => {
    showScheduled = false;
    show();
  };
  if (document.hidden) {
    setTimeout(next, 0);
  } else {
    requestAnimationFrame(next);
  }
}

// Brings the results up to date, for a slice of time at most; what is left
// goes on in a later task.
function show() {
  const start = performance.now();
  const due = () => performance.now() - start > sliceMilliseconds;
  const count = entryCount();
  while (showFrom < count) {
    if (due()) {
      scheduleShow();
      break;
    }
    const {key, result} = entryAt(showFrom);
    // A line not run yet takes the place of an item already there, but adds
    // none: the results of a paste of many lines come in as a list that
    // grows, not as many placeholders made and then made again.
    if (showFrom >= shownItems.length && result === undefined) break;
    if (!showItem(showFrom, key, result, due)) {
      scheduleShow();
      break;
    }
    ++showFrom;
  }
  if (shownItems.length > count) {
    for (let i = count; i < shownItems.length; ++i) {
      --itemCounts[kindOf(shownItems[i].result)];
    }
    const range = document.createRange();
    range.setStartBefore(shownItems[count].element);
    range.setEndAfter(resultList.lastChild);
    range.deleteContents();
    shownItems.length = count;
    for (const block of blocks.splice(Math.ceil(count / blockItems))) {
      block.remove();
    }
  }
  tell();
}

// A new item at the end of the list, in a new block if the last is full.
// A block is a list for the eye alone: to a screen reader every item is in
// the one list of results.  Each item carries its number, which the style
// shows: a block laid out only when in view contains its counters, so a
// list's own numbering would start again in each block.
function appendItem(element) {
  if (shownItems.length % blockItems === 0) {
    const block = document.createElement('ol');
    block.className = 'block';
    block.setAttribute('role', 'none');
    blocks.push(block);
    resultList.append(block);
  }
  element.setAttribute('role', 'listitem');
  element.dataset.number = String(shownItems.length + 1);
  blocks.at(-1).append(element);
}

// Shows the entry's result in its item, as far as the time allows; false if
// pieces of it are still to show.
function showItem(index, key, result, due) {
  let item = shownItems[index];
  if (!item) {
    item = {element: document.createElement('li'), result: undefined};
    appendItem(item.element);
    shownItems.push(item);
    ++itemCounts.running;
  } else if (item.key === key && item.result === result) {
    return showPieces(item, due);
  }
  --itemCounts[kindOf(item.result)];
  ++itemCounts[kindOf(result)];
  item.key = key;
  item.result = result;
  item.piecesShown = 0;
  fill(item, key, result);
  return showPieces(item, due);
}

// The heading of an entry: the line as typed, or as a file's bytes escaped,
// cut short if long; null for an empty line.
function headOf(key) {
  if (typeof key === 'string') {
    if (key === '') return null;
    if (key.length <= lineHeadLength) return key;
    return `${key.slice(0, lineHeadLength)}… (${
        counted(key.length, 'character')})`;
  }
  if (key.size === 0) return null;
  if (key.headBytes === key.size) return key.head;
  return `${key.head}… (${counted(key.size, 'byte')})`;
}

function fill(item, key, result) {
  const {element} = item;
  const head = document.createElement('div');
  head.className = 'line';
  const text = headOf(key);
  head.textContent = text ?? '(empty line)';
  if (text === null) head.classList.add('empty');
  const body = document.createElement('p');
  const mark = document.createElement('strong');
  mark.className = 'outcome';
  if (result === undefined) {
    element.dataset.status = 'running';
    body.className = 'running';
    body.textContent = 'running…';
    element.replaceChildren(head, body);
    return;
  }
  element.dataset.status = String(result.status);
  const outcome = outcomeName(result);
  mark.textContent = outcome[0].toUpperCase() + outcome.slice(1);
  if (result.status === 0) {
    body.className = 'decoded';
    body.append(mark, ':');
    item.output = document.createElement('div');
    item.output.className = 'output';
    element.replaceChildren(head, body, item.output);
    return;
  }
  body.className = 'message';
  const reason = document.createElement('span');
  reason.className = 'reason';
  reason.textContent = result.message;
  body.append(mark, ` (${statusText(result)}): `, reason);
  element.replaceChildren(head, body);
  if (typeof key !== 'string' && key.skippedTo !== null) {
    const skipped = document.createElement('p');
    skipped.className = 'skipped';
    skipped.textContent = key.skippedTo === file.size ?
        'The program gave back none of the file, and this line runs to ' +
            'its end: nothing is left to run.' :
        'The program gave back none of the file: the next run starts past ' +
            `this line's end, ${counted(key.skippedTo, 'byte')} into the file.`;
    element.append(skipped);
  }
}

// A piece of a result as shown: each CR LF a line end.  A piece starts where
// an escape does, so a backslash there is the start of one.
function shownPiece(piece) {
  return piece.replace(
      /\\\\|\\x0d\\x0a/g, (found) => found === '\\\\' ? found : '\n');
}

// Adds the pieces of a decoded result not shown yet, until the time is up;
// false while pieces are still to show or to come.
// Each is a block of its own that the browser lays out only when it comes
// into view, so that a result of millions of rows costs a frame no more
// than the rows in sight.
function showPieces(item, due) {
  const {result} = item;
  if (result === undefined || result.status !== 0) return true;
  const {pieces} = result;
  while (item.piecesShown < pieces.length) {
    if (item.piecesShown > 0 && due()) return false;
    let text = shownPiece(pieces[item.piecesShown]);
    ++item.piecesShown;
    if (item.piecesShown === pieces.length && !result.rest && result.ended) {
      text += '\n';
    }
    const piece = document.createElement('div');
    piece.className = 'piece';
    piece.textContent = text;
    let rows = 0;
    for (const row of text.split('\n')) {
      rows += Math.max(1, Math.ceil(row.length / estimatedRowCharacters));
    }
    piece.style.containIntrinsicBlockSize = `auto ${rows * 1.5}em`;
    item.output.append(piece);
  }
  return !result.rest;
}

// Progress while lines run, and once all have run, the summary that the
// live region reads out: one sentence for the lot, not one per line.  While
// lines run the summary says so, and the live region is busy at first, so
// that a keystroke's quick run is not told, only its outcome.
function tell() {
  const {decoded, unanswered} = itemCounts;
  const count = entryCount();
  const running = file ? !file.done : count > decoded + unanswered;
  // Every result is in, but pieces of one may be still to show.
  const showing = !running && showFrom < count;
  copyButton.disabled = saveButton.disabled = count === 0 || running || showing;
  if (running || showing) {
    // A file's progress is in bytes, since its lines are not known until
    // the program has read them.
    const [done, whole, unit] = file ? [file.at, file.size, 'byte'] :
                                       [decoded + unanswered, count, 'line'];
    progress.max = whole;
    progress.value = done;
    progressCount.textContent = `${formatted(done)} of ${counted(whole, unit)}`;
    const told =
        file ? `Decoding ${file.name}…` : `Decoding ${counted(count, 'line')}…`;
    if (summary.textContent !== told) summary.textContent = told;
    if (!progressDue) {
      progressDue = true;
      summary.setAttribute('aria-busy', 'true');
      progressTimer = setTimeout(() => {
        progressBox.hidden = false;
        summary.removeAttribute('aria-busy');
      }, progressDelayMilliseconds);
    }
    return;
  }
  clearTimeout(progressTimer);
  progressDue = false;
  progressBox.hidden = true;
  const outcome = `${counted(count, 'line')}: ${formatted(decoded)} ` +
      `decoded, ${formatted(unanswered)} without answer`;
  const told = file ? `${file.name}: ${outcome}` : count === 0 ? '' : outcome;
  if (summary.textContent !== told) summary.textContent = told;
  summary.removeAttribute('aria-busy');
}

// All results, one a line, in the order of the lines: a decoded line as the
// program wrote it without its last CR LF, every byte but printable ASCII
// escaped, so that a CR LF in it is \x0d\x0a; a line without an answer as
// the mark, what became of it and the program's message.  The text comes in
// parts, which a saved file takes as they are: joined, the text of a huge
// file's results could outgrow the longest string there may be.
function copiedParts() {
  const parts = [];
  for (let i = 0; i < entryCount(); ++i) {
    const {result} = entryAt(i);
    if (result.status !== 0) {
      parts.push(`${noAnswerMark} ${outcomeName(result)} (${
          statusText(result)}): ${result.message}\n`);
    } else {
      parts.push(...result.pieces, '\n');
    }
  }
  return parts;
}

function copiedText() {
  return copiedParts().join('');
}

// The copy's text as a file to download, named after the file opened.
function saveAll() {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(
      new Blob(copiedParts(), {type: 'text/plain;charset=us-ascii'}));
  link.download = file ? `${file.name}.unshift.txt` : 'unshift-results.txt';
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download may begin after the click has returned.
  const keepMilliseconds = 60000;
  setTimeout(() => URL.revokeObjectURL(link.href), keepMilliseconds);
  copyStatus.textContent =
      `Saved ${counted(entryCount(), 'result')} as ${link.download}.`;
}

async function copyAll() {
  const text = copiedText();
  const told = `Copied ${counted(entryCount(), 'result')}.`;
  try {
    await navigator.clipboard.writeText(text);
    copyStatus.textContent = told;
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
  copyButton.focus();
  copyStatus.textContent = copied ?
      told :
      'The browser would not copy: select the results and copy them by hand.';
}

function cannotRun(why) {
  trouble.textContent = why;
  trouble.hidden = false;
  textarea.disabled = true;
  fileInput.disabled = true;
}

function moduleBytes() {
  const text = atob(document.getElementById('module').textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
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
  const source = document.getElementById('worker-source').textContent;
  const url =
      URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  worker = new Worker(url);
  worker.onmessage = received;
  worker.onerror = (event) => {
    cannotRun(`The program could not start: ${event.message}`);
  };
  worker.postMessage({moduleBytes: bytes}, [bytes.buffer]);
  resultList.style.setProperty('--block-items', String(blockItems));
  textarea.addEventListener('input', edited);
  copyButton.addEventListener('click', copyAll);
  saveButton.addEventListener('click', saveAll);
  fileInput.addEventListener('change', () => {
    const [chosen] = fileInput.files;
    // Cleared, so that choosing the same file again runs it again.
    fileInput.value = '';
    if (chosen) openFile(chosen);
  });
  // A file dropped anywhere on the page is opened, not shown by the
  // browser in place of the page.
  const carriesFiles = (event) =>
      event.dataTransfer && [...event.dataTransfer.types].includes('Files');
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

start();
