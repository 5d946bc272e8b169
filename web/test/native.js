// What the browser tests share: the files and the engine that they are
// given, and the native program's runs of a line or a file with what the
// page must show of each and put in the copy, which the page's results are
// held to.

import {spawnSync} from 'node:child_process';
import {closeSync, existsSync, openSync, readFileSync, readSync} from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

export const native = process.env.UNSHIFT_NATIVE;
const pagePath = process.env.UNSHIFT_PAGE;
export const engine = process.env.UNSHIFT_BROWSER ?? 'chromium';
for (const [name, file] of Object.entries(
         {UNSHIFT_NATIVE: native, UNSHIFT_PAGE: pagePath})) {
  if (!file || !existsSync(file)) {
    throw new Error(`${name} must name an existing file (it is ${file})`);
  }
}
export const pageUrl = pathToFileURL(path.resolve(pagePath)).href;
export const mebibyte = 1 << 20;

// The page's way of writing bytes, from its description on the page:
// printable ASCII as itself but the backslash, which is doubled; every other
// byte \xHH.
export const escapedByte = (c) =>
    c === '\\' ? '\\\\' : '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0');
export const escapedBytes = (text) =>
    text.replace(/[^\x20-\x5b\x5d-\x7e]|\\/g, escapedByte);

// The native program run on the line's UTF-8 bytes and a line feed, as a
// console user would pipe them.
export function nativeRun(line) {
  return spawnSync(native, {
    input: Buffer.from(line + '\n', 'utf8'),
    maxBuffer: 16 * mebibyte,
  });
}

// The native program run over a file as `{ unshift; unshift; ...; } < file`
// runs it, each run reading the file where the one before left it, until it
// is used up, and at least once.  A run that ends in trouble (status 2)
// leaves the file wherever its reading stopped, and the console loop would
// go on from there; the page instead goes on just past the line feed or
// Ctrl-Z that ends the line where that run began, and so does this.  Each
// run as spawnSync gives it, with where it began and, after trouble, where
// the next one does.
export function nativeFileRuns(file) {
  const bytes = readFileSync(file);
  const scratch = Buffer.alloc(1 << 16);
  const runs = [];
  let at = 0;
  do {
    const fd = openSync(file, 'r');
    // Node.js cannot seek a descriptor, but reads move it.
    for (let skipped = 0; skipped < at;) {
      skipped += readSync(
          fd, scratch, 0, Math.min(scratch.length, at - skipped), null);
    }
    const run = spawnSync(
        native, {stdio: [fd, 'pipe', 'pipe'], maxBuffer: 16 * mebibyte});
    let left = 0;
    for (let count; (count = readSync(fd, scratch, 0, scratch.length, null));) {
      left += count;
    }
    closeSync(fd);
    run.start = at;
    if (run.status === 2) {
      const ends = [0x0a, 0x1a]
                       .map((byte) => bytes.indexOf(byte, at))
                       .filter((found) => found >= 0);
      at = ends.length > 0 ? Math.min(...ends) + 1 : bytes.length;
      run.skippedTo = at;
    } else {
      at = bytes.length - left;
      if (at <= run.start && at < bytes.length) {
        throw new Error(`a run from byte ${run.start} read nothing`);
      }
    }
    runs.push(run);
  } while (at < bytes.length);
  return runs;
}

// The page's way of showing bytes: each CR LF a line end, and the rest
// escaped.
function shownBytes(buffer) {
  return buffer.toString('latin1').split('\r\n').map(escapedBytes).join('\n');
}

// What the page calls the outcome of each status.
const outcomes = {
  0: 'Decoded',
  1: 'No answer',
  2: 'Refused'
};

function nativeReason(run) {
  const message = run.stderr.toString('latin1').replace(/^unshift: |\n$/g, '');
  return shownBytes(Buffer.from(message, 'latin1'));
}

// What the page must show for a line, from the native program's run: its
// status, the outcome, and what it wrote or the reason it gave.
export function nativeResult(line) {
  return shownResultOf(nativeRun(line));
}

// The same from a run as nativeRun or nativeFileRuns gives it.
export function shownResultOf(run) {
  const outcome = outcomes[run.status];
  if (run.status === 0) {
    return {status: '0', outcome, output: shownBytes(run.stdout), reason: null};
  }
  return {
    status: String(run.status),
    outcome,
    output: null,
    reason: nativeReason(run),
  };
}

// A line's line in the copy, from the native program's run: what it wrote
// without the last CR LF, every byte but printable ASCII as \xHH and the
// backslash doubled; or \? and the outcome, the status and the reason.
export function nativeCopiedLine(line) {
  return copiedLineOf(nativeRun(line));
}

// The same from a run as nativeRun or nativeFileRuns gives it.
export function copiedLineOf(run) {
  if (run.status !== 0) {
    return `\\? ${outcomes[run.status].toLowerCase()} (exit status ${
        run.status}): ${nativeReason(run)}`;
  }
  const output = run.stdout.toString('latin1').replace(/\r\n$/, '');
  return escapedBytes(output);
}
