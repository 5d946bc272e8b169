// The page's frames beside an earlier page's, in every engine, in one
// command from the top of the tree:
//
//   node benchmark/page_frames.mjs [BASE]
//
// It builds what it needs: the native program (build/), the page of the
// tree as it is (build-wasm/), and the page of commit BASE (7ab1761 unless
// given) from a git worktree of its own in build-base-BASE/, with its own
// npm packages.  Then in each engine (ENGINES, "chromium firefox webkit"
// unless given; WebKit's browser gets an Xvfb display of its own) it makes
// the browser tests' big inputs (web/test/big_inputs.js) on both pages, as
// the tests make them: 10,000 lines pasted, a 4 MiB file chosen, and
// pasted 1 MiB lines of tabs and of 0x01 bytes.  For each: the time from
// the input to the summary of every result, and the longest gap between
// animation frames after the input's own frame, as the browser tests
// measure them (web/test/page_driver.js).  And for the 4 MiB file, the
// worker alone: the page's worker made afresh from the page's own source,
// given the module and the file, timed from the file's message to the
// last of its runs, with nothing shown; beside it the ratio of the time
// until every result is shown to the worker's.
//
// ROUNDS rounds (2 unless given), the pages in a new order each round, the
// least of each figure kept.  The output is a markdown table, with the
// machine's load average before and after.

import {mkdtempSync, rmSync} from 'node:fs';
import {loadavg, tmpdir} from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {buildPage, commitPage, nativeBuilt, top, waitForAllIn, workerAlone} from './pages.mjs';

const base = process.argv[2] ?? '7ab1761';
const engines = (process.env.ENGINES ?? 'chromium firefox webkit')
                    .split(/\s+/)
                    .filter(Boolean);
const rounds = Number(process.env.ROUNDS ?? 2);

// The tests' modules read the files that they are given from the
// environment as they load.
process.env.UNSHIFT_NATIVE = nativeBuilt();
const pages = {
  [base]: commitPage(base),
  now: buildPage(top),
};
process.env.UNSHIFT_PAGE = pages.now;
const {launch} = await import('../web/test/browsers.js');
const {bigInputs} = await import('../web/test/big_inputs.js');
const {measure, openPage, resetMeasures} =
    await import('../web/test/page_driver.js');

// The 4 MiB file's runs in the page's worker alone; the file is made again
// in the page from its lines, as make() made it.
async function fileInWorker(browser, url, {distinct, repeats}) {
  const {context, page} = await openPage(browser, url);
  const milliseconds = await workerAlone(
      page,
      ([distinct, repeats]) => new TextEncoder().encode(
          (distinct.join('\n') + '\n').repeat(repeats)),
      [distinct, repeats]);
  await context.close();
  return milliseconds;
}

const least = (kept, key, value) => {
  if (value !== null) kept[key] = Math.min(kept[key] ?? Infinity, value);
};

const loadBefore = loadavg();
const folder = mkdtempSync(path.join(tmpdir(), 'unshift-page-frames-'));
const inputs = bigInputs();
const made = inputs.map((input) => input.make(folder));
const fileInput = made.find((input) => input.kind === 'file');
/** figures[engine][page][input name] = {allIn, gap}; worker: by page */
const figures = {};
for (const engine of engines) {
  const browser = await launch(engine);
  const byPage = figures[engine] = {};
  for (let round = 0; round < rounds; ++round) {
    const names = Object.keys(pages);
    for (const name of round % 2 === 0 ? names : names.reverse()) {
      const url = pathToFileURL(pages[name]).href;
      const kept = byPage[name] ??= {};
      for (const [index, input] of inputs.entries()) {
        const {context, page} = await openPage(browser, url);
        await resetMeasures(page);
        await input.give(page, made[index]);
        await waitForAllIn(page);
        const {toAllShown, longestFrameGapAfter} = await measure(page);
        await context.close();
        const figure = kept[input.name] ??= {};
        least(figure, 'allIn', toAllShown);
        least(figure, 'gap', longestFrameGapAfter);
        console.error(`${engine} ${name} ${input.name}: all in ${
            toAllShown} ms, gap ${longestFrameGapAfter} ms`);
      }
      least(kept, 'worker', await fileInWorker(browser, url, fileInput));
      console.error(`${engine} ${name} worker alone: ${kept.worker} ms`);
    }
  }
  await browser.close();
}
rmSync(folder, {recursive: true, force: true});
const loadAfter = loadavg();

const seconds = (ms) => ms === undefined ? '-' : (ms / 1000).toFixed(2);
const ratio = (a, b) =>
    a === undefined || b === undefined ? '-' : (a / b).toFixed(2);
const fileName = inputs.find((input, i) => made[i] === fileInput).name;
console.log(
    `Base ${base} beside the tree now; ${rounds} rounds, the least ` +
    `of each kept; load average ${
        loadBefore.map((l) => l.toFixed(1)).join(' ')} before, ${
        loadAfter.map((l) => l.toFixed(1)).join(' ')} after.\n`);
console.log(
    `| engine | input | all in, ${base} / now | longest gap ${base} / now, ` +
    'ms | all in, s |');
console.log('|---|---|---|---|---|');
for (const engine of engines) {
  for (const input of inputs) {
    const was = figures[engine][base][input.name];
    const now = figures[engine].now[input.name];
    console.log(`| ${engine} | ${input.name} | ${
        ratio(was.allIn, now.allIn)} | ${was.gap ?? '-'} / ${
        now.gap ?? '-'} | ${seconds(was.allIn)} / ${seconds(now.allIn)} |`);
  }
}
console.log(`\n| engine | ${fileName}: worker alone, ${
    base} / now, s | all in / worker alone, ${base} | now |`);
console.log('|---|---|---|---|');
for (const engine of engines) {
  const was = figures[engine][base];
  const now = figures[engine].now;
  console.log(`| ${engine} | ${seconds(was.worker)} / ${
      seconds(now.worker)} | ${ratio(was[fileName].allIn, was.worker)} | ${
      ratio(now[fileName].allIn, now.worker)} |`);
}
