// Chromium and Firefox, headless, through puppeteer-core: Chromium over the
// DevTools protocol, Firefox over WebDriver BiDi, which it speaks itself.

import puppeteer from 'puppeteer-core';

import {Context} from './page_api.js';

const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Firefox asks the user before a script reads the clipboard; this switch,
// made for tests, lets it read as Chromium's clipboard-read permission does.
const firefoxPrefs = {
  'dom.events.testing.asyncClipboard': true,
};

// Chromium and Firefox through puppeteer-core.  Chromium's colour scheme
// is emulated in each page through the DevTools protocol; Firefox's is a
// preference that overrides the system's for content, which its driver over
// WebDriver BiDi cannot set after launch.
export async function launchPuppeteer(engine, executable, colorScheme) {
  const options =
      engine === 'chromium' ? {browser: 'chrome', args: chromiumFlags} : {
        browser: 'firefox',
        extraPrefsFirefox: {
          ...firefoxPrefs,
          ...(colorScheme && {
            'layout.css.prefers-color-scheme.content-override':
                colorScheme === 'dark' ? 0 : 1,
          }),
        },
      };
  const browser = await puppeteer.launch(
      {...options, executablePath: executable, headless: true});
  const newDriver = async ({permissions = []} = {}) => {
    const context = await browser.createBrowserContext();
    if (engine === 'chromium') {
      for (const name of permissions) {
        await context.setPermission(
            '*', {permission: {name}, state: 'granted'});
      }
    }
    const page = await context.newPage();
    if (engine === 'chromium' && colorScheme) {
      await page.emulateMediaFeatures(
          [{name: 'prefers-color-scheme', value: colorScheme}]);
    }
    const requested = [];
    page.on('request', (request) => requested.push(request.url()));
    const driver = {
      goto: async (url, initScripts) => {
        for (const script of initScripts) {
          await page.evaluateOnNewDocument(script);
        }
        await page.goto(url);
      },
      evaluate: (source) => page.evaluate(source),
      press: async (keys) => {
        const modifiers = keys.slice(0, -1);
        for (const key of modifiers) await page.keyboard.down(key);
        await page.keyboard.press(keys.at(-1));
        for (const key of modifiers.reverse()) await page.keyboard.up(key);
      },
      type: (text) => page.keyboard.type(text),
      // The engine's own accessibility tree, through puppeteer's ARIA
      // query: the DevTools protocol's Accessibility.queryAXTree in
      // Chromium, WebDriver BiDi's browsingContext.locateNodes with an
      // accessibility locator in Firefox.
      locateByRole: async (index, {role, name}) => {
        const wanted = Object.entries({name, role})
                           .filter(([, value]) => value !== undefined);
        if (wanted.some(([, value]) => value.includes('"'))) {
          throw new Error(`puppeteer's ARIA query takes no '"' in ${
              JSON.stringify(Object.fromEntries(wanted))}`);
        }
        const handles = await page.$$(`::-p-aria(${
            wanted.map(([key, value]) => `[${key}="${value}"]`).join('')})`);
        await page.evaluate((at, ...elements) => {
          (window.locatedByRole ??= [])[at] = elements;
        }, index, ...handles);
        await Promise.all(handles.map((found) => found.dispose()));
      },
      click: (x, y) => page.mouse.click(x, y),
      setFiles: async (element, paths) => {
        const handle = await page.evaluateHandle(element);
        await handle.uploadFile(...paths);
        await handle.dispose();
      },
      requests: async () => requested,
      setViewportSize: (size) => page.setViewport(size),
      addScript: async (source) => {
        await page.evaluate(source);
      },
    };
    return {driver, close: () => context.close()};
  };
  return {
    limits: engine === 'chromium' ? {} : {
      longTasks: 'Firefox has no longtask performance entries',
      accessibilitySnapshot: 'puppeteer\'s snapshot of the accessibility ' +
          'tree needs the DevTools protocol: elements are found by role ' +
          'and name through WebDriver BiDi\'s locateNodes alone',
    },
    newContext: async (options) => new Context({newDriver}, options),
    close: () => browser.close(),
  };
}
