// What the browser tests do with a page, shaped after playwright's and the
// same in every engine: a context of pages, a page, and locators of its
// elements, over the driver that each engine's module gives (see
// browsers.js).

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

// Options that playwright's methods take and these do not make work fail
// the call, rather than passing unseen: a role's name is matched whole
// already, and keys go as fast as the driver sends them.
function takeNoOptions(method, options) {
  const others = Object.keys(options);
  if (others.length > 0) {
    throw new Error(`${method} takes no option ${others.join(', ')} here`);
  }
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

  async pressSequentially(text, options = {}) {
    takeNoOptions('pressSequentially', options);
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
  getByRole(role, {name, ...others} = {}) {
    takeNoOptions('getByRole', others);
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
export class Context {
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
