// The lines that the browser tests and the page benchmark give the page,
// made in one place: lines that decode and tell each other apart by a
// number, lines of every kind at every shift, and the page's way of cutting
// a text into lines.

// The text with each letter from a to z moved `shift` places on, from z
// round to a: what the program has to shift back.
export function shifted(text, shift) {
  return [...text]
      .map(
          (c) => c >= 'a' && c <= 'z' ?
              String.fromCharCode(97 + (c.charCodeAt(0) - 97 + shift) % 26) :
              c)
      .join('');
}

// `count` lines that each decode to "the line" and their index, written in
// base `radix`, which no other line of them has.
export function numberedLines(count, radix = 26) {
  return Array.from({length: count}, (_, i) => `uif mjof ${i.toString(radix)}`);
}

// Lines of every kind: decoded at each shift, without an answer, refused
// bytes and escapes, so that a result put under the wrong line shows.
export function manyLines(count) {
  const phrases = [
    'this is a test.', 'the cat', 'that dog. the end', 'hello world',
    'end. the cat', 'the \\ path', 'the caf\u00e9'
  ];
  return Array
      .from(
          {length: count},
          (_, i) => shifted(
              phrases[i % phrases.length] + ' ' + i.toString(36), i % 26))
      .join('\n');
}

// The lines of a text as the page takes them: a line feed ends each, and
// text after the last one is a line too.
export function linesOf(text) {
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}
