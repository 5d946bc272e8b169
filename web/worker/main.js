// Runs the program off the page's thread.  The page sends the module's
// bytes once, then what to run, which replaces whatever waits: lines typed
// or pasted, or a file's bytes.  This takes the messages; what each part
// does is in the module named for it.

import {readToWorker} from '../shared/messages.js';

import {Program} from './program.js';
import {Runs} from './runs.js';
import {Schedule} from './schedule.js';
import {WasiRun} from './wasi.js';

const wasi = new WasiRun();
/** @type {Schedule | null} */
let schedule = null;

onmessage = (event) => {
  const {kind, message} = readToWorker(event.data);
  if (kind === 'module') {
    const program = Program.compile(
        message.moduleBytes, wasi.calls, (why) => console.warn(why));
    schedule =
        new Schedule(new Runs(program, wasi), (sent) => postMessage(sent));
    return;
  }
  const running = /** @type {Schedule} */ (schedule);
  if (kind === 'file') {
    running.runFile(message.file, message.id, message.headLength);
  } else {
    running.runLines(message.lines);
  }
};
