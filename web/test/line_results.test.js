// The web page in a real browser, opened from disk: Debian's Chromium or
// Firefox, headless, or WebKitGTK under an X display, as browsers.js drives
// them.  Every result that the page shows is held to what the native
// program writes for the same bytes: here, each line typed, inserted as an
// input method puts it, or pasted.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     UNSHIFT_BROWSER=chromium node --test test/line_results.test.js
//
// UNSHIFT_BROWSER is chromium (the default), firefox or webkit; browsers.js
// says where each one's executables are looked for.  Whatever the engine
// cannot show is reported as a diagnostic.

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {pastedName, tooLargeForBox} from '../page/pasted_text.js';

import {engine, mebibyte, nativeResult} from './native.js';
import {assertClean, linesBox, openPage, paste, shownResults, summaryOf, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';
import {linesOf} from './test_lines.js';

const {browser} = setUp();

// What the engine's driver cannot show the tests, and how they do without.
test(`the engine: ${engine}`, (t) => {
  for (const [what, why] of Object.entries(browser().limits)) {
    t.diagnostic(`${what}: ${why}`);
  }
});

// Each row: how the text goes in (typed key by key; inserted at once, as an
// input method does, for characters that have no key; or pasted) and the
// text; each of its lines is checked.
const lineCases = [
  [
    'typed', 'the README\'s examples',
    'uijt jt b uftu.\ngur png\nhello world\nfoe. uif dbu\nfoe.  uif dbu'
  ],
  ['typed', 'a line without an answer', 'abc def'],
  ['typed', 'an empty line between two', 'gur png\n\ngur png'],
  ['typed', 'an empty line alone', '\n'],
  ['typed', 'bytes above 0x7f: an accent and a CJK character', 'uif dbgé 日本'],
  ['typed', 'a backslash, which the page doubles', 'uif \\ dbu'],
  ['typed', 'a line with leading spaces and periods', ' .. uif dbu'],
  ['inserted', 'a form feed that becomes a lone CR', 'sgd \f'],
  [
    'inserted', 'a tab that becomes a line feed, a line end within the result',
    'sgd \tx'
  ],
  ['inserted', 'a zero byte, which ends the line', 'uif \0 abc'],
  ['inserted', 'a byte that climbs to zero', 'hvs \u{100000}x'],
  ['inserted', 'control bytes that stay as they are', 'uif \x01\x7f\x1b dbu'],
  // Longer than a line that the box takes as a paste; its 90,008 bytes are
  // more than twice its characters.
  [
    'inserted', 'a line of 30,000 three-byte characters, every byte of it',
    'uif dbu ' +
        '\u65e5'.repeat(30000)
  ],
  [
    'pasted', 'a line of exactly 1 MiB, which decodes',
    'uif ' +
        'b'.repeat(mebibyte - 4)
  ],
  [
    'pasted', 'a line of 1 MiB and 1 byte, refused',
    'uif ' +
        'b'.repeat(mebibyte - 3)
  ],
  [
    'pasted', 'a line of 1 MiB and 1 byte in half as many characters, refused',
    'uif ' +
        'é'.repeat(mebibyte / 2 - 2) + 'b'
  ],
];

// A paste too large for the box runs as a file of its text, and the box
// keeps what it had; the program ends a file's last line at its end as at
// a line feed.
describe('each line shows what the native program writes for it', () => {
  for (const [way, name, text] of lineCases) {
    test(`${way}: ${name}`, async () => {
      const {context, page, requests} = await openPage(browser());
      const lines = linesOf(text);
      const expected = lines.map(nativeResult);
      const asFile = way === 'pasted' && tooLargeForBox(text);
      const box = linesBox(page);
      if (way === 'typed') {
        await box.pressSequentially(text);
      } else if (way === 'inserted') {
        await box.focus();
        await page.keyboard.insertText(text);
      } else {
        await paste(page, text);
      }
      await waitForSummary(
          page,
          asFile ? `${pastedName}: ${summaryOf(expected)}` :
                   summaryOf(expected));
      assert.deepEqual(await shownResults(page), expected);
      if (asFile) {
        assert.equal(await box.evaluate((element) => element.value), '');
      }
      await assertClean(page, requests);
      await context.close();
    });
  }
});
