// The weight by which a block's height is estimated before it is laid out: lines of text and
// of code weigh by what they show, not by the length of their markup.
import test from 'node:test';
import assert from 'node:assert/strict';

import { heightUnits, LINE_UNITS, unitsPerCharacter } from '../../src/rules/block-heights.js';

const paragraph = (text) => `<p>${text}</p>\n`;
const code = (lines, coloured) => `<pre><code>${lines.map((line) => (coloured ? `<span style="color:#d73a49">${line}</span>` : line)).join('\n')}\n</code></pre>\n`;

test('blocks that lay out alike weigh alike', () => {
  const cases = [
    ['a short line and a full one', paragraph('short'), paragraph('x'.repeat(LINE_UNITS))],
    ['character references and the characters they stand for', paragraph('&lt;'.repeat(70)), paragraph('x'.repeat(70))],
    ['a coloured code block and the same uncoloured', code(['let a = 1;', 'f(a);'], true), code(['let a = 1;', 'f(a);'], false)],
    ['short and long lines of code, which never wrap', code(['a', 'b', 'c'], false), code(['a'.repeat(70), 'b', 'c'.repeat(70)], false)],
    ['list items of a word and of a line', '<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n', `<ul>\n<li>${'a'.repeat(79)}</li>\n<li>b</li>\n</ul>\n`],
  ];
  for (const [name, one, other] of cases) assert.equal(heightUnits(one), heightUnits(other), name);
  assert.ok(heightUnits(paragraph('x'.repeat(LINE_UNITS + 1))) > heightUnits(paragraph('x')), 'a text that wraps');
  assert.ok(heightUnits(code(['a', 'b', 'c', 'd'], false)) > heightUnits(code(['a', 'b', 'c'], false)), 'a line more');
});

test('the weight per character of a long rest is read from samples of it', () => {
  // Prose first, then mostly coloured code: the samples must see both.
  const prose = paragraph('Words of a paragraph that wraps over a few lines in the view. '.repeat(6)).repeat(2000);
  const codeBlocks = code(Array.from({ length: 12 }, (_, index) => `const value${index} = compute(${index});`), true).repeat(2000);
  const html = prose + codeBlocks + prose.slice(0, 100000);
  for (const from of [0, 500000]) {
    const exact = heightUnits(html, from) / (html.length - from);
    const sampled = unitsPerCharacter(html, from);
    assert.ok(Math.abs(sampled / exact - 1) < 0.05, `from ${from}: ${sampled} against ${exact}`);
  }
  assert.equal(unitsPerCharacter('<p>a</p>', 0), heightUnits('<p>a</p>') / 8, 'a short rest is read whole');
});
