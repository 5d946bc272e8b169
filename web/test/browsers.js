// The three browser engines that the page's tests run in, behind the few
// page operations that the tests use, shaped after playwright's so that a
// test reads the same whatever the engine:
//
//   chromium  Debian's chromium, headless, through puppeteer-core over the
//             DevTools protocol
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over
//             WebDriver BiDi, which Firefox speaks itself
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver, over classic
//             W3C WebDriver; it has no headless mode, so each browser is
//             given an Xvfb display of its own
//
// Test files run at once, each with a browser of its own, so nothing that a
// browser writes may be seen by another: each has its own profile (a
// temporary folder), its own port, chosen by the browser or driver that
// listens on it, and its own clipboard (headless Chromium's and Firefox's
// live in their process; WebKit's in its own X display).  Downloads never
// reach a folder: the tests take a save's bytes in the page and stop it.
//
// The executables are found where Debian puts them, or named by CHROMIUM,
// FIREFOX, WEBKIT_WEBDRIVER, MINIBROWSER and XVFB.  Every operation is the
// driver's own input (keys, a click) or a script run in the page, and an
// element found by its role and accessible name is found in the engine's own
// accessibility tree, as a screen reader is given it.  What an engine's
// driver cannot show is in its `limits`, which the tests report.
//
// This module finds the engine's executables and launches it; the page's
// operations are in page_api.js, over the drivers of puppeteer_driver.js
// (Chromium and Firefox) and webkit_driver.js (WebKit).

import {existsSync, readdirSync} from 'node:fs';

import {launchPuppeteer} from './puppeteer_driver.js';
import {launchWebKit} from './webkit_driver.js';

// MiniBrowser lives in a folder named after the machine's triplet.
function minibrowser() {
  const lib = '/usr/lib';
  for (const folder of existsSync(lib) ? readdirSync(lib) : []) {
    const file = `${lib}/${folder}/webkit2gtk-4.1/MiniBrowser`;
    if (existsSync(file)) return file;
  }
  return undefined;
}

const engines = {
  chromium: {
    executables: () => ({CHROMIUM: process.env.CHROMIUM ?? '/usr/bin/chromium'})
  },
  firefox: {
    executables: () =>
        ({FIREFOX: process.env.FIREFOX ?? '/usr/bin/firefox-esr'})
  },
  webkit: {
    executables: () => ({
      WEBKIT_WEBDRIVER:
          process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver',
      MINIBROWSER: process.env.MINIBROWSER ?? minibrowser(),
      XVFB: process.env.XVFB ?? '/usr/bin/Xvfb',
    }),
  },
};

// The engine named, launched; its executables must exist.  A colorScheme
// of 'light' or 'dark' is the one that its pages prefer, as a system's
// setting would make it; without one, the system's.
export async function launch(engine, {colorScheme} = {}) {
  const found = engines[engine];
  if (!found) {
    throw new Error(
        `no engine ${engine}: one of ${Object.keys(engines).join(', ')}`);
  }
  const executables = found.executables();
  for (const [name, file] of Object.entries(executables)) {
    if (!file || !existsSync(file)) {
      throw new Error(`${name} must name an existing file (it is ${file})`);
    }
  }
  if (engine === 'webkit') return launchWebKit(executables, colorScheme);
  return launchPuppeteer(engine, Object.values(executables)[0], colorScheme);
}
