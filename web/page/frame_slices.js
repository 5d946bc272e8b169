// Work done in slices, one just before each frame, so that each frame lays
// out what one slice added and no more, and between them the browser
// answers the user; a page out of sight has no frames, and goes on with
// tasks.

// A slice runs for at most this long.
const sliceMilliseconds = 8;

/** A test of whether the slice begun now is over. */
export function sliceTime() {
  const start = performance.now();
  return () => performance.now() - start > sliceMilliseconds;
}

/**
 * Calls back just before the next frame, or in a task of its own while the
 * page is out of sight and has no frames.
 * @param {() => void} callback
 */
export function beforeNextFrame(callback) {
  if (document.hidden) {
    setTimeout(callback, 0);
  } else {
    requestAnimationFrame(() => callback());
  }
}

/** Resolves just before the next frame, as beforeNextFrame calls back. */
export function nextFrame() {
  return new Promise((resolve) => beforeNextFrame(() => resolve(undefined)));
}

export class FrameSlices {
  /** @param {() => void} slice */
  constructor(slice) {
    this.slice = slice;
    this.scheduled = false;
  }

  // At most one slice is waiting at a time.
  schedule() {
    if (this.scheduled) return;
    this.scheduled = true;
    const next = () => {
      this.scheduled = false;
      this.slice();
    };
    beforeNextFrame(next);
  }
}
