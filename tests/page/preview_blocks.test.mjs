import test from 'node:test';
import assert from 'node:assert/strict';

import { chunkCollector, chunkMatcher } from '../../src/preview-blocks.js';

// The chunks' HTML for blocks given at once, each block's index as its item.
function chunksOfBlocks(blocks) {
  const collector = chunkCollector();
  const chunks = blocks.map((block, index) => collector.add(block, index)).filter(Boolean);
  const last = collector.finish();
  return last ? [...chunks, last] : chunks;
}

const blocks = (count, prefix = 'p') => Array.from({ length: count }, (_, i) => `<p>${prefix} ${i}</p>\n`);

test('chunks hold every block once, in order, with its item', () => {
  for (const count of [0, 1, 2, 300, 2000]) {
    const all = blocks(count);
    const chunks = chunksOfBlocks(all);
    assert.equal(chunks.map((chunk) => chunk.html).join(''), all.join(''), String(count));
    assert.deepEqual(chunks.flatMap((chunk) => chunk.items), all.map((_, index) => index), String(count));
  }
});

// Plays a matcher's answers on the shown list, as the preview does with its boxes: what it
// ends with, and how many chunks it had to draw anew.
function matched(before, after) {
  const matcher = chunkMatcher(before);
  const shown = [...before];
  let at = 0;
  let fresh = [];
  let drawn = 0;
  const putIn = (drop) => {
    shown.splice(at, drop, ...fresh);
    at += fresh.length;
    drawn += fresh.length;
    fresh = [];
  };
  for (const text of after) {
    const drop = matcher.take(text);
    if (drop === null) {
      fresh.push(text);
    } else {
      putIn(drop);
      at += 1;
    }
  }
  putIn(matcher.rest());
  return { shown, drawn };
}

test('typing into a block or adding one draws only the chunk around it anew', () => {
  const before = blocks(2000);
  const typed = [...before];
  typed[1000] = '<p>p 1000 typed</p>\n';
  const added = [...before];
  added.splice(1500, 0, '<p>a new paragraph</p>\n');
  const removed = [...before];
  removed.splice(500, 1);
  const html = (list) => chunksOfBlocks(list).map((chunk) => chunk.html);
  const chunks = html(before);
  assert.ok(chunks.length > 20, `${chunks.length} chunks`);
  for (const after of [typed, added, removed]) {
    const { shown, drawn } = matched(chunks, html(after));
    assert.deepEqual(shown, html(after));
    // One chunk, or two when the edited block was the one that ended its chunk.
    assert.ok(drawn <= 2, `${drawn} chunks drawn anew`);
  }
});

test('whatever the change, the matched list is exactly the new one', () => {
  const cases = [
    [['a', 'b', 'c'], ['a', 'x', 'c'], 1],
    [['a', 'b'], ['a', 'b', 'c'], 1],
    [['a', 'a'], ['a'], 0],
    [[], ['a'], 1],
    [['a'], [], 0],
    [['a', 'b', 'c'], ['c', 'b', 'a'], 2],
    [['a', 'b', 'c'], ['a', 'x', 'y', 'c'], 2],
    [['a', 'b', 'c'], ['x', 'a', 'b', 'c'], 1],
    [['a', 'b', 'a', 'b'], ['b', 'a', 'b'], 0],
    [['a', 'b', 'c', 'd'], ['a', 'd'], 0],
  ];
  for (const [before, after, drawn] of cases) {
    assert.deepEqual(matched(before, after), { shown: after, drawn }, `${before} -> ${after}`);
  }
});
