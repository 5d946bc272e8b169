// What the browser tests share: the files and the engine that they are
// given, and the native program's run of a line with the escaping of its
// bytes, which the page's results are held to.

import {spawnSync} from 'node:child_process';
import {existsSync} from 'node:fs';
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
