// node run_wasi.mjs MODULE [ARGUMENT...]: runs the WASI command module
// MODULE under Node.js, with these arguments and the standard streams, and
// exits with its status.  Node.js 20 or later, with nothing else.
//
// A module that cannot be read or run, or that traps, has no status of its
// own: the runner says so in one line and exits with the program's status
// for trouble, which is neither an answer nor its absence, so that a caller
// that tells "no answer" from "trouble" takes it as what it is.
import {writeSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import {basename} from 'node:path';

// The global, not node:process: importing that module reads every property
// of the process, its standard streams among them, and Node.js makes a pipe
// non-blocking when it opens one as a stream, for every other process that
// shares it too.  Nothing here touches process.stdin, stdout or stderr.
const process = globalThis.process;

// Node.js warns on standard error that its WASI is experimental, but
// standard error is the program's: only that one warning is kept off it.
const warn = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === 'object' ? rest[0]?.type : rest[0];
  if (type !== 'ExperimentalWarning') warn.call(process, warning, ...rest);
};
const {WASI} = await import('node:wasi');

// The program's own status for trouble (src/main.cc), and the prefix of its
// messages.
const exitTrouble = 2;
const messagePrefix = 'unshift: ';

const [path, ...args] = process.argv.slice(2);
if (path === undefined) {
  const runner = basename(process.argv[1]);
  writeSync(2, `usage: node ${runner} MODULE [ARGUMENT...]\n`);
  process.exit(exitTrouble);
}
const wasi = new WASI({
  version: 'preview1',
  args: [path, ...args],
  stdin: 0,
  stdout: 1,
  stderr: 2,
  returnOnExit: true,
});
try {
  const module = await WebAssembly.compile(await readFile(path));
  const instance =
      await WebAssembly.instantiate(module, wasi.getImportObject());
  process.exitCode = wasi.start(instance);
} catch (error) {
  const what = error instanceof WebAssembly.RuntimeError ?
      `the module trapped: ${error.message}` :
      error.message;
  writeSync(2, `${messagePrefix}${what.replace(/\s+/g, ' ')}\n`);
  process.exitCode = exitTrouble;
}
