// The page's worker script under Node.js, in a context of its own with what
// it needs of a worker's globals, for tests of its parts.
import {readFileSync} from 'node:fs';
import vm from 'node:vm';

const workerSource =
    readFileSync(new URL('../worker.js', import.meta.url), 'utf8');

// A new worker, and an object of the names that it declares at its top level
// which exposed lists, as an object literal's members, since those names are
// reachable only from code in the same script.
export function workerContext(exposed) {
  const context = {
    postMessage() {},
    MessageChannel: class {
      constructor() {
        this.port1 = {};
        this.port2 = {postMessage() {}};
      }
    },
    TextEncoder,
    TextDecoder,
    performance,
    WebAssembly,
    BigInt,
    Date,
  };
  vm.createContext(context);
  vm.runInContext(`${workerSource}\nthis.exposed = {${exposed}};`, context);
  return context.exposed;
}
