// The whole browser's memory while a file of about 40 MB (made here, of
// lines of WIDTH bytes, 1000 unless given, that no shift decodes) runs in
// each page given, one after another in one run, in the engine that
// UNSHIFT_BROWSER names (with CHROMIUM or FIREFOX as the browser tests take
// them, and UNSHIFT_NATIVE and UNSHIFT_PAGE naming files, as the test driver
// reads them):
//
//   UNSHIFT_BROWSER=chromium node benchmark/file_memory.mjs OLD.html NEW.html
//
// Memory is the sum of Pss over every process under this one, in MiB:
// the page idle, and over that, the most while the file ran (sampled about
// every 150 ms) and 1.5 s after its last result.  A JSON line a page.
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {launch} from '../web/test/browsers.js';
import {openFile, openPage} from '../web/test/page_driver.js';

const engine = process.env.UNSHIFT_BROWSER;
const pages = process.argv.slice(2);
const file = path.join(
    mkdtempSync(path.join(tmpdir(), 'unshift-memory-')), `large-${engine}.txt`);
const width = Number(process.env.WIDTH ?? 1000);
const line = 'abc ' + 'x'.repeat(width - 5) + '\n';
writeFileSync(file, line.repeat(Math.round(40960000 / width)));

function descendants(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {}
  }
  const all = [];
  const walk = (pid) => { for (const c of children.get(pid) ?? []) { all.push(c); walk(c); } };
  walk(root);
  return all;
}
function pss() {
  let kib = 0;
  for (const pid of descendants(process.pid)) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m);
      if (m) kib += Number(m[1]);
    } catch {}
  }
  return kib / 1024;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

for (const pagePath of pages) {
  const browser = await launch(engine, {});
  const {context, page} = await openPage(browser, pathToFileURL(pagePath).href);
  await sleep(1500);
  const idle = Math.min(pss(), pss());
  await openFile(page, 'chosen', file);
  let peak = 0;
  const started = Date.now();
  for (;;) {
    peak = Math.max(peak, pss());
    const summary = await page.evaluate(() => document.getElementById('summary').textContent);
    if (/^large-.*\.txt:/.test(summary)) break;
    await sleep(150);
  }
  const seconds = (Date.now() - started) / 1000;
  await sleep(1500);
  const after = pss();
  const summary = await page.evaluate(() => document.getElementById('summary').textContent);
  console.log(JSON.stringify({engine, page: pagePath, idle: Math.round(idle), peakOverIdle: Math.round(peak - idle), afterOverIdle: Math.round(after - idle), seconds, summary}));
  await context.close();
  await browser.close();
}
rmSync(path.dirname(file), {recursive: true});
