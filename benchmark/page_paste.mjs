// node benchmark/page_paste.mjs NATIVE PAGE... : web pages side by side, in
// headless Chromium driven as the browser tests drive it (web/test/browsers.js,
// with the packages that `npm ci` installs in web/), in rounds that take the
// pages in a new order each time.  For each page: the time from the paste of
// 10,000 lines to the summary of all their results, and the longest task and
// animation frame on the page's main thread after the paste; the same for one
// line that gives a million line ends and one that gives 4 MiB of escapes, and
// for the 10,000 lines in a file dropped on the page, where it takes files; and
// in the page's worker, the time of a run for a short line and for a 1 MiB
// line, beside the native program's whole process for the same lines.
//
//   node benchmark/page_paste.mjs build/unshift OLD.html
//   build-wasm/unshift-1.0.0.html
//
// CHROMIUM names the browser if it is not /usr/bin/chromium; ROUNDS the
// number of rounds, 3 unless given.  The fastest of the rounds is kept.

import {spawnSync} from 'node:child_process';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {launch} from '../web/test/browsers.js';

const [native, ...pages] = process.argv.slice(2);
if (!native || pages.length === 0) {
  console.error('usage: node benchmark/page_paste.mjs NATIVE PAGE...');
  process.exit(2);
}
const rounds = Number(process.env.ROUNDS ?? 3);
const mebibyte = 1 << 20;

const pastes = {
  '10,000 lines':
      Array.from({length: 10000}, (_, i) => `uif mjof ${i.toString(26)}`)
          .join('\n'),
  'a million line ends': 'sgd ' +
      '\t'.repeat(1e6),
  '4 MiB of escapes': 'sgd ' +
      '\x01'.repeat(1e6),
};
// Each line is made distinct by 8 characters more, as the page runs each
// line once; the long one then has 1 MiB in all.
const distinction = 8;
const workerLines = {
  'a short line': ['uif mjof', 400],
  'a 1 MiB line': [
    'uif ' +
        'b'.repeat(mebibyte - 4 - distinction),
    10
  ],
};

// A paste, from its input event to a summary of every result, and the
// longest task and animation frame that began after the input event.
async function timePaste(browser, url, text) {
  return timeInput(browser, url, async (page) => {
    await page.evaluate(
        (copied) => navigator.clipboard.writeText(copied), text);
    await page.locator('#lines').focus();
    await page.evaluate(() => {
      window.timed.action = performance.now();
    });
    await page.keyboard.press('ControlOrMeta+V');
  });
}

// The same lines in a file dropped on the page, from the drop; null for a
// page that takes no files.
async function timeFile(browser, url, text) {
  return timeInput(browser, url, async (page) => {
    if (!(await page.evaluate(
            () => document.getElementById('file') !== null))) {
      return false;
    }
    await page.evaluate(() => {
      window.timed.action = window.timed.input = performance.now();
    });
    await page.dropFile('main', 'lines.txt', Buffer.from(text + '\n'));
  });
}

// The time from what `give` does to the page (its first input event, or
// the time it sets) to a summary of every result, and from the moment just
// before the user's action (the key pressed, the file dropped), which for a
// paste adds the browser's own work on its text box; the longest task and
// animation frame that began after the input; null if `give` gives false.
async function timeInput(browser, url, give) {
  const context = await browser.newContext(
      {permissions: ['clipboard-read', 'clipboard-write']});
  await context.addInitScript(() => {
    window.timed = {action: null, input: null, entries: []};
    for (const type of ['longtask', 'long-animation-frame']) {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          window.timed.entries.push(
              {type, start: entry.startTime, duration: entry.duration});
        }
      }).observe({type, buffered: true});
    }
    document.addEventListener('input', (event) => {
      window.timed.input ??= event.timeStamp;
    }, true);
  });
  const page = await context.newPage();
  await page.goto(url);
  if ((await give(page)) === false) {
    await context.close();
    return null;
  }
  await page.waitForFunction(
      () => / decoded, /.test(document.getElementById('summary').textContent),
      null, {timeout: 600000, polling: 20});
  const figures = await page.evaluate(() => {
    const shown = performance.now();
    const {action, input, entries} = window.timed;
    const longest = (type) => Math.max(
        0,
        ...entries.filter((entry) => entry.type === type && entry.start > input)
            .map((entry) => entry.duration));
    return {
      shown: shown - input,
      fromAction: shown - action,
      task: longest('longtask'),
      frame: longest('long-animation-frame'),
    };
  });
  await context.close();
  return figures;
}

// A run in the page's worker: the mean over count runs of the line.
async function timeWorker(browser, url, line, count) {
  const context = await browser.newContext({});
  const page = await context.newPage();
  await page.goto(url);
  const microseconds = await page.evaluate(async ([line, count]) => {
    const source = document.getElementById('worker-source').textContent;
    const runner = new Worker(
        URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
    // The pages compared may be older than messages with a type, whose
    // worker told them apart by their keys alone: each message here has
    // both its type and the keys that an older worker looks for, and an
    // answer is read by its key, `results`, which both shapes carry (the
    // other answers, more pieces of a long result, are not counted).
    const text = atob(document.getElementById('module').textContent.trim());
    runner.postMessage({
      type: 'module',
      moduleBytes: Uint8Array.from(text, (c) => c.charCodeAt(0)),
    });
    const lines = Array.from(
        {length: count}, (_, i) => `${line} ${String(i).padStart(7, '0')}`);
    const answered = (wanted) => new Promise((resolve) => {
      let got = 0;
      runner.onmessage = (event) => {
        got += event.data.results?.length ?? 0;
        if (got === wanted) resolve();
      };
    });
    let done = answered(1);
    runner.postMessage({type: 'lines', lines: ['warm up']});
    await done;
    done = answered(count);
    const start = performance.now();
    runner.postMessage({type: 'lines', lines});
    await done;
    const spent = performance.now() - start;
    runner.terminate();
    return spent * 1000 / count;
  }, [line, count]);
  await context.close();
  return microseconds;
}

// The native program's whole process on the line, the mean over count runs.
function timeNative(line, count) {
  const input = Buffer.from(line + '\n');
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) {
    spawnSync(native, {input, maxBuffer: 8 * mebibyte});
  }
  return Number(process.hrtime.bigint() - start) / 1000 / count;
}

const best = {};
function keep(name, figures) {
  const kept = best[name] ??= {};
  for (const [key, value] of Object.entries(figures)) {
    kept[key] = Math.min(kept[key] ?? Infinity, value);
  }
}

const browser = await launch('chromium');
for (let round = 0; round < rounds; ++round) {
  const order = round % 2 === 0 ? pages : [...pages].reverse();
  for (const page of order) {
    const url = pathToFileURL(path.resolve(page)).href;
    for (const [name, text] of Object.entries(pastes)) {
      keep(`${page}: paste of ${name}`, await timePaste(browser, url, text));
    }
    const file = await timeFile(browser, url, pastes['10,000 lines']);
    if (file) keep(`${page}: file of 10,000 lines`, file);
    for (const [name, [line, count]] of Object.entries(workerLines)) {
      keep(`${page}: worker run of ${name}`, {
        microseconds: await timeWorker(browser, url, line, count),
      });
    }
  }
  for (const [name, [line, count]] of Object.entries(workerLines)) {
    keep(`native process of ${name}`, {microseconds: timeNative(line, count)});
  }
  console.error(`round ${round + 1} of ${rounds} done`);
}
await browser.close();

for (const [name, figures] of Object.entries(best)) {
  const shown = Object.entries(figures).map(
      ([key, value]) => `${key} ${Math.round(value)}`);
  console.log(`${name}: ${shown.join(', ')}`);
}
