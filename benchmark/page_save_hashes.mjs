// The SHA-256 of Save results and of Save output of a large file (made by
// large_file.mjs, of --size MiB, 100 unless given) in each page given, one
// after another, in the engine that ENGINE names (chromium unless given),
// so that the saves of two pages can be told equal without holding either:
//
//   ENGINE=chromium node benchmark/page_save_hashes.mjs [--size MIB] PAGE...
//
// PAGE is as page_large_file.mjs takes it.  The hash is taken in the page,
// of the saved Blob.  A JSON line a page.

import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {sizeAndSeed, writeLargeFile} from './large_file.mjs';
import {namedPage, nativeBuilt, waitForAllIn} from './pages.mjs';

const options = sizeAndSeed(process.argv.slice(2));
const engine = process.env.ENGINE ?? 'chromium';
process.env.UNSHIFT_NATIVE = nativeBuilt();
const pages = options.left.map((name) => [name, namedPage(name)]);
process.env.UNSHIFT_PAGE = pages[0][1];
const {launch} = await import('../web/test/browsers.js');
const {catchSave, openFile, openPage} =
    await import('../web/test/page_driver.js');

const folder = mkdtempSync(path.join(tmpdir(), 'unshift-hashes-'));
const file = path.join(folder, 'large.txt');
await writeLargeFile(file, options);

// Run in the page: the hash of the Blob saved, in hex.
async function savedHash() {
  const bytes = await window.savedBlob.arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return {
    size: bytes.byteLength,
    sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
  };
}

try {
  for (const [name, page] of pages) {
    const browser = await launch(engine);
    try {
      const {page: tab} = await openPage(browser, pathToFileURL(page).href);
      await openFile(tab, 'chosen', file);
      await waitForAllIn(tab, 1000);
      const hashes = {page: name, engine};
      for (const button of ['Save results', 'Save output']) {
        await catchSave(tab, {way: 'download'});
        await tab.getByRole('button', {name: button}).click();
        await tab.waitForFunction(
            () => window.savedBlob !== null, null,
            {timeout: 3600000, polling: 500});
        hashes[button] = await tab.evaluate(savedHash);
      }
      console.log(JSON.stringify(hashes));
    } finally {
      await browser.close();
    }
  }
} finally {
  rmSync(folder, {recursive: true, force: true});
}
