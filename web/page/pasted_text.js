// A paste too large for the box to hold well goes to the program as a file
// of its text instead: while the box holds it, the browser's own work on the
// box makes every frame of the page long, whatever the page does.

// Past this many characters in all, or this many in one line, a paste is
// taken as a file.  Measured with a real paste into a bare box of the
// page's style, while the page changed a little each frame: up to 256 Ki
// characters of short lines, no frame in Chromium or Firefox went past
// 33 ms, where 1 Mi characters of them gave frames of 150 ms in both.  One
// long line costs far more: a line of 64 Ki tabs made frames of 117 ms in
// Chromium, one of 256 Ki tabs of 216 ms in Firefox and 250 ms in
// Chromium, and one of 1 Mi tabs, control bytes or letters 230 ms to
// 1.2 s; a line of 32 Ki tabs still made frames of 67 ms on a busy machine.
// A line of 16 Ki characters is also past what anyone reads in a box of a
// few rows.
export const boxCharacters = 1 << 18;
export const boxLineCharacters = 1 << 14;

// The name that the file of a paste goes by in the summary and the save.
export const pastedName = 'pasted text';

/**
 * Whether the text is too large for the box to take as a paste.
 * @param {string} text
 */
export function tooLargeForBox(text) {
  if (text.length > boxCharacters) return true;
  return text.split(/\r\n?|\n/).some((line) => line.length > boxLineCharacters);
}

/**
 * The bytes that the box would have given the program for the text: UTF-8,
 * with each CR LF and each lone CR a line feed, as the box makes them.  A
 * last line without a line feed the program reads as it reads one with.
 * @param {string} text
 */
export function pastedBytes(text) {
  return new TextEncoder().encode(text.replace(/\r\n?/g, '\n'));
}
