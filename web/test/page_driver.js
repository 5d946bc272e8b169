// What a user does with the page, and what the tests watch it do, the same
// in every test and every engine: open it, paste lines, open a file, wait
// for the summary, and measure what came between an input and its outcome.

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import path from 'node:path';

import {searchBytes} from '../page/file_parts.js';

import {pageUrl} from './native.js';

// A page of its own in a context of its own that may use the clipboard.
// What the tests measure is recorded from before the page's own script
// where the engine's driver can, else from once it has loaded (the
// engine's `limits` say which): every breach of the page's policy; every
// long task and long animation frame, where the engine reports them; the
// gaps between animation frames, which every engine has; the time of the
// first input after a reset; and each text of the summary, with the time
// of its last change.  `watchWorker(listener)` in the page adds a listener
// for the messages of every worker that the page posts to, from its next
// message on: where the init scripts run after the page's own, the page's
// worker is found only at the page's next message to it.  The page is the
// one under test unless `url` names another.
export async function openPage(browser, url = pageUrl) {
  const context = await browser.newContext(
      {permissions: ['clipboard-read', 'clipboard-write']});
  await context.addInitScript(() => {
    const workers = new Set();
    const listeners = [];
    window.watchWorker = (listener) => {
      listeners.push(listener);
      for (const worker of workers) {
        worker.addEventListener('message', listener);
      }
    };
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function(...args) {
      if (!workers.has(this)) {
        workers.add(this);
        for (const listener of listeners) {
          this.addEventListener('message', listener);
        }
      }
      return post.apply(this, args);
    };
  });
  await context.addInitScript(() => {
    const measured = {
      violations: [],
      entries: [],
      frames: [],
      input: null,
      told: [],
      toldAt: null,
    };
    window.measured = measured;
    document.addEventListener('securitypolicyviolation', (event) => {
      measured.violations.push(
          `${event.violatedDirective} ${event.blockedURI}`);
    });
    for (const type of ['longtask', 'long-animation-frame']) {
      if (!PerformanceObserver.supportedEntryTypes.includes(type)) continue;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          measured.entries.push(
              {type, start: entry.startTime, duration: entry.duration});
        }
      }).observe({type, buffered: true});
    }
    // Only the frames after an input count, so that the list stays short
    // while the page waits.  Each frame's time is taken when its callback
    // runs, not from the engine's timestamp for the frame, which each engine
    // takes at a point of its own.
    let lastFrame = null;
    const frame = () => {
      const time = performance.now();
      if (measured.input !== null && lastFrame !== null) {
        measured.frames.push({start: lastFrame, duration: time - lastFrame});
      }
      lastFrame = time;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    // The input is the first of these: a paste that the page takes as a
    // file has no input event, nor has a file dropped.
    for (const type of ['paste', 'input', 'drop']) {
      document.addEventListener(type, (event) => {
        measured.input ??= event.timeStamp;
      }, true);
    }
    const watchSummary = () => {
      const summary = document.getElementById('summary');
      new MutationObserver(() => {
        measured.told.push(summary.textContent);
        measured.toldAt = performance.now();
      })
          .observe(
              summary, {childList: true, characterData: true, subtree: true});
    };
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', watchSummary);
    } else {
      watchSummary();
    }
  });
  const page = await context.newPage();
  await page.goto(url);
  return {context, page, requests: () => page.requests()};
}

// What is measured from here on starts again at the next input.
export async function resetMeasures(page) {
  await page.evaluate(() => {
    const {measured} = window;
    measured.input = null;
    measured.toldAt = null;
    measured.entries.length = 0;
    measured.frames.length = 0;
    measured.told.length = 0;
  });
}

// The texts that the summary has had since the last reset, in order.
export async function summariesTold(page) {
  return page.evaluate(() => window.measured.told);
}

// The breaches of the page's content security policy since it opened.
export async function policyViolations(page) {
  return page.evaluate(() => window.measured.violations);
}

// In milliseconds, since the input after the last reset: the time to the
// summary's last change; the task that took the input (the browser's own
// work on the text box, with the page's handler in it); the longest task
// and animation frame that began after it; and the longest gap between two
// frames after the input's own frame, the first to begin after it, which
// shows the input itself (for a paste, the browser's own layout of the text
// in the box), and when that gap began.  A figure that the engine does not
// report is null, and so are the gap and its start where fewer than two
// frames came after the input.
export async function measure(page) {
  return page.evaluate(() => {
    const {input, toldAt, entries, frames} = window.measured;
    const reported = (type) =>
        PerformanceObserver.supportedEntryTypes.includes(type);
    const longest = (list) =>
        Math.round(Math.max(0, ...list.map((entry) => entry.duration)));
    const after = (type) => longest(
        entries.filter((entry) => entry.type === type && entry.start > input));
    const gaps = frames.filter((frame) => frame.start > input).slice(1);
    const longestGap = gaps.reduce(
        (most, frame) =>
            most === null || frame.duration > most.duration ? frame : most,
        null);
    return {
      toAllShown: toldAt === null ? null : Math.round(toldAt - input),
      pasteTask: reported('longtask') ?
          longest(entries.filter(
              (entry) => entry.type === 'longtask' && entry.start <= input &&
                  entry.start + entry.duration >= input)) :
          null,
      longestTaskAfter: reported('longtask') ? after('longtask') : null,
      longestFrameAfter: reported('long-animation-frame') ?
          after('long-animation-frame') :
          null,
      longestFrameGapAfter: gaps.length ? longest(gaps) : null,
      longestFrameGapStart:
          longestGap === null ? null : Math.round(longestGap.start - input),
    };
  });
}

// The box of lines, found as a screen reader finds it.
export function linesBox(page) {
  return page.getByRole('textbox', {name: 'Lines to decode, one a line'});
}

// A paste as a user makes it, through the clipboard: one input event for
// the whole text, as a browser gives.
export async function paste(page, text) {
  await page.evaluate((copied) => navigator.clipboard.writeText(copied), text);
  await linesBox(page).focus();
  await page.keyboard.press('ControlOrMeta+V');
}

// The file at `file` opened as a user opens it: chosen with the file
// chooser, or dropped on the results.
export async function openFile(page, way, file) {
  if (way === 'chosen') {
    await page.locator('#file').setInputFiles([file]);
  } else if (way === 'dropped') {
    await page.dropFile('#results', path.basename(file), readFileSync(file));
  } else {
    throw new Error(`no way ${way} to open a file: chosen or dropped`);
  }
}

// Holds the page's reads of every window of a file but those from its
// start, until the function returned is called: the reads past where
// split points are searched for a line end, which the page makes before
// any run, are let through.  A file of more than one window, or of more
// than one part, then still runs for as long as a test needs, on any
// machine.
export async function holdReads(page) {
  await page.evaluate((searchBytes) => {
    const {slice, arrayBuffer} = Blob.prototype;
    const held = new WeakSet();
    let release;
    const released = new Promise((resolve) => {
      release = resolve;
    });
    window.releaseReads = release;
    Blob.prototype.slice = function(from = 0, to = this.size, ...rest) {
      const part = slice.call(this, from, to, ...rest);
      if (from > 0 && part.size > searchBytes) held.add(part);
      return part;
    };
    Blob.prototype.arrayBuffer = async function() {
      if (held.has(this)) await released;
      return arrayBuffer.call(this);
    };
  }, searchBytes);
  return () => page.evaluate(() => window.releaseReads());
}

// What the summary says once every result is in, from each result's exit
// status, 0 or '0' for decoded; after the file's name for a file.
export function summaryOf(results) {
  const count = (n) => n.toLocaleString('en');
  const decoded =
      results.filter((result) => String(result.status) === '0').length;
  const unanswered = results.length - decoded;
  const noun = results.length === 1 ? 'line' : 'lines';
  return `${count(results.length)} ${noun}: ${count(decoded)} decoded, ` +
      `${count(unanswered)} without answer`;
}

// The summary keeps its last text while lines run, so the text alone may be
// an earlier edit's: no line may be running either.
export async function waitForSummary(page, text, timeout = 300000) {
  await page.waitForFunction(
      (expected) =>
          document.getElementById('summary').textContent === expected &&
          !document.querySelector('#results li[data-status="running"]'),
      text, {timeout, polling: 50});
}

// Makes ready to take the next save that the page makes, which goes one of
// two ways, as `way` says: 'download', the Blob that the page downloads,
// taken as the download begins, which then goes no further (the browser's
// picker, where it has one, taken away first); or 'picker', a file picked
// with a picker that stands in for the browser's, whose writable keeps
// what the page writes to it, counts the writes in `chunksWritten`, waits
// on `writesHeld` before each, and which refuses, as the browser's does,
// to open after the click's leave to open it has gone.  Without a way,
// each engine's own: the picker where it has one.  `savedAt` is when the
// save was made.
export async function catchSave(page, {way} = {}) {
  await page.evaluate((chosen) => {
    if (window.savedBlob === undefined) {
      window.browserPicker = window.showSaveFilePicker ?? null;
      const create = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        window.downloadBlob = blob;
        return create.call(URL, blob);
      };
      document.addEventListener('click', (event) => {
        if (!event.target.download) return;
        window.savedName = event.target.download;
        window.savedBlob = window.downloadBlob;
        window.savedAt = performance.now();
        event.preventDefault();
      }, true);
    }
    window.savedName = null;
    window.savedBlob = null;
    window.chunksWritten = 0;
    const picker = chosen ? chosen === 'picker' : window.browserPicker !== null;
    window.showSaveFilePicker = picker ? async ({suggestedName}) => {
      if (navigator.userActivation && !navigator.userActivation.isActive) {
        throw new DOMException('no user activation', 'SecurityError');
      }
      return {
        createWritable: async () => {
          const chunks = [];
          return {
            write: async (chunk) => {
              await window.writesHeld;
              ++window.chunksWritten;
              chunks.push(chunk);
            },
            close: async () => {
              window.savedName = suggestedName;
              window.savedBlob = new Blob(chunks);
              window.savedAt = performance.now();
            },
            abort: async () => {
              chunks.length = 0;
            },
          };
        },
      };
    } : undefined;
  }, way ?? null);
}

// The save that catchSave made ready for, once it is done: its file's name
// and bytes (as a latin1 string, which Node.js takes back byte for byte).
export async function caughtSave(page) {
  await page.waitForFunction(
      () => window.savedBlob !== null, null, {timeout: 120000, polling: 50});
  return page.evaluate(async () => {
    const bytes = new Uint8Array(await window.savedBlob.arrayBuffer());
    const parts = [];
    for (let i = 0; i < bytes.length; i += 0x8000) {
      parts.push(String.fromCharCode(...bytes.subarray(i, i + 0x8000)));
    }
    return {name: window.savedName, bytes: parts.join('')};
  });
}

// What a save button gives, as caughtSave tells, the way that catchSave
// takes.
export async function saved(page, button, options = {}) {
  await catchSave(page, options);
  await page.getByRole('button', {name: button}).click();
  return caughtSave(page);
}

// Resolves once the page has drawn two more frames, and so has done what
// it does in a frame for what came before.  A page out of sight (WebKit's
// window under Xvfb) draws no frames, and goes on in tasks, so there a short
// wait stands for the two frames.  Sent to the page as its source, so it
// must stand alone.
function nextFrames() {
  return new Promise(
      (resolve) => document.hidden ?
          setTimeout(resolve, 50) :
          requestAnimationFrame(() => requestAnimationFrame(resolve)));
}

// Resolves once a frame has passed in which neither the list of results nor
// any item in it changed size: the page has measured what a scroll brought
// into view, and placed its items by those heights.  An item's output
// reaches its full height only once it comes into view, and the page learns
// of that from a ResizeObserver, frames after the scroll.  A page out of
// sight has no frames, as for nextFrames.  Sent to the page as its source,
// so it must stand alone.
function settledFrames() {
  if (document.hidden) return new Promise((resolve) => setTimeout(resolve, 50));
  return new Promise((resolve) => {
    const list = document.getElementById('results');
    let resized = true;
    const observer = new ResizeObserver(() => {
      resized = true;
    });
    observer.observe(list);
    for (const item of list.children) observer.observe(item);
    const frame = () => requestAnimationFrame(() => {
      if (!resized) {
        observer.disconnect();
        resolve();
        return;
      }
      resized = false;
      frame();
    });
    frame();
  });
}

// What `read`, a function run in the page that must stand alone, gives once
// the page has drawn two more frames, or with `settled` once the list has
// stopped changing size.
export async function afterFrames(page, read, settled = false) {
  const wait = settled ? settledFrames : nextFrames;
  return page.evaluateSource(`(${wait})().then(${read})`);
}

// Run in the page: `read(item, list)` of each item of the results, in the
// order of their places.  The page holds only the items near the viewport,
// so the list is scrolled through from its top, two viewports a step (the
// page keeps one beyond each edge), until every place in the list has been
// seen.
async function scrollThrough(nextFrames, read) {
  const list = document.getElementById('results');
  const found = new Map();
  scrollTo(0, list.getBoundingClientRect().top + scrollY);
  for (;;) {
    await nextFrames();
    let size = 0;
    for (const item of list.querySelectorAll('li[aria-posinset]')) {
      size = Number(item.getAttribute('aria-setsize'));
      found.set(Number(item.getAttribute('aria-posinset')), read(item, list));
    }
    if (found.size >= size ||
        list.getBoundingClientRect().bottom <= innerHeight) {
      break;
    }
    scrollBy(0, 2 * innerHeight);
  }
  scrollTo(0, 0);
  return [...found.keys()].sort((a, b) => a - b).map((at) => found.get(at));
}

// What `read(item, list)`, a function run in the page that must stand alone,
// gives of each item of the results, in the order of their places, read as
// a user reads them, scrolling through the list.
// With `settled`, each read waits for the list to stop changing size, as
// settledFrames does, rather than for two frames.
export async function readItems(page, read, settled = false) {
  const wait = settled ? settledFrames : nextFrames;
  return page.evaluateSource(`(${scrollThrough})(${wait}, ${read})`);
}

// What each item of the results shows, read as a user reads them: its
// place, the classes of what it shows and their texts, and its status.
export async function shownItems(page) {
  return readItems(page, (item) => {
    const text = (name) => item.querySelector(`.${name}`)?.textContent ?? null;
    return {
      status: item.dataset.status,
      where: text('where'),
      line: text('line'),
      outcome: text('outcome'),
      output: text('output'),
      reason: text('reason'),
      skipped: text('skipped'),
    };
  });
}

// What shownItems gives of each item that nativeResult gives of a line.
export async function shownResults(page) {
  return (await shownItems(page))
      .map(
          ({status, outcome, output, reason}) =>
              ({status, outcome, output, reason}));
}

// Requests must stay in the page: the file itself and the worker that the
// page starts from a blob: URL of its own script.  A data: URL holds what it
// names, so nothing goes out for it; Firefox loads one for the bullets of
// its own stylesheet, and one from the page would break the page's policy.
function assertOnlyOwnRequests(requests) {
  const others = requests.filter(
      (url) => url !== pageUrl && !url.startsWith('blob:') &&
          !url.startsWith('data:'));
  assert.deepEqual(others, [], 'the page asked for something beyond itself');
}

// That the page asked for nothing beyond itself and broke none of its own
// policy; `requests` gives what it asked for, as the engine's driver knows
// it.
export async function assertClean(page, requests) {
  assertOnlyOwnRequests(await requests());
  assert.deepEqual(
      await policyViolations(page), [],
      'the page broke its own content security policy');
}

// The page's own search: what its status says.
export const statusOf = (page) =>
    page.evaluate(() => document.getElementById('find-status').textContent);

export async function waitForStatus(page, text) {
  try {
    await page.waitForFunction(
        (expected) =>
            document.getElementById('find-status').textContent === expected,
        text, {polling: 50});
  } catch (error) {
    assert.equal(await statusOf(page), text, error.message);
  }
}

export const field = (page) => page.locator('#find');

// A key pressed in the field, as a user presses it, frames after the field
// took the focus: Firefox scrolls a field focused into view at a frame of
// its own, which would otherwise come after the key's move.
export async function pressInField(page, key) {
  await field(page).focus();
  await afterFrames(page, () => null);
  await page.keyboard.press(key);
}

// The search's bar: whether it is open, and what its button says of it.
export const barShown = (page) => page.evaluate(
    () =>
        [!document.getElementById('find-bar').hidden,
         document.getElementById('find-open').getAttribute('aria-expanded')]);

// A search typed into the field, in place of what it held, found by `by`;
// the bar opened with its button first if it is folded away.
export async function search(page, by, text) {
  if (!(await barShown(page))[0]) await page.locator('#find-open').click();
  await page.evaluate((value) => {
    document.getElementById('find').value = '';
    const select = document.getElementById('find-by');
    select.value = value;
    select.dispatchEvent(new Event('change', {bubbles: true}));
  }, by);
  await field(page).pressSequentially(text);
}
