// A browser's whole memory as the machine counts it, sampled a few times a
// second: the proportional set size (Pss) of every process under this one,
// each shared page counted once over the processes that share it.  The
// browser is a tree of processes (Chromium's renderers and utilities,
// Firefox's content processes, WebKit's driver, MiniBrowser and its web
// and network processes), all of them started under the benchmark.  The X
// server that WebKit draws to is left out: it is the display, not the
// browser.

import {readdirSync, readFileSync} from 'node:fs';

const notBrowser = new Set(['Xvfb']);

// Each process's parent and name, from the kernel's table.
function processes() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // pid (comm) state ppid ...; comm may hold spaces and brackets.
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      found.push({pid: Number(entry), parent: Number(fields[1]), name});
    } catch {
      // a process that ended since it was listed
    }
  }
  return found;
}

// The Pss of one process in bytes, 0 once it has ended.
function pss(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
    return Number(/^Pss:\s+(\d+) kB$/m.exec(rollup)?.[1] ?? 0) * 1024;
  } catch {
    return 0;
  }
}

// The bytes that every process under `root` holds, `root` left out.
export function memoryUnder(root = process.pid) {
  const all = processes();
  const under = new Set([root]);
  // Parents come before their children in no fixed order: grow the set
  // until it holds still.
  for (let grew = true; grew;) {
    grew = false;
    for (const {pid, parent} of all) {
      if (!under.has(pid) && under.has(parent)) {
        under.add(pid);
        grew = true;
      }
    }
  }
  let bytes = 0;
  for (const {pid, name} of all) {
    if (pid !== root && under.has(pid) && !notBrowser.has(name)) {
      bytes += pss(pid);
    }
  }
  return bytes;
}

// Samples of memoryUnder() every `interval` ms from start() to stop(),
// each with the time of performance.now() at which it was taken.
export class MemorySamples {
  constructor(interval = 250) {
    this.interval = interval;
    this.samples = [];
    this.timer = null;
  }

  start() {
    this.timer = setInterval(() => {
      this.samples.push({time: performance.now(), bytes: memoryUnder()});
    }, this.interval);
  }

  stop() {
    clearInterval(this.timer);
  }

  between(from, to) {
    return this.samples.filter(({time}) => time >= from && time <= to)
        .map(({bytes}) => bytes);
  }

  // The most any sample held from `from` to `to`, or null for none.
  peak(from, to) {
    const taken = this.between(from, to);
    return taken.length ? Math.max(...taken) : null;
  }

  // The median of the samples from `from` to `to`, or null for none.
  median(from, to) {
    const taken = this.between(from, to).sort((a, b) => a - b);
    return taken.length ? taken[Math.floor(taken.length / 2)] : null;
  }
}
