// A large file opened in pages side by side, in every engine, in one
// command from the top of the tree:
//
//   node benchmark/page_large_file.mjs [--size MIB] [--seed N] [--rounds R]
//       [--worker-mib M] PAGE...
//
// Each PAGE is a page's file (a name ending in .html), "tree" for the page
// of the tree as it is (built in build-wasm/), or a commit, whose page is
// built in a git worktree of its own in build-base-COMMIT/; "tree" unless
// one is given.  The file is made afresh by large_file.mjs, of --size MiB
// (100 unless given) from --seed (1), into a temporary folder.  In each
// engine (ENGINES, "chromium firefox webkit" unless given), R rounds (1
// unless given), the pages in a new order each round, each page in a
// browser launched for it alone (web/test/browsers.js):
//
//   - the browser's whole memory (browser_memory.mjs) with the page open
//     and idle, the median of 2 s;
//   - the file chosen in the page's file input, as the browser tests choose
//     it (web/test/page_driver.js): the time from the input to the summary
//     of every result, and the longest gap between animation frames after
//     the input's own frame and when it began, as the browser tests measure
//     them; the peak of the memory meanwhile, and after, the median of the
//     5 s once it is all in;
//   - a scroll through the list: 100 jumps spread evenly from its top to
//     its bottom, two frames each, then 100 frames from its middle down, a
//     third of the window each; the longest gap between frames, measured
//     in the page, and the list's height;
//   - Save results clicked: the longest gap between frames from the last
//     before the click to the first after the save is made (a blob, or the
//     close of a file chosen by showSaveFilePicker, which is given a file
//     that counts what is written and keeps nothing), the time from the
//     click until the save is made, its size, and the memory's peak
//     meanwhile; the download goes no further;
//   - and in a browser of its own, the page's worker alone, made afresh from
//     the page's source and given the module and the first M MiB of the
//     same file (8 unless given; 0 leaves it out), nothing shown: its time,
//     scaled to the whole file by bytes, beside the time until all is in.
//
// The output is a markdown table, with the machine's load average before
// and after.  `taskset -c A,B,C node ...` holds the browsers to three
// cores.

import {mkdtempSync, rmSync} from 'node:fs';
import {loadavg, tmpdir} from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {MemorySamples} from './browser_memory.mjs';
import {mebibyte, sizeAndSeed, writeLargeFile} from './large_file.mjs';
import {namedPage, nativeBuilt, waitForAllIn, workerAlone} from './pages.mjs';

const options = sizeAndSeed(process.argv.slice(2));
let rounds = 1;
let workerBytes = 8 * mebibyte;
const named = [];
for (let i = 0; i < options.left.length; ++i) {
  const arg = options.left[i];
  if (arg === '--rounds') {
    rounds = Number(options.left[++i]);
  } else if (arg === '--worker-mib') {
    workerBytes = Math.round(Number(options.left[++i]) * mebibyte);
  } else if (arg.startsWith('--')) {
    console.error(`no option ${arg}`);
    process.exit(2);
  } else {
    named.push(arg);
  }
}
if (!(rounds >= 1) || !(workerBytes >= 0)) {
  console.error('--rounds wants a count of 1 or more, --worker-mib 0 or more');
  process.exit(2);
}
const engines = (process.env.ENGINES ?? 'chromium firefox webkit')
                    .split(/\s+/)
                    .filter(Boolean);

// The tests' modules read the files that they are given from the
// environment as they load.
process.env.UNSHIFT_NATIVE = nativeBuilt();
const pages = {};
for (const name of named.length ? named : ['tree']) {
  pages[name] = namedPage(name);
}
process.env.UNSHIFT_PAGE = Object.values(pages)[0];
const {launch} = await import('../web/test/browsers.js');
const {catchSave, measure, openFile, openPage, resetMeasures} =
    await import('../web/test/page_driver.js');

const memory = new MemorySamples();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Run in the page: the scroll through the list, timed by the frames that
// the page's watcher records (openPage) once `measured.input` is set.
async function scrollThrough(steps) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const list = document.getElementById('results');
  const top = list.getBoundingClientRect().top + scrollY;
  const height = list.getBoundingClientRect().height;
  const {measured} = window;
  measured.frames.length = 0;
  measured.input = performance.now();
  for (let i = 0; i <= steps; ++i) {
    scrollTo(0, top + (height - innerHeight) * i / steps);
    await frame();
    await frame();
  }
  scrollTo(0, top + height / 2);
  await frame();
  for (let i = 0; i < steps; ++i) {
    scrollBy(0, innerHeight / 3);
    await frame();
  }
  const gaps = measured.frames.map((frame) => frame.duration);
  measured.input = null;
  scrollTo(0, 0);
  return {gap: Math.round(Math.max(0, ...gaps)), height: Math.round(height)};
}

// Run in the page before Save results is clicked: the click's time, and a
// stand-in for the file that showSaveFilePicker would let the user choose,
// where the browser has it, which counts the bytes written and keeps
// none; its close is when the save is made, as the download's start is
// where the page downloads a blob (catchSave).
function watchSave() {
  const {measured} = window;
  measured.frames.length = 0;
  measured.input = performance.now();
  window.clickedAt = null;
  document.addEventListener('click', () => {
    window.clickedAt ??= performance.now();
  }, {capture: true, once: true});
  if (!window.browserPicker) return;
  window.showSaveFilePicker = async () => ({
    kind: 'file',
    name: 'saved',
    createWritable: async () => {
      let size = 0;
      const count = (data) => {
        const part = data?.type === 'write' ? data.data : data;
        size += part.size ?? part.byteLength ?? part.length ?? 0;
      };
      const writable = new WritableStream({
        write: count,
        close: () => {
          window.savedBlob = {size};
          window.savedAt = performance.now();
        },
      });
      const writer = () => writable.getWriter();
      return Object.assign(writable, {
        write: async (data) => {
          const w = writer();
          await w.write(data);
          w.releaseLock();
        },
        close: async () => {
          const w = writer();
          await w.close();
          w.releaseLock();
        },
        seek: async () => {},
        truncate: async () => {},
      });
    },
  });
}

// Run in the page once the save is made: what came of it.
async function saveMade() {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  await frame();
  await frame();
  const {clickedAt, savedAt, savedBlob, measured} = window;
  const times = measured.frames.map((f) => [f.start, f.start + f.duration]);
  const before = times.filter(([start]) => start <= clickedAt).at(-1);
  const after = times.find(([, end]) => end >= savedAt);
  const spanned = times.filter(
      ([start, end]) =>
          (!before || start >= before[0]) && (!after || end <= after[1]));
  measured.input = null;
  return {
    gap: Math.round(Math.max(0, ...spanned.map(([start, end]) => end - start))),
    toSaved: Math.round(savedAt - clickedAt),
    size: savedBlob.size,
  };
}

// One page in a browser of its own: what it takes to open the file, show
// every result, scroll through them and save them.
async function pageRun(engine, url, file) {
  const browser = await launch(engine);
  try {
    const {context, page} = await openPage(browser, url);
    await sleep(2000);
    let from = performance.now();
    await sleep(2000);
    const idle = memory.median(from, performance.now());

    await resetMeasures(page);
    from = performance.now();
    await openFile(page, 'chosen', file);
    await waitForAllIn(page, 250);
    const {toAllShown, longestFrameGapAfter, longestFrameGapStart} =
        await measure(page);
    const allInAt = performance.now();
    const peak = memory.peak(from, allInAt);
    const summary = await page.evaluate(
        () => document.getElementById('summary').textContent);
    await sleep(5000);
    const after = memory.median(allInAt, performance.now());

    const scroll = await page.evaluate(scrollThrough, 100);

    await catchSave(page);
    await page.evaluate(watchSave);
    from = performance.now();
    await page.getByRole('button', {name: 'Save results'}).click();
    await page.waitForFunction(
        () => window.savedBlob, null, {timeout: 3600000, polling: 250});
    const save = await page.evaluateSource(`(${saveMade})()`);
    const savePeak = memory.peak(from, performance.now());
    await context.close();
    return {
      allIn: toAllShown,
      gapIn: longestFrameGapAfter,
      gapInAt: longestFrameGapStart,
      summary,
      idle,
      peak,
      after,
      scroll,
      save,
      savePeak,
    };
  } finally {
    await browser.close();
  }
}

// The page's worker alone over the file's first bytes (its own file, made
// from the same seed), chosen in a file input of the benchmark's own that
// the page does not watch.
async function workerRun(engine, url, prefixFile) {
  const browser = await launch(engine);
  try {
    const {context, page} = await openPage(browser, url);
    await page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'benchmark-file';
      document.body.prepend(input);
    });
    await page.locator('#benchmark-file').setInputFiles([prefixFile]);
    const milliseconds = await workerAlone(
        page,
        async () =>
            new Uint8Array(await document.getElementById('benchmark-file')
                               .files[0]
                               .arrayBuffer()),
        null);
    await context.close();
    return milliseconds;
  } finally {
    await browser.close();
  }
}

const loadBefore = loadavg();
const folder = mkdtempSync(path.join(tmpdir(), 'unshift-large-file-'));
const file = path.join(folder, 'large.txt');
const size = await writeLargeFile(file, options);
const prefixFile = path.join(folder, 'prefix.txt');
const prefixSize = workerBytes === 0 ?
    0 :
    await writeLargeFile(
        prefixFile,
        {size: Math.min(workerBytes, options.size), seed: options.seed});
console.error(`${file}: ${size} bytes, seed ${options.seed}`);

memory.start();
const rows = [];
for (const engine of engines) {
  for (let round = 0; round < rounds; ++round) {
    const names = Object.keys(pages);
    for (const name of round % 2 === 0 ? names : names.reverse()) {
      const url = pathToFileURL(pages[name]).href;
      const figures = await pageRun(engine, url, file);
      if (prefixSize > 0) {
        figures.worker =
            (await workerRun(engine, url, prefixFile)) * size / prefixSize;
      }
      console.error(`${engine} ${name}: ${JSON.stringify(figures)}`);
      rows.push({engine, name, ...figures});
    }
  }
}
memory.stop();
rmSync(folder, {recursive: true, force: true});
const loadAfter = loadavg();

const seconds = (ms) => (ms / 1000).toFixed(1);
const gibibytes = (bytes) =>
    bytes === null ? '-' : (bytes / (1 << 30)).toFixed(2);
const loads = (load) => load.map((l) => l.toFixed(1)).join(' ');
console.log(
    `A file of ${size.toLocaleString('en')} bytes (seed ${options.seed}); ${
        rounds} round(s); load average ${loads(loadBefore)} before, ${
        loads(loadAfter)} after.  Memory: the whole browser, idle / peak ` +
    'while the file comes in / after, GiB.\n');
console.log(
    '| engine | page | summary | all in, s | worker alone, s | ' +
    'all in / worker | longest gap, ms: coming in (from s) / scrolling | ' +
    'memory, GiB | Save results: longest gap, ms | saved after, s | ' +
    'its peak memory, GiB |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|');
for (const row of rows) {
  console.log(`| ${row.engine} | ${row.name} | ${row.summary} | ${
      seconds(row.allIn)} | ${
      row.worker === undefined ? '-' : seconds(row.worker)} | ${
      row.worker === undefined ? '-' : (row.allIn / row.worker).toFixed(2)} | ${
      row.gapIn} (${seconds(row.gapInAt)}) / ${row.scroll.gap} | ${
      gibibytes(row.idle)} / ${gibibytes(row.peak)} / ${
      gibibytes(row.after)} | ${row.save.gap.toLocaleString('en')} | ${
      seconds(row.save.toSaved)} | ${gibibytes(row.savePeak)} |`);
}
