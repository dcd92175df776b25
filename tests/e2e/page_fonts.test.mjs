// The page's Chinese labels and an emoji are drawn as glyphs, not as the boxes a machine without
// a font for them shows.
import test from 'node:test';
import assert from 'node:assert/strict';

import { inPage, startQuillmere } from './harness.mjs';

// Page code: `glyphPixels(text, font)` gives the pixels of the text drawn alone on a canvas.
const GLYPH_PIXELS = `
  const glyphPixels = (text, font) => {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.fillStyle = '#fff';
    context.fillRect(0, 0, 64, 64);
    context.font = font;
    context.fillStyle = '#000';
    context.textBaseline = 'middle';
    context.fillText(text, 4, 32);
    return context.getImageData(0, 0, 64, 64).data;
  };
  const samePixels = (a, b) => a.every((value, i) => value === b[i]);`;

test("the page's Chinese labels and an emoji are drawn with glyphs of their own", async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());

  const result = await inPage(app.driver, `${GLYPH_PIXELS}
    const labels = document.querySelector('.header').textContent + document.getElementById('welcome-open-btn').parentElement.textContent;
    const chinese = [...new Set(labels.match(/[\\u4e00-\\u9fff]/g) ?? [])];
    const emoji = [...new Set(labels.match(/\\p{Extended_Pictographic}/gu) ?? [])];
    // The family the page asks for, at a size where every glyph fills many pixels.
    const font = '40px ' + getComputedStyle(document.getElementById('welcome-open-btn')).fontFamily;
    // A code point no font has: whatever the machine draws for a missing glyph.
    const missing = glyphPixels('\\u{10FFFD}', font);
    const pixels = chinese.map((character) => glyphPixels(character, font));
    const boxes = [...chinese, ...emoji].filter((character) => samePixels(glyphPixels(character, font), missing));
    // Boxes from another font than the missing code point's are all alike; glyphs differ.
    const alike = chinese.filter((character, i) => i > 0 && samePixels(pixels[i], pixels[0]));
    // A colour emoji face, not an outline from a text font.
    const uncoloured = emoji.filter((character) => {
      const drawn = glyphPixels(character, font);
      let coloured = 0;
      for (let i = 0; i < drawn.length; i += 4) {
        if (Math.max(drawn[i], drawn[i + 1], drawn[i + 2]) - Math.min(drawn[i], drawn[i + 1], drawn[i + 2]) > 40) coloured += 1;
      }
      return coloured < 100;
    });
    return { characters: chinese.length, emoji, boxes, alike, uncoloured };`);
  const { characters, ...drawn } = result.value;
  assert.ok(characters >= 4, `only ${characters} Chinese characters in the labels`);
  assert.deepEqual(drawn, { emoji: ['📁', '📄'], boxes: [], alike: [], uncoloured: [] });
});
