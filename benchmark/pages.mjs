// What the page benchmarks share: the native program and the pages built
// from the tree or from a commit, the wait for every result of a page, and
// the page's worker timed alone.

import {execFileSync} from 'node:child_process';
import {existsSync, readdirSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

export const top =
    path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export const run = (command, args, cwd = top) => {
  console.error(`$ ${command} ${args.join(' ')}`);
  execFileSync(command, args, {cwd, stdio: ['ignore', 'ignore', 'inherit']});
};

// The native program of the tree, built; the browser tests' modules want
// it named before they load.
export function nativeBuilt() {
  if (!existsSync(path.join(top, 'build'))) {
    run('cmake', ['-S', '.', '-B', 'build']);
  }
  run('cmake', ['--build', 'build', '-j2', '--target', 'unshift']);
  return path.join(top, 'build/unshift');
}

// The page that a tree's wasm build makes, built.
export function buildPage(tree) {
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

// The page of a commit, built in a git worktree of its own in
// build-base-COMMIT/ with its own npm packages.
export function commitPage(commit) {
  const tree = path.join(top, `build-base-${commit}`, 'tree');
  if (!existsSync(tree)) {
    run('git', ['worktree', 'add', '--detach', tree, commit]);
  }
  return buildPage(tree);
}

// A page named on a command line: a page's file as it is (a name ending in
// .html), the tree's own page for "tree", else the page of that commit.
export function namedPage(name) {
  if (name.endsWith('.html')) {
    if (!existsSync(name)) throw new Error(`no page ${name}`);
    return path.resolve(name);
  }
  return name === 'tree' ? buildPage(top) : commitPage(name);
}

// How many escaped characters of each line's head the page asks for.
export const headLength = 120;

// Every result is in when the summary gives the outcome; any page's
// summary ends so, after a file's name or not.
export async function waitForAllIn(page, polling = 50) {
  await page.waitForFunction(
      () => / decoded, [\d,]+ without answer$/.test(
          document.getElementById('summary').textContent),
      null, {timeout: 3600000, polling});
}

// A file's runs in a worker of the page's own source, from the file's
// message to the runs message that ends it, in milliseconds, with nothing
// shown.  The page is open already; `bytes`, a function that must stand
// alone, gives the file's bytes in it from `arg`.
export async function workerAlone(page, bytes, arg) {
  return page.evaluateSource(`(async (bytes, arg, headLength) => {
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
          const window = file.slice(from, to);
          worker.postMessage(
              {type: 'window', file: 1, bytes: window, why: ''},
              [window.buffer]);
        }
        if (done(event.data)) resolve();
      };
    });
    let finished = answered((data) => data.type === 'results');
    worker.postMessage({type: 'lines', lines: ['warm up']});
    await finished;
    file = await bytes(arg);
    finished = answered((data) => data.type === 'runs' && data.done);
    const start = performance.now();
    worker.postMessage({type: 'file', file, size: file.length, id: 1, headLength});
    await finished;
    const spent = performance.now() - start;
    worker.terminate();
    return spent;
  })(${bytes}, ${JSON.stringify(arg)}, ${headLength})`);
}
