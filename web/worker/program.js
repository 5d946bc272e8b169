// The program: its module compiled once, and for each run an instance of
// it, over a memory, both as new ones would start: where the module allows,
// one instance and one memory, set back before each run.

import {KeptInstance, withStateExported} from './instance_state.js';
import {memoryImport, pageSize, withImportedMemory} from './memory_import.js';
import {clearedSpans, layoutOf} from './memory_layout.js';
import {unknownCall, wasiModule} from './wasi.js';

/** @typedef {import('./wasi.js').WasiRun} WasiRun */

export class Program {
  /**
   * The module of those bytes, with its memory imported where it can be;
   * where it cannot, each instance makes its own memory, and why is told
   * through refused.  Where the layout of its memory cannot be read from
   * it, each run clears all of the memory, and why is told too.
   * @param {Uint8Array<ArrayBuffer>} moduleBytes
   * @param {WasiRun} wasi the run whose calls every instance imports
   * @param {(why: string) => void} refused
   */
  static compile(moduleBytes, wasi, refused) {
    const imported = withImportedMemory(moduleBytes);
    const ownMemory = 'each run makes a memory of its own, since ';
    if ('refused' in imported) {
      refused(ownMemory + imported.refused);
    } else if (!WebAssembly.validate(imported.bytes)) {
      refused(ownMemory + 'the module with its memory imported is invalid');
    } else {
      const module = new WebAssembly.Module(imported.bytes);
      const layout = layoutOf(imported.bytes, module);
      if ('refused' in layout) {
        refused(`each run clears all of its memory, since ${layout.refused}`);
        return new Program(module, imported.limits, wasi);
      }
      const exported = withStateExported(imported.bytes, module);
      if ('refused' in exported) {
        refused(
            `each run makes an instance of its own, since ${exported.refused}`);
        return new Program(module, imported.limits, wasi, layout);
      }
      return new Program(
          new WebAssembly.Module(exported.bytes), imported.limits, wasi, layout,
          exported.state);
    }
    return new Program(new WebAssembly.Module(moduleBytes), null, wasi);
  }

  /**
   * @param {WebAssembly.Module} module
   * @param {import('./memory_import.js').Limits | null} limits those of the
   *     memory that the module imports, or null if it makes its own
   * @param {WasiRun} wasi the run under way, whose calls every instance
   *     imports
   * @param {import('./memory_layout.js').Layout | null} [layout] that of
   *     the imported memory, or null to clear all of it before each run
   * @param {import('./instance_state.js').StateExports | null} [state] the
   *     exports through which one instance is set back for each run, or
   *     null for an instance of each run's own
   */
  constructor(module, limits, wasi, layout = null, state = null) {
    this.module = module;
    this.wasi = wasi;
    const {calls} = wasi;
    this.limits = limits;
    this.layout = layout;
    this.state = state;
    /** @type {KeptInstance | null} */
    this.kept = null;
    /** @type {WebAssembly.Memory | null} */
    this.memory = null;
    // The imports of every instance: the WASI calls that the module
    // imports, each that the worker does not know failing with ENOSYS.
    /** @type {Record<string, import('./wasi.js').Call>} */
    const system = {};
    for (const {module: from, name, kind} of WebAssembly.Module.imports(
             module)) {
      if (from !== wasiModule || kind !== 'function') continue;
      system[name] = Object.hasOwn(calls, name) ? calls[name] : unknownCall;
    }
    this.system = system;
    /** @type {WebAssembly.Imports} */
    this.imports = {[wasiModule]: system};
  }

  /**
   * A memory for the next run, all zero and of the size that the module
   * asks for: the one before, cleared where the runs since it was last
   * cleared can have written, unless the last run grew it.
   * @param {import('./memory_import.js').Limits} limits
   */
  freshMemory(limits) {
    if (this.memory === null ||
        this.memory.buffer.byteLength !== limits.initial * pageSize) {
      this.memory = new WebAssembly.Memory(limits);
      this.imports = {
        [wasiModule]: this.system,
        [memoryImport.module]: {[memoryImport.name]: this.memory},
      };
    } else {
      const bytes = new Uint8Array(this.memory.buffer);
      for (const [start, end] of clearedSpans(
               this.layout, this.wasi.reach, bytes.length)) {
        bytes.fill(0, start, end);
      }
    }
    this.wasi.reach = 0;
    return this.memory;
  }

  /**
   * An instance as new and its memory.
   * @returns {{instance: WebAssembly.Instance, memory: WebAssembly.Memory}}
   */
  instantiate() {
    if (this.limits === null) {
      const instance = new WebAssembly.Instance(this.module, this.imports);
      return {
        instance,
        memory: /** @type {WebAssembly.Memory} */ (instance.exports.memory)
      };
    }
    const memory = this.freshMemory(this.limits);
    const {kept} = this;
    if (kept !== null && kept.memory === memory && kept.setBack()) {
      return {instance: kept.instance, memory};
    }
    const instance = new WebAssembly.Instance(this.module, this.imports);
    if (this.state !== null && this.layout !== null) {
      this.kept = new KeptInstance(instance, memory, this.state, this.layout);
    }
    return {instance, memory};
  }
}
