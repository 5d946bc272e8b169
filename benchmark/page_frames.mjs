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

import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, rmSync} from 'node:fs';
import {loadavg, tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const base = process.argv[2] ?? '7ab1761';
const engines = (process.env.ENGINES ?? 'chromium firefox webkit')
                    .split(/\s+/)
                    .filter(Boolean);
const rounds = Number(process.env.ROUNDS ?? 2);

const run = (command, args, cwd = top) => {
  console.error(`$ ${command} ${args.join(' ')}`);
  execFileSync(command, args, {cwd, stdio: ['ignore', 'ignore', 'inherit']});
};

// The page that a tree's wasm build makes, built.
function buildPage(tree) {
  if (!existsSync(path.join(tree, 'web/node_modules'))) {
    run('npm', ['ci', '--no-audit', '--no-fund'], path.join(tree, 'web'));
  }
  if (!existsSync(path.join(tree, 'build-wasm'))) {
    run('cmake', ['--preset', 'wasm'], tree);
  }
  run('cmake', ['--build', 'build-wasm', '-j2', '--target', 'web_page'], tree);
  const pages = readdirSync(path.join(tree, 'build-wasm'))
                    .filter((name) => /^unshift-.*\.html$/.test(name));
  if (pages.length !== 1) {
    throw new Error(`${tree}: the wasm build made no one page: ${pages}`);
  }
  return path.join(tree, 'build-wasm', pages[0]);
}

if (!existsSync(path.join(top, 'build'))) {
  run('cmake', ['-S', '.', '-B', 'build']);
}
run('cmake', ['--build', 'build', '-j2', '--target', 'unshift']);
const baseTree = path.join(top, `build-base-${base}`, 'tree');
if (!existsSync(baseTree)) {
  run('git', ['worktree', 'add', '--detach', baseTree, base]);
}
const pages = {
  [base]: buildPage(baseTree),
  now: buildPage(top),
};

// The tests' modules read the files that they are given from the
// environment as they load.
process.env.UNSHIFT_NATIVE = path.join(top, 'build/unshift');
process.env.UNSHIFT_PAGE = pages.now;
const {launch} = await import('../web/test/browsers.js');
const {bigInputs} = await import('../web/test/big_inputs.js');
const {measure, openPage, resetMeasures} =
    await import('../web/test/page_driver.js');
// How many escaped characters of each line's head the page asks for.
const headLength = 120;

// Every result is in when the summary gives the outcome; any page's
// summary ends so, after a file's name or not.
async function waitForAllIn(page) {
  await page.waitForFunction(
      () => / decoded, [\d,]+ without answer$/.test(
          document.getElementById('summary').textContent),
      null, {timeout: 900000, polling: 50});
}

// The file's runs in a worker of the page's own source, from the file's
// message to the runs message that ends it, in milliseconds.  The file is
// made again in the page from its lines, as make() made it, and its
// windows handed over as the worker asks for them.
async function workerAlone(browser, url, {distinct, repeats}) {
  const {context, page} = await openPage(browser, url);
  const milliseconds =
      await page.evaluate(async ([distinct, repeats, headLength]) => {
        const source = document.getElementById('worker-source').textContent;
        const worker = new Worker(
            URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
        const text = atob(document.getElementById('module').textContent.trim());
        worker.postMessage({
          type: 'module',
          moduleBytes: Uint8Array.from(text, (c) => c.charCodeAt(0)),
        });
        // The windows of the file that the worker asks for, answered as the
        // page answers them; a page that hands the worker the file's bytes
        // whole asks for none.
        let file = new Uint8Array(0);
        const answered = (done) => new Promise((resolve) => {
          worker.onmessage = (event) => {
            const {type, from, to} = event.data;
            if (type === 'read') {
              const bytes = file.slice(from, to);
              worker.postMessage(
                  {type: 'window', file: 1, bytes, why: ''}, [bytes.buffer]);
            }
            if (done(event.data)) resolve();
          };
        });
        let finished = answered((data) => data.type === 'results');
        worker.postMessage({type: 'lines', lines: ['warm up']});
        await finished;
        file = new TextEncoder().encode(
            (distinct.join('\n') + '\n').repeat(repeats));
        finished = answered((data) => data.type === 'runs' && data.done);
        const start = performance.now();
        worker.postMessage(
            {type: 'file', file, size: file.length, id: 1, headLength});
        await finished;
        const spent = performance.now() - start;
        worker.terminate();
        return spent;
      }, [distinct, repeats, headLength]);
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
      least(kept, 'worker', await workerAlone(browser, url, fileInput));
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
