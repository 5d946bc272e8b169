// The runs a second of pages' workers, side by side, under Node.js and in
// headless browsers:
//
//   node benchmark/worker_runs.mjs PAGE.html... [-- ENGINE=PATH...]
//
// Each page's worker, made from the page's own source with the page's own
// module, runs one file of short lines (alike to typed text: about half of
// them decode, a few bytes each) from the file's message to the last of its
// runs, with nothing shown.  Under Node.js the worker is a worker thread
// given the worker's globals; in each browser given (chromium=PATH or
// firefox=PATH) a page's Worker.  ROUNDS rounds (5 unless given), the pages in
// a new order each round, the fastest of each kept; the output is a markdown
// table of runs a second, each page's beside the first page's as a ratio, with
// the machine's load average before and after.

import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {loadavg} from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {Worker} from 'node:worker_threads';

import {headLength, workerAlone} from './pages.mjs';

const split = process.argv.indexOf('--');
const pagePaths = process.argv.slice(2, split < 0 ? undefined : split)
                      .map((name) => path.resolve(name));
// Each browser given, as ENGINE=PATH: chromium or firefox.
const browserPaths = split < 0 ?
    [] :
    process.argv.slice(split + 1).map((given) => given.split(/=(.*)/s, 2));
const rounds = Number(process.env.ROUNDS ?? 5);
if (pagePaths.length === 0) {
  console.error(
      'usage: node benchmark/worker_runs.mjs PAGE.html... [-- ENGINE=PATH...]');
  process.exit(2);
}

const lines = [
  'uijt jt b uftu.', 'abc def', 'gur png', 'xyz', 'uif ep', 'hello', 'sgd sdws',
  '12 34', 'vtf uif', 'q'
];
const runsInFile = 40000;
const fileText =
    Array.from({length: runsInFile}, (_, i) => lines[i % lines.length])
        .join('\n') +
    '\n';

// What the worker of a page needs: its bundle's source and the module.
function workerOf(pagePath) {
  const page = readFileSync(pagePath, 'utf8');
  const script = (id) => {
    const found = page.match(new RegExp(
        `<script type="text/plain" id="${id}">([\\s\\S]*?)</script>`));
    if (!found) throw new Error(`${pagePath} holds no script ${id}`);
    return found[1];
  };
  return {source: script('worker-source'), module: script('module').trim()};
}

// The thread's side: the worker's globals over the thread's port.
const threadPrelude = `
const {parentPort} = require('node:worker_threads');
globalThis.postMessage = (message) => parentPort.postMessage(message);
globalThis.onmessage = null;
parentPort.on('message', (data) => globalThis.onmessage({data}));
`;

// The milliseconds from the file's message to the message that ends its
// runs, in a worker thread of the page's worker.  The windows of the file
// that the worker asks for are answered as the page answers them; a worker
// handed the file's bytes whole asks for none.
async function nodeRun({source, module}) {
  const thread = new Worker(
      `${threadPrelude}\n(0, eval)(${JSON.stringify(source)});`, {eval: true});
  const file = new TextEncoder().encode(fileText);
  const answered = (done) => new Promise((resolve, reject) => {
    thread.removeAllListeners('message');
    thread.on('error', reject);
    thread.on('message', (data) => {
      if (data.type === 'read') {
        const bytes = file.slice(data.from, data.to);
        thread.postMessage(
            {type: 'window', file: 1, bytes, why: ''}, [bytes.buffer]);
      }
      if (done(data)) resolve();
    });
  });
  thread.postMessage({
    type: 'module',
    moduleBytes: new Uint8Array(Buffer.from(module, 'base64')),
  });
  let finished = answered((data) => data.type === 'results');
  thread.postMessage({type: 'lines', lines: ['warm up']});
  await finished;
  finished = answered((data) => data.type === 'runs' && data.done);
  const start = performance.now();
  thread.postMessage(
      {type: 'file', file, size: file.length, id: 1, headLength});
  await finished;
  const spent = performance.now() - start;
  await thread.terminate();
  return spent;
}

// The same in a Worker of a browser's page, opened from its file.
async function browserRun(browser, pagePath) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(pagePath).href);
  const spent = await workerAlone(
      {evaluateSource: (source) => page.evaluate(source)},
      (text) => new TextEncoder().encode(text), fileText);
  await page.close();
  return spent;
}

const workers = pagePaths.map(workerOf);
const hosts = {
  node: (worker) => nodeRun(worker)
};
const browsers = [];
if (browserPaths.length > 0) {
  // The web tests' own puppeteer-core, from web/node_modules.
  const web =
      path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../web');
  const {default: puppeteer} =
      await import(pathToFileURL(createRequire(path.join(web, 'package.json'))
                                     .resolve('puppeteer-core'))
                       .href);
  for (const [engine, executablePath] of browserPaths) {
    const browser = await puppeteer.launch({
      browser: engine === 'firefox' ? 'firefox' : 'chrome',
      executablePath,
      headless: true,
      ...(engine === 'chromium' && {args: ['--no-sandbox']}),
    });
    browsers.push(browser);
    hosts[engine] = (worker, pagePath) => browserRun(browser, pagePath);
  }
}

const loadBefore = loadavg();
/** fastest[host][page index]: milliseconds */
const fastest =
    Object.fromEntries(Object.keys(hosts).map((host) => [host, []]));
for (let round = 0; round < rounds; ++round) {
  const order = workers.map((_, i) => (i + round) % workers.length);
  for (const [host, run] of Object.entries(hosts)) {
    for (const i of order) {
      const spent = await run(workers[i], pagePaths[i]);
      fastest[host][i] = Math.min(fastest[host][i] ?? Infinity, spent);
    }
  }
}
for (const browser of browsers) await browser.close();
const loadAfter = loadavg();

const perSecond = (milliseconds) => runsInFile / (milliseconds / 1000);
const row = (cells) => `| ${cells.join(' | ')} |`;
const others = pagePaths.slice(1).map((_, i) => i + 1);
console.log(`${runsInFile} runs, the fastest of ${rounds} rounds`);
pagePaths.forEach((name, i) => console.log(`page ${i + 1}: ${name}`));
console.log('');
console.log(row([
  'host', ...pagePaths.map((_, i) => `page ${i + 1}: runs/s (µs a run)`),
  ...others.map((i) => `page ${i + 1} / page 1`)
]));
console.log(
    row(['---', ...pagePaths.map(() => '---'), ...others.map(() => '---')]));
for (const [host, times] of Object.entries(fastest)) {
  const rates = times.map(perSecond);
  const shown = (rate, i) => `${Math.round(rate).toLocaleString('en')} (${
      (1000 * times[i] / runsInFile).toFixed(1)})`;
  console.log(row([
    host, ...rates.map(shown),
    ...others.map((i) => (rates[i] / rates[0]).toFixed(2))
  ]));
}
const loads = (load) => load.map((value) => value.toFixed(1)).join(' ');
console.log(
    `\nload average before ${loads(loadBefore)}, after ${loads(loadAfter)}`);
