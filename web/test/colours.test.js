// The page's colours, read from page.css for the light and the dark scheme:
// each pair that the page draws keeps WCAG's contrast, 4.5:1 for text and
// 3:1 for what is not text (a field's border, the focus ring, the mark of
// an item, the progress).  axe-core checks the text that a page shows; this
// checks every pair, what shows or not.
//
//   node --test test/colours.test.js

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';

const css = readFileSync(new URL('../page.css', import.meta.url), 'utf8');

// The custom properties of the first `:root` block after `from`.
function variables(from) {
  const start = css.indexOf(':root {', css.indexOf(from));
  const block = css.slice(start, css.indexOf('}', start));
  return Object.fromEntries([
    ...block.matchAll(/--([\w-]+):\s*(#[0-9a-f]{6});/gi)
  ].map(([, name, value]) => [name, value]));
}

// WCAG's relative luminance of an sRGB colour written #rrggbb.
function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map((at) => {
    const c = parseInt(hex.slice(at, at + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// Each row: the colour, what it is drawn on, and the least contrast.
const pairs = [
  ...['background', 'field', 'button'].flatMap(
      (ground) => [
          ['text', ground, 4.5],
          // The help, the numbers, a disabled button's label.
          ['muted', ground, 4.5],
]),
  // A message's words, and the border of a line without an answer, which
  // needs less.
  ['unanswered', 'background', 4.5],
  ...['background', 'field', 'button'].map((ground) => ['border', ground, 3]),
  ['accent', 'background', 3],
];

test('every pair of colours keeps its contrast in both schemes', () => {
  const light = variables(':root');
  const schemes = {
    light,
    dark: {...light, ...variables('(prefers-color-scheme: dark)')},
  };
  assert.notDeepEqual(schemes.dark, light, 'the dark scheme sets no colours');
  const failing = [];
  for (const [scheme, colours] of Object.entries(schemes)) {
    for (const [fore, ground, least] of pairs) {
      assert.ok(
          colours[fore] && colours[ground],
          `page.css has no --${fore} or --${ground}`);
      const ratio = contrast(colours[fore], colours[ground]);
      if (ratio < least) {
        failing.push(`${scheme}: --${fore} on --${ground} is ${
            ratio.toFixed(2)}:1, under ${least}:1`);
      }
    }
  }
  assert.deepEqual(failing, []);
});
