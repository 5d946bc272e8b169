// WebKitGTK's MiniBrowser through WebKitWebDriver, over classic W3C
// WebDriver.  MiniBrowser has no headless mode, so each browser is given an
// Xvfb display of its own.

import {spawn} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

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
  F3: '\uE033',
  Escape: '\uE00C',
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

// Resolves once no process is left in the process group `group`, as the
// kernel's table of processes tells: a process killed is gone from it only
// once it has ended, and only its parent is told, which for an orphan is not
// this process.
async function groupEnded(group) {
  for (;;) {
    const left = readdirSync('/proc').some((entry) => {
      if (!/^\d+$/.test(entry)) return false;
      try {
        // pid (comm) state ppid pgrp ...; comm may hold spaces and brackets.
        const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return Number(fields[2]) === group && fields[0] !== 'Z';
      } catch {
        return false;  // a process that ended since it was listed
      }
    });
    if (!left) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// WebKitGTK takes its colour scheme from the GTK theme, whose dark variant
// a theme name can ask for; MiniBrowser inherits the driver's environment,
// and so its display and its folders for caches, settings and data, which
// are a temporary folder of its own.
export async function launchWebKit(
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
  // The driver leads a process group of its own, which MiniBrowser and its
  // web and network processes join: those outlive the driver when it ends,
  // and go on writing their caches, so the whole group is ended at once.
  const server = spawn(driverPath, ['--port=0'], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env,
    detached: true,
  });
  // The group and the display would outlive a run that stops before
  // closing the session.
  const kill = () => {
    try {
      process.kill(-server.pid, 'SIGKILL');
    } catch {
      // the group has ended already
    }
    xvfb.kill();
  };
  process.on('exit', kill);
  const ended = (child) =>
      child.exitCode !== null || child.signalCode !== null ?
      Promise.resolve() :
      new Promise((resolve) => child.once('exit', resolve));
  // The folder goes once every process of the group and the display have
  // ended: none of them writes there any more.
  const stop = async () => {
    process.off('exit', kill);
    kill();
    await Promise.all([groupEnded(server.pid), ended(server), ended(xvfb)]);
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
