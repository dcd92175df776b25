import test from 'node:test';
import assert from 'node:assert/strict';

import { changedRange, chunkCollector } from '../../src/preview-blocks.js';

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

test('typing into a block or adding one changes only the chunk around it', () => {
  const before = blocks(2000);
  const typed = [...before];
  typed[1000] = '<p>p 1000 typed</p>\n';
  const added = [...before];
  added.splice(1500, 0, '<p>a new paragraph</p>\n');
  const html = (list) => chunksOfBlocks(list).map((chunk) => chunk.html);
  const chunks = html(before);
  assert.ok(chunks.length > 20, `${chunks.length} chunks`);
  for (const after of [typed, added]) {
    const range = changedRange(chunks, html(after));
    // One chunk, or two when the edited block was the one that ended its chunk.
    assert.ok(range.beforeEnd - range.start <= 2 && range.afterEnd - range.start <= 2, JSON.stringify(range));
  }
});

test('the changed range leaves out the common start and end', () => {
  assert.deepEqual(changedRange(['a', 'b', 'c'], ['a', 'x', 'c']), { start: 1, beforeEnd: 2, afterEnd: 2 });
  assert.deepEqual(changedRange(['a', 'b'], ['a', 'b', 'c']), { start: 2, beforeEnd: 2, afterEnd: 3 });
  assert.deepEqual(changedRange(['a', 'a'], ['a']), { start: 1, beforeEnd: 2, afterEnd: 1 });
  assert.deepEqual(changedRange([], ['a']), { start: 0, beforeEnd: 0, afterEnd: 1 });
  assert.deepEqual(changedRange(['a'], ['a']), { start: 1, beforeEnd: 1, afterEnd: 1 });
});
