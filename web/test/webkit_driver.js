// WebKitGTK's MiniBrowser through WebKitWebDriver, over classic W3C
// WebDriver.  MiniBrowser has no headless mode, so it needs an X display.

import {spawn} from 'node:child_process';
import {createServer} from 'node:net';

import {Context} from './page_api.js';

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

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebKitGTK takes its colour scheme from the GTK theme, whose dark variant
// a theme name can ask for; MiniBrowser inherits the driver's environment.
export async function launchWebKit(
    {WEBKIT_WEBDRIVER: driverPath, MINIBROWSER: binary}, colorScheme) {
  if (!process.env.DISPLAY) {
    throw new Error(
        'WebKitGTK\'s MiniBrowser has no headless mode: run under xvfb-run');
  }
  const port = await freePort();
  const env = {...process.env};
  if (colorScheme) {
    env.GTK_THEME = colorScheme === 'dark' ? 'Adwaita:dark' : 'Adwaita';
  }
  const server = spawn(driverPath, [`--port=${port}`], {stdio: 'ignore', env});
  // The driver would outlive a run that stops before closing the session.
  process.on('exit', () => server.kill());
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
  for (let tries = 0;; ++tries) {
    try {
      if ((await call('GET', '/status')).ready) break;
    } catch (error) {
      if (tries > 100) throw error;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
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
        server.kill();
      }
    },
  };
}
