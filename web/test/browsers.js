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

import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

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

// Key names as the tests write them, playwright's: a combination is joined
// by '+', and ControlOrMeta is the platform's shortcut modifier.
function keysOf(combination) {
  return combination.split('+').map(
      (key) => key === 'ControlOrMeta' ?
          (process.platform === 'darwin' ? 'Meta' : 'Control') :
          key);
}

// The elements that a locator's steps name, found in the page.  This
// function is sent to the page as its source, so it must stand alone.  The
// elements of each step by role are those that the engine's accessibility
// tree gave for it, put in `window.locatedByRole` at the step's index
// before this runs; the other steps are the page's own selectors and text.
function findElements(steps) {
  const squeeze = (text) => (text ?? '').replace(/\s+/g, ' ').trim();
  const hidden = (element) =>
      element.closest('[hidden], [aria-hidden="true"]') !== null ||
      element.getClientRects().length === 0 ||
      getComputedStyle(element).visibility === 'hidden';
  const matches = (text, wanted, exact) => exact ?
      squeeze(text) === wanted :
      squeeze(text).toLowerCase().includes(wanted.toLowerCase());
  let found = [document.documentElement];
  for (const [index, step] of steps.entries()) {
    const below = (root) => [...root.querySelectorAll('*')];
    if (step.css) {
      found = found.flatMap((root) => [...root.querySelectorAll(step.css)]);
    } else if (step.role) {
      found = window.locatedByRole[index].filter(
          (element) =>
              found.some((root) => root !== element && root.contains(element)));
    } else if (step.text) {
      found = found.flatMap(below).filter(
          (element) => !hidden(element) &&
              matches(element.textContent, step.text, step.exact) &&
              ![...element.children].some(
                  (child) =>
                      matches(child.textContent, step.text, step.exact)));
    } else if (step.hasText) {
      found = found.filter(
          (element) => matches(element.textContent, step.hasText, false));
    }
    found = [...new Set(found)];
  }
  return found;
}

// The elements of a page that a chain of steps names, as playwright's
// locators do: nothing is looked up until an operation runs, and an
// operation on one element fails unless exactly one matches.  Unlike
// playwright's, a role's name is matched whole, as the engines' trees match
// it.
class Locator {
  // What the driver kept of each step by role, for the next action on the
  // element that an action found.  Only actions use it: an action fails
  // unless the first scan for it finds exactly one, and later ones go to
  // that element; count(), and so waitFor(), scan every time, so that a
  // second element that came to match is seen.
  #kept = new Map();

  constructor(page, steps) {
    this.page = page;
    this.steps = steps;
  }

  locator(css) {
    return new Locator(this.page, [...this.steps, {css}]);
  }

  filter({hasText}) {
    return new Locator(this.page, [...this.steps, {hasText}]);
  }

  // The elements of each step by role, from the engine, put in the page
  // for findElements.
  async #locateByRole(keep) {
    for (const [index, step] of this.steps.entries()) {
      if (!step.role) continue;
      if (!this.#kept.has(index)) this.#kept.set(index, {});
      await this.page.driver.locateByRole(
          index, step, keep ? this.#kept.get(index) : undefined);
    }
  }

  // Runs `action`, a function of the element and `arg`, on the one element.
  async #onOne(action, arg) {
    await this.#locateByRole(true);
    const result = await this.page.evaluateSource(`(() => {
      const found = (${findElements})(${JSON.stringify(this.steps)});
      if (found.length !== 1) return {count: found.length};
      return {count: 1, value: (${action})(found[0], ${JSON.stringify(arg)})};
    })()`);
    if (result.count !== 1) {
      throw new Error(`${result.count} elements match ${
          JSON.stringify(this.steps)}, where one should`);
    }
    return result.value;
  }

  async count() {
    await this.#locateByRole(false);
    return this.page.evaluateSource(
        `(${findElements})(${JSON.stringify(this.steps)}).length`);
  }

  async evaluate(action, arg) {
    return this.#onOne(action, arg);
  }

  async textContent() {
    return this.#onOne((element) => element.textContent);
  }

  async isVisible() {
    return this.#onOne(
        (element) => element.getClientRects().length > 0 &&
            getComputedStyle(element).visibility !== 'hidden');
  }

  async focus() {
    await this.#onOne((element) => element.focus());
  }

  async waitFor({timeout = 30000} = {}) {
    const deadline = Date.now() + timeout;
    while ((await this.count()) !== 1) {
      if (Date.now() > deadline) {
        throw new Error(
            `no element came to match ${JSON.stringify(this.steps)}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // A click of the mouse at the middle of the element, as a user makes it.
  async click() {
    const {x, y} = await this.#onOne((element) => {
      element.scrollIntoView({block: 'center'});
      const box = element.getBoundingClientRect();
      return {x: box.x + box.width / 2, y: box.y + box.height / 2};
    });
    await this.page.driver.click(
        Math.round(x), Math.round(y),
        `(${findElements})(${JSON.stringify(this.steps)})[0]`);
  }

  // The files at the paths, chosen in a file input as the user would in the
  // browser's dialog.
  async setInputFiles(paths) {
    await this.#onOne(() => null);
    await this.page.driver.setFiles(
        `(${findElements})(${JSON.stringify(this.steps)})[0]`, paths);
  }

  async pressSequentially(text) {
    await this.focus();
    await this.page.keyboard.type(text);
  }

  async press(combination) {
    await this.focus();
    await this.page.keyboard.press(combination);
  }
}

// One page, over a driver that gives the engine's own operations: run a
// script, press and release keys, type text, click at a point, choose files
// in a file input, and the addresses that the page asked for.
class Page {
  constructor(driver, initScripts) {
    this.driver = driver;
    this.initScripts = initScripts;
    this.keyboard = {
      press: (combination) => driver.press(keysOf(combination)),
      type: (text) => driver.type(text),
      // Text that no key gives goes in as an input method puts it: the
      // browser's own insertText command on the focused field, which
      // makes one input event for the whole text.
      insertText: (text) => this.evaluate(
          (inserted) => document.execCommand('insertText', false, inserted),
          text),
    };
  }

  async goto(url) {
    await this.driver.goto(url, this.initScripts);
  }

  // The value of a script's expression, awaited; it travels as JSON.
  async evaluateSource(expression) {
    const json = await this.driver.evaluate(
        `(async () => JSON.stringify({value: await (${expression})}))()`);
    return JSON.parse(json).value;
  }

  async evaluate(action, arg) {
    return this.evaluateSource(`(${action})(${JSON.stringify(arg)})`);
  }

  async waitForFunction(condition, arg, {timeout = 30000, polling = 100} = {}) {
    const deadline = Date.now() + timeout;
    while (!(await this.evaluate(condition, arg))) {
      if (Date.now() > deadline) {
        throw new Error(`waited ${timeout} ms for ${condition}`);
      }
      await new Promise((resolve) => setTimeout(resolve, polling));
    }
  }

  async title() {
    return this.evaluateSource('document.title');
  }

  // A file dropped on the element that css names, as the browser gives a
  // drop of a file from elsewhere: its bytes (a Buffer) in a DataTransfer.
  // No driver here drags files from outside the page.
  async dropFile(css, name, bytes) {
    await this.evaluate(async ([css, name, base64]) => {
      const text = atob(base64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      const data = new DataTransfer();
      data.items.add(new File([bytes], name));
      const target = document.querySelector(css);
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(
            type, {dataTransfer: data, bubbles: true, cancelable: true}));
      }
    }, [css, name, bytes.toString('base64')]);
  }

  requests() {
    return this.driver.requests();
  }

  // A script's source run in the page by the driver, as a script of the
  // page's own would run, past the page's policy that refuses any other.
  async addScript(source) {
    await this.driver.addScript(source);
  }

  // The size of the page's viewport, in CSS pixels, as near as the engine
  // lets it come (its `limits` tell where it cannot): the size it has.
  async setViewportSize(size) {
    await this.driver.setViewportSize(size);
    return this.evaluateSource('({width: innerWidth, height: innerHeight})');
  }

  // The elements of the role, and of the accessible name if one is given,
  // in the engine's own accessibility tree.
  getByRole(role, {name} = {}) {
    return new Locator(this, [{role, name}]);
  }

  getByText(text, {exact = false} = {}) {
    return new Locator(this, [{text, exact}]);
  }

  locator(css) {
    return new Locator(this, [{css}]);
  }
}

// A set of pages with init scripts of their own, as a playwright context.
class Context {
  constructor(browser, options) {
    this.browser = browser;
    this.options = options;
    this.initScripts = [];
    this.closers = [];
  }

  async addInitScript(script) {
    this.initScripts.push(`(${script})()`);
  }

  async newPage() {
    const {driver, close} = await this.browser.newDriver(this.options);
    this.closers.push(close);
    return new Page(driver, this.initScripts);
  }

  async close() {
    for (const close of this.closers.splice(0)) await close();
  }
}

// Chromium and Firefox through puppeteer-core.  Chromium's colour scheme
// is emulated in each page through the DevTools protocol; Firefox's is a
// preference that overrides the system's for content, which its driver over
// WebDriver BiDi cannot set after launch.
async function launchPuppeteer(engine, executable, colorScheme) {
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

// Classic W3C WebDriver over HTTP, as WebKitWebDriver speaks it.
const webdriverKeys = {
  Control: '\uE009',
  Meta: '\uE03D',
  Shift: '\uE008',
  Alt: '\uE00A',
  Tab: '\uE004',
  Enter: '\uE007',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowUp: '\uE013',
  ArrowDown: '\uE015',
  Backspace: '\uE003',
  '\n': '\uE007',
};

// The key of an element's reference in WebDriver's JSON.
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

// The value of `ready`, unless the child cannot start or ends first: then
// an error with the end of what it wrote on standard error.
function untilReady(child, what, ready) {
  let said = '';
  child.stderr?.on('data', (chunk) => {
    said = (said + chunk).slice(-4000);
  });
  return new Promise((resolve, reject) => {
    const ended = (how) => reject(new Error(`${what} ${how}: ${said}`));
    child.on('error', (error) => ended(`could not start (${error.message})`));
    child.on('exit', (code, signal) => ended(`ended (${signal ?? code})`));
    ready.then(resolve, reject);
  });
}

// An X server of its own for one MiniBrowser, so that its clipboard, its
// focus and its windows are no other browser's.  With -displayfd the server
// takes the first display number that no other server holds (its lock file
// decides, so two servers starting at once never take the same one) and
// writes it to the descriptor once it accepts clients.
async function startXvfb(binary) {
  const xvfb = spawn(
      binary,
      ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'],
      {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
  const display = new Promise((resolve) => {
    let written = '';
    xvfb.stdio[3].on('data', (chunk) => {
      written += chunk;
      if (written.includes('\n')) resolve(`:${written.trim()}`);
    });
  });
  try {
    return {xvfb, display: await untilReady(xvfb, 'Xvfb', display)};
  } catch (error) {
    xvfb.kill();
    throw error;
  }
}

// The TCP port that a process listens on.  WebKitWebDriver, given port 0,
// binds one that the kernel chooses among those free, but does not say
// which: the port is read off the listening socket that the process holds,
// found by its inode in the kernel's table of sockets.  A port chosen here
// and handed to the driver would be free only until another process (a
// driver of another test file among them) bound it first; this one is the
// driver's from the start.  Resolves once the driver listens.
async function listeningPort(pid) {
  for (;;) {
    const inodes = new Set();
    for (const fd of readdirSync(`/proc/${pid}/fd`)) {
      try {
        const link = readlinkSync(`/proc/${pid}/fd/${fd}`);
        const inode = /^socket:\[(\d+)\]$/.exec(link)?.[1];
        if (inode) inodes.add(inode);
      } catch {
        // a descriptor closed since it was listed
      }
    }
    for (const line of readFileSync('/proc/net/tcp', 'latin1').split('\n')) {
      // sl local_address rem_address st ... inode; st 0A is LISTEN
      const fields = line.trim().split(/\s+/);
      if (fields[3] === '0A' && inodes.has(fields[9])) {
        return parseInt(fields[1].split(':')[1], 16);
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// WebKitGTK takes its colour scheme from the GTK theme, whose dark variant
// a theme name can ask for; MiniBrowser inherits the driver's environment,
// and so its display and its folders for caches, settings and data, which
// are a temporary folder of its own.
async function launchWebKit(
    {WEBKIT_WEBDRIVER: driverPath, MINIBROWSER: binary, XVFB: xvfbPath},
    colorScheme) {
  const {xvfb, display} = await startXvfb(xvfbPath);
  const home = mkdtempSync(path.join(tmpdir(), 'unshift-webkit-'));
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
  };
  if (colorScheme) {
    env.GTK_THEME = colorScheme === 'dark' ? 'Adwaita:dark' : 'Adwaita';
  }
  const server = spawn(
      driverPath, ['--port=0'], {stdio: ['ignore', 'ignore', 'pipe'], env});
  // The driver and the display would outlive a run that stops before
  // closing the session.
  const kill = () => {
    server.kill();
    xvfb.kill();
  };
  process.on('exit', kill);
  // The folder goes once the driver and the display have ended: the
  // browser, which the driver ends with the session, writes there no more.
  const ended = (child) =>
      child.exitCode !== null || child.signalCode !== null ?
      Promise.resolve() :
      new Promise((resolve) => child.once('exit', resolve));
  const stop = async () => {
    process.off('exit', kill);
    kill();
    await Promise.all([ended(server), ended(xvfb)]);
    rmSync(home, {recursive: true, force: true});
  };
  let port;
  try {
    port = await untilReady(
        server, 'WebKitWebDriver',
        new Promise((resolve) => server.on('spawn', resolve))
            .then(() => listeningPort(server.pid)));
  } catch (error) {
    await stop();
    throw error;
  }
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: {'content-type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw Object.assign(
          new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${
              answer.value?.message}`),
          {webdriverError: answer.value?.error});
    }
    return answer.value;
  };
  // The driver listens already: its answer comes once it serves.
  if (!(await call('GET', '/status')).ready) {
    throw new Error('WebKitWebDriver is not ready for a session');
  }
  const {sessionId} = await call('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': {
          binary,
          args: [
            '--automation',
            // Else a script's clipboard read is refused, where Chromium's
            // clipboard-read permission would let it through.
            '--javascript-can-access-clipboard=true',
          ],
        },
      },
    },
  });
  const session = `/session/${sessionId}`;
  await call('POST', `${session}/timeouts`, {script: 600000, pageLoad: 60000});
  const keyActions = (actions) => call('POST', `${session}/actions`, {
    actions: [{type: 'key', id: 'keyboard', actions}],
  });
  const keyValue = (key) =>
      webdriverKeys[key] ?? (key.length === 1 ? key : (() => {
        throw new Error(`no WebDriver key for ${key}`);
      })());
  // The driver keeps one window open all along, so that the session lives;
  // each page gets a window of its own, as each playwright page a tab.  Not
  // a tab: MiniBrowser hides every tab but the one it shows, and a hidden
  // page has no animation frames.
  let current = await call('GET', `${session}/window`);
  const use = async (handle) => {
    if (handle !== current) {
      await call('POST', `${session}/window`, {handle});
      current = handle;
    }
  };
  const newDriver = async () => {
    const {handle} =
        await call('POST', `${session}/window/new`, {type: 'window'});
    await use(handle);
    // WebDriver's reference to the element that a script's expression gives.
    const elementId = async (element) => {
      await use(handle);
      const found = await call('POST', `${session}/execute/sync`, {
        script: `return ${element};`,
        args: [],
      });
      return found[elementKey];
    };
    const driver = {
      // Classic WebDriver has no script that runs before the page's own:
      // the init scripts run as soon as the page has loaded.
      goto: async (url, initScripts) => {
        await use(handle);
        await call('POST', `${session}/url`, {url});
        for (const script of initScripts) await driver.evaluate(script);
      },
      evaluate: async (source) => {
        await use(handle);
        const answer = await call('POST', `${session}/execute/async`, {
          script: `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => ${source}).then(
              (value) => done({value}), (error) => done({error: String(error)}));`,
          args: [],
        });
        if ('error' in answer) throw new Error(answer.error);
        return answer.value;
      },
      press: async (keys) => {
        await use(handle);
        const values = keys.map(keyValue);
        await keyActions([
          ...values.map((value) => ({type: 'keyDown', value})),
          ...values.reverse().map((value) => ({type: 'keyUp', value})),
        ]);
      },
      type: async (text) => {
        await use(handle);
        await keyActions([...text].flatMap((key) => {
          const value = keyValue(key);
          return [{type: 'keyDown', value}, {type: 'keyUp', value}];
        }));
      },
      // Classic WebDriver finds no element by role: each element's computed
      // role is asked for, and the computed label of those of the role.  A
      // page of 10,000 results has some 60,000 elements, which take minutes
      // to ask one by one, so the one element that a scan found for an
      // action is kept in `kept`, and the next action of the same locator
      // goes to it again while it still has the role and the name, without
      // a scan: what else came to have them since goes unseen.  Without
      // `kept`, as for a count, every element is asked.
      locateByRole: async (index, {role, name}, kept) => {
        await use(handle);
        const element = (id) => `${session}/element/${id}`;
        // WebKitWebDriver answers an unknown error for an element that has
        // no place in the accessibility tree: the head, a script, what is
        // hidden.
        const roleOf = async (id) => {
          try {
            return await call('GET', `${element(id)}/computedrole`);
          } catch (error) {
            if (error.webdriverError === 'unknown error') return null;
            throw error;
          }
        };
        const matches = async (id) => (await roleOf(id)) === role &&
            (name === undefined ||
             (await call('GET', `${element(id)}/computedlabel`)) === name);
        let ids;
        if (kept?.id !== undefined) {
          try {
            if (await matches(kept.id)) ids = [kept.id];
          } catch {
            // an element that the page took away
          }
        }
        if (!ids) {
          ids = [];
          const all = await call(
              'POST', `${session}/elements`,
              {using: 'css selector', value: '*'});
          for (const id of all.map((found) => found[elementKey])) {
            if (await matches(id)) ids.push(id);
          }
          // Several found fail the action: the next scans again.
          if (kept) kept.id = ids.length === 1 ? ids[0] : undefined;
        }
        await call('POST', `${session}/execute/sync`, {
          script: '(window.locatedByRole ??= [])[arguments[0]] = ' +
              '[...arguments].slice(1);',
          args: [index, ...ids.map((id) => ({[elementKey]: id}))],
        });
      },
      // WebDriver's own click on the element, which WebKitWebDriver makes
      // with the mouse as a user would; its pointer actions at a point of
      // the window wait for an answer that never comes under Xvfb.
      click: async (x, y, element) => {
        const id = await elementId(element);
        await call('POST', `${session}/element/${id}/click`, {});
      },
      // WebDriver's keys sent to a file input choose the files that they
      // name, one path a line.
      setFiles: async (element, paths) => {
        const id = await elementId(element);
        await call(
            'POST', `${session}/element/${id}/value`, {text: paths.join('\n')});
      },
      // No network events in classic WebDriver: the page's resource timing
      // entries name what it fetched.
      requests: () => driver.evaluate(
          `performance.getEntriesByType('resource').map((entry) => entry.name)`),
      addScript: async (source) => {
        await use(handle);
        await call(
            'POST', `${session}/execute/sync`, {script: source, args: []});
      },
      // WebDriver sizes the window, toolbar and all: the window grows by
      // what the page's viewport lacks, once the first size shows it.
      // MiniBrowser's toolbar keeps the window from being narrower than
      // itself, so the viewport may stay wider than asked: the size it
      // has is the answer.
      setViewportSize: async ({width, height}) => {
        await use(handle);
        const viewport = () =>
            driver.evaluate('({width: innerWidth, height: innerHeight})');
        await call('POST', `${session}/window/rect`, {width, height});
        const inner = await viewport();
        const outer = await call('GET', `${session}/window/rect`);
        await call('POST', `${session}/window/rect`, {
          width: outer.width + width - inner.width,
          height: outer.height + height - inner.height,
        });
        return viewport();
      },
    };
    const close = async () => {
      await use(handle);
      await call('DELETE', `${session}/window`);
      const [first] = await call('GET', `${session}/window/handles`);
      current = undefined;
      await use(first);
    };
    return {driver, close};
  };
  return {
    limits: {
      longTasks: 'WebKit has no longtask performance entries',
      initScripts:
          'classic WebDriver runs no script before the page\'s own, so what ' +
          'the tests watch is set up once the page has loaded',
      requests: 'classic WebDriver reports no network traffic: the page\'s ' +
          'resource timing entries stand for its requests',
      viewport: 'MiniBrowser\'s window is no narrower than its toolbar, ' +
          'so a narrower viewport stays as wide as that',
      roles: 'classic WebDriver finds no element by role: every element\'s ' +
          'computed role is asked for, and a locator that found its element ' +
          'keeps it while it keeps its role and name',
    },
    newContext: async (options) => new Context({newDriver}, options),
    close: async () => {
      try {
        await call('DELETE', session);
      } finally {
        await stop();
      }
    },
  };
}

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
