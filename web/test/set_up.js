// What a browser test file or suite sets up once for all of its tests: the
// engine that UNSHIFT_BROWSER names, launched before its first test and
// closed after its last, and a temporary folder of its own, removed after.
// A file's tests run one after the other, so they may share both; no other
// file sees either.

import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before} from 'node:test';

import {launch} from './browsers.js';
import {engine} from './native.js';

// Registers the hooks in the file, or in the suite whose body calls it, and
// gives accessors, to be called from its tests and later hooks: `browser()`,
// launched in `colorScheme` if one is given (see launch), unless `browser`
// is false; and `folder()`, made with the prefix `folder` if one is given.
export function setUp(
    {browser: wanted = true, colorScheme, folder: prefix} = {}) {
  let browser;
  let folder;
  before(async () => {
    if (prefix !== undefined) {
      folder = mkdtempSync(path.join(tmpdir(), prefix));
    }
    if (wanted) browser = await launch(engine, {colorScheme});
  });
  after(async () => {
    try {
      await browser?.close();
    } finally {
      if (folder !== undefined) rmSync(folder, {recursive: true, force: true});
    }
  });
  const given = (what, value) => {
    if (value === undefined) {
      throw new Error(`no ${what}: it is set up before the first test`);
    }
    return value;
  };
  return {
    browser: () => given('browser', browser),
    folder: () => given('folder', folder),
  };
}
