// Copying, the keyboard and screen readers in the browser that
// UNSHIFT_BROWSER names (see browsers.js), with the page opened from disk,
// as in line_results.test.js: the copy button reached and pressed from the
// keyboard, the names and the live region that a screen reader is given,
// the alert of a browser without WebAssembly SIMD, and the page's version
// and licence.
//
//   UNSHIFT_NATIVE=build/unshift UNSHIFT_PAGE=build-wasm/unshift-1.0.0.html \
//     node --test test/copy_keyboard_readers.test.js

import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {nativeCopiedLine, pageUrl} from './native.js';
import {linesBox, openPage, waitForSummary} from './page_driver.js';
import {setUp} from './set_up.js';

const {browser} = setUp();

describe('copying, the keyboard and screen readers', () => {
  test(
      'the copy button, reached and pressed with the keyboard, copies every result',
      async () => {
        const {context, page} = await openPage(browser());
        const box = linesBox(page);
        await box.pressSequentially('uijt jt b uftu.\nhello world\nsgd [ x');
        await page.keyboard.insertText('\nsgd \tx\n');
        await waitForSummary(page, '4 lines: 3 decoded, 1 without answer');
        await page.keyboard.press('Tab');
        assert.ok(
            await page.locator('#file').evaluate(
                (element) => element === document.activeElement),
            'Tab from the lines goes to the file chooser');
        await page.keyboard.press('Tab');
        const button = page.getByRole('button', {name: 'Copy all results'});
        assert.ok(
            await button.evaluate(
                (element) => element === document.activeElement),
            'Tab from the file chooser goes to the copy button');
        await page.keyboard.press('Enter');
        await page.getByRole('status')
            .filter({hasText: 'Copied 4 results.'})
            .waitFor();
        const copied =
            await page.evaluate(() => navigator.clipboard.readText());
        const lines = ['uijt jt b uftu.', 'hello world', 'sgd [ x', 'sgd \tx'];
        assert.equal(
            copied,
            lines.map((line) => nativeCopiedLine(line) + '\n').join(''));
        // The same, written out: the tab's line end as \x0d\x0a.
        assert.equal(
            copied,
            'this is a test.\n' +
                '\\? no answer (exit status 1): no clue word at any shift\n' +
                'the \\\\ y\n' +
                'the \\x0d\\x0ay\n');
        await context.close();
      });

  test(
      'the lines have a name, and a polite live region tells the outcome',
      async () => {
        const {context, page} = await openPage(browser());
        const box =
            page.getByRole('textbox', {name: 'Lines to decode, one a line'});
        await box.pressSequentially('gur png\nhello world\nuijt');
        const region = page.locator('[aria-live="polite"]');
        assert.equal(await region.count(), 1);
        await waitForSummary(page, '3 lines: 1 decoded, 2 without answer');
        assert.equal(
            await region.textContent(), '3 lines: 1 decoded, 2 without answer');
        // The results are one list, one item a line, outside the live
        // region; so again once a new input has emptied the list and filled
        // it anew.
        const oneList = async (lines) => {
          assert.equal(await page.getByRole('list').count(), 1);
          assert.equal(await page.getByRole('listitem').count(), lines);
          assert.equal(await region.locator('li').count(), 0);
        };
        await oneList(3);
        await box.press('ControlOrMeta+A');
        await box.press('Backspace');
        await page.waitForFunction(
            () => !document.querySelector('#results li'), undefined,
            {timeout: 60000, polling: 50});
        await box.pressSequentially('gur png\nhello world');
        await waitForSummary(page, '2 lines: 1 decoded, 1 without answer');
        await oneList(2);
        await context.close();
      });

  test('without WebAssembly SIMD the page says so', async (t) => {
    if (browser().limits.initScripts) {
      t.skip(`the script must run before the page's: ${
          browser().limits.initScripts}`);
      return;
    }
    const context = await browser().newContext();
    await context.addInitScript(() => {
      WebAssembly.validate = () => false;
    });
    const page = await context.newPage();
    await page.goto(pageUrl);
    const alert = page.getByRole('alert');
    assert.match(await alert.textContent(), /lacks 128-bit SIMD/);
    assert.ok(await alert.isVisible());
    await context.close();
  });

  test('the page shows its version and its licence', async () => {
    const {context, page} = await openPage(browser());
    assert.match(await page.title(), /^unshift \d+\.\d+\.\d+$/);
    await page.getByText('Licence', {exact: true}).click();
    assert.match(await page.locator('.licence').textContent(), /^MIT License/);
    await context.close();
  });
});
