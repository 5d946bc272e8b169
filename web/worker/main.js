// Runs the program off the page's thread.  The page sends the module's
// bytes once, then what to run, which replaces whatever waits: lines typed
// or pasted, or a file, whose windows the worker asks the page for; or a
// stop of the file.  This takes the
// messages; what each part does is in the module named for it.

import {readToWorker, transferFromWorker} from '../shared/messages.js';

import {Session} from './session.js';

const session = new Session(
    (message) => postMessage(message, transferFromWorker(message)),
    (why) => console.warn(why));

onmessage = (/** @type {MessageEvent<unknown>} */ event) => {
  readToWorker(event.data, {
    module: ({moduleBytes}) => session.load(moduleBytes),
    lines: ({lines}) => session.runLines(lines),
    file: (message) => session.runFile(message),
    window: (message) => session.window(message),
    stop: () => session.stop(),
  });
};
