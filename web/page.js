'use strict';
// The page's side: hands the lines to the worker that runs the program and
// shows each line's result under it as the results come in.  Results are
// kept by the line's text, so that an edit runs only the lines it changed;
// showing them goes in slices of a few milliseconds, so that a paste of many
// lines leaves the page free to answer.

// Results are shown in slices of at most this long, between which the
// browser answers the user.
const sliceMilliseconds = 8;
// The lines go to the worker in batches of at most this many, or this many
// characters: enough to keep it busy between two batches, few enough that an
// edit waits for little before its own lines run.
const batchLines = 64;
const batchCharacters = 1 << 18;
// Batches sent ahead, so that the worker has the next while the page takes
// in the results of the last.
const batchesAhead = 2;
// A run of lines shorter than this goes without a progress bar.
const progressDelayMilliseconds = 250;
// Each result is headed by its line, cut to this many characters.
const lineHeadLength = 120;
// What a line without an answer starts with in the copy: never the start of
// a result as shown, where a backslash is doubled or begins \x.
const noAnswerMark = '\\?';

const textarea = document.getElementById('lines');
const resultList = document.getElementById('results');
const summary = document.getElementById('summary');
const trouble = document.getElementById('trouble');
const copyButton = document.getElementById('copy');
const copyStatus = document.getElementById('copy-status');
const progressBox = document.getElementById('progress-box');
const progress = document.getElementById('progress');
const progressCount = document.getElementById('progress-count');

const resultOf = new Map();  // by the line's text
let lines = [];
let present = new Set();
let worker = null;
// The lines still to run for the latest edit, from waitingAt on, and the
// number of batches that the worker has not answered yet.
let waiting = [];
let waitingAt = 0;
let batchesOut = 0;
// The results shown, one for each line so far: its element and what it
// shows.
const shownItems = [];
let showFrom = 0;
let showScheduled = false;
let progressDue = false;
let progressTimer = null;

// The lines of the text: a line feed ends each, and text after the last one
// is a line too.
function linesOf(text) {
  const found = text.split('\n');
  if (found[found.length - 1] === '') found.pop();
  return found;
}

function outcomeName(result) {
  if (result.status === 0) return 'decoded';
  if (result.status === 1) return 'no answer';
  if (result.status === 2) return 'refused';
  return 'failed';
}

function statusText(result) {
  return result.status === null ? 'no exit status' :
                                  `exit status ${result.status}`;
}

function edited() {
  lines = linesOf(textarea.value);
  present = new Set(lines);
  for (const line of resultOf.keys()) {
    if (!present.has(line)) resultOf.delete(line);
  }
  // What waited for an earlier edit and is not in this one is never run.
  waiting = [...present].filter((line) => !resultOf.has(line));
  waitingAt = 0;
  sendBatch();
  showFrom = 0;
  show();
}

function received(event) {
  for (const [line, result] of event.data.results) {
    if (present.has(line)) resultOf.set(line, result);
  }
  --batchesOut;
  sendBatch();
  showFrom = 0;
  scheduleShow();
}

function sendBatch() {
  if (batchesOut === batchesAhead) return;
  const batch = [];
  let characters = 0;
  while (waitingAt < waiting.length && batch.length < batchLines &&
         characters < batchCharacters) {
    const line = waiting[waitingAt++];
    if (resultOf.has(line)) continue;
    batch.push(line);
    characters += line.length;
  }
  if (batch.length === 0) return;
  worker.postMessage({lines: batch});
  ++batchesOut;
  sendBatch();
}

function scheduleShow() {
  if (showScheduled) return;
  showScheduled = true;
  setTimeout(() => {
    showScheduled = false;
    show();
  }, 0);
}

// Brings the results up to date, for a slice of time at most; what is left
// goes on in a later task.
function show() {
  const start = performance.now();
  while (showFrom < lines.length) {
    if (performance.now() - start > sliceMilliseconds) {
      scheduleShow();
      return;
    }
    const line = lines[showFrom];
    // A line not run yet takes the place of an item already there, but adds
    // none: the results of a paste of many lines come in as a list that
    // grows, not as many placeholders made and then made again.
    if (showFrom >= shownItems.length && !resultOf.has(line)) break;
    showItem(showFrom, line);
    ++showFrom;
  }
  if (shownItems.length > lines.length) {
    const range = document.createRange();
    range.setStartBefore(shownItems[lines.length].element);
    range.setEndAfter(resultList.lastChild);
    range.deleteContents();
    shownItems.length = lines.length;
  }
  tell();
}

function showItem(index, line) {
  const result = resultOf.get(line);
  let item = shownItems[index];
  if (item && item.line === line && item.result === result) return;
  if (!item) {
    item = {element: document.createElement('li')};
    shownItems.push(item);
    resultList.append(item.element);
  }
  item.line = line;
  item.result = result;
  fill(item.element, line, result);
}

function fill(element, line, result) {
  const head = document.createElement('div');
  head.className = 'line';
  if (line === '') {
    head.textContent = '(empty line)';
    head.classList.add('empty');
  } else if (line.length > lineHeadLength) {
    head.textContent = `${line.slice(0, lineHeadLength)}… (${
        line.length.toLocaleString('en')} characters)`;
  } else {
    head.textContent = line;
  }
  let body;
  if (result === undefined) {
    element.dataset.status = 'running';
    body = document.createElement('p');
    body.className = 'running';
    body.textContent = 'running…';
  } else if (result.status === 0) {
    element.dataset.status = '0';
    body = document.createElement('pre');
    body.className = 'output';
    body.textContent = result.output;
  } else {
    element.dataset.status = String(result.status);
    body = document.createElement('p');
    body.className = 'message';
    const mark = document.createElement('strong');
    const outcome = outcomeName(result);
    mark.textContent = outcome[0].toUpperCase() + outcome.slice(1);
    const reason = document.createElement('span');
    reason.className = 'reason';
    reason.textContent = result.message;
    body.append(mark, ` (${statusText(result)}): `, reason);
  }
  element.replaceChildren(head, body);
}

// Progress while lines run, and once all have run, the summary that the
// live region reads out: one sentence for the lot, not one per line.
function tell() {
  let decoded = 0;
  let unanswered = 0;
  for (const line of lines) {
    const result = resultOf.get(line);
    if (result === undefined) continue;
    if (result.status === 0) {
      ++decoded;
    } else {
      ++unanswered;
    }
  }
  const done = decoded + unanswered;
  const running = lines.length - done;
  copyButton.disabled = lines.length === 0 || running > 0;
  if (running > 0) {
    progress.max = lines.length;
    progress.value = done;
    progressCount.textContent = `${done.toLocaleString('en')} of ${
        lines.length.toLocaleString('en')} lines`;
    if (!progressDue) {
      progressDue = true;
      progressTimer = setTimeout(() => {
        progressBox.hidden = false;
      }, progressDelayMilliseconds);
    }
    return;
  }
  clearTimeout(progressTimer);
  progressDue = false;
  progressBox.hidden = true;
  const told = lines.length === 0 ?
      '' :
      `${counted(lines.length, 'line')}: ${decoded.toLocaleString('en')} ` +
          `decoded, ${unanswered.toLocaleString('en')} without answer`;
  if (summary.textContent !== told) summary.textContent = told;
}

function counted(count, noun) {
  return `${count.toLocaleString('en')} ${noun}${count === 1 ? '' : 's'}`;
}

// All results as shown, one a line: a decoded line as the program wrote it,
// with its last line end as the end of the copy's line; a line without an
// answer as the mark, what became of it and the program's message.
function copiedText() {
  return lines
      .map((line) => {
        const result = resultOf.get(line);
        if (result.status !== 0) {
          return `${noAnswerMark} ${outcomeName(result)} (${
              statusText(result)}): ${result.message}\n`;
        }
        return result.output.endsWith('\n') ? result.output :
                                              `${result.output}\n`;
      })
      .join('');
}

async function copyAll() {
  const text = copiedText();
  const told = `Copied ${counted(lines.length, 'result')}.`;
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
  textarea.addEventListener('input', edited);
  copyButton.addEventListener('click', copyAll);
  // The browser may have kept the text from before a reload.
  if (textarea.value !== '') edited();
}

start();
