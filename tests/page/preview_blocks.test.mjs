import test from 'node:test';
import assert from 'node:assert/strict';

import {
  blockCutter, chunkCollector, chunkMatcher, codeBlockParts, codePieceEnds, commonPrefixLength,
  commonSuffixLength,
} from '../../src/rules/preview-blocks.js';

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

test('a long block ends its chunk, so that typing beside it leaves it as it is', () => {
  const long = `<pre><code>${'x = 1\n'.repeat(2000)}</code></pre>\n`;
  const list = [...blocks(10), long, ...blocks(10, 'q')];
  const chunks = chunksOfBlocks(list).map((chunk) => chunk.html);
  assert.ok(chunks.some((chunk) => chunk.endsWith(long)), 'a chunk ends with the long block');
  const typed = [...list];
  typed[11] = '<p>q 0 typed</p>\n';
  assert.equal(matched(chunks, chunksOfBlocks(typed).map((chunk) => chunk.html)).drawn, 1);
});

const piecesOf = (text) => {
  const ends = codePieceEnds(text);
  return ends.map((end, index) => text.slice(index === 0 ? 0 : ends[index - 1], end));
};

test('a long code text is cut after whole lines into pieces of 8 to 32 KiB', () => {
  const logLines = Array.from({ length: 20000 }, (_, i) => `${i} GET /item/${i * 7 % 1000} 200 ${i % 97}ms\n`).join('');
  const cases = [
    ['log lines', logLines],
    ['blank lines between', logLines.replaceAll('\n', '\n\n')],
    ['no line feed at the end', logLines.slice(0, -1)],
    ['one line', 'x'.repeat(100000)],
    ['short', 'a\nb\n'],
    ['empty', ''],
  ];
  for (const [name, text] of cases) {
    const pieces = piecesOf(text);
    assert.equal(pieces.join(''), text, name);
    for (const [index, piece] of pieces.entries()) {
      if (index === pieces.length - 1) continue;
      assert.ok(piece.endsWith('\n'), `${name}: piece ${index} ends a line`);
      assert.ok(piece.length >= 8 * 1024, `${name}: piece ${index} has ${piece.length}`);
      assert.ok(piece.length <= 32 * 1024 + 64, `${name}: piece ${index} has ${piece.length}`);
    }
  }
  assert.ok(piecesOf(logLines).length > 20, 'a long text gives many pieces');
});

test('an edit inside a long code text changes only the pieces around it', () => {
  const text = Array.from({ length: 20000 }, (_, i) => `let value${i} = compute(${i % 311});\n`).join('');
  const middle = text.indexOf('\n', text.length / 2) + 1;
  const edits = [
    text.slice(0, middle) + 'typed ' + text.slice(middle),
    text.slice(0, middle) + 'a new line\n' + text.slice(middle),
    text.slice(0, middle) + text.slice(text.indexOf('\n', middle) + 1),
  ];
  const before = piecesOf(text);
  for (const edited of edits) {
    const after = piecesOf(edited);
    const unchanged = new Set(before);
    const changed = after.filter((piece) => !unchanged.has(piece));
    assert.ok(changed.length <= 2, `${changed.length} of ${after.length} pieces changed`);
  }
});

test('the text two renderings share at each end, with the shared end never reaching into the shared start', () => {
  const long = 'x'.repeat(10000);
  const cases = [
    { name: 'equal', a: long, b: long, prefix: 10000, suffix: 0 },
    { name: 'one empty', a: '', b: long, prefix: 0, suffix: 0 },
    { name: 'a change past a compared stretch', a: long, b: `${long.slice(0, 5000)}y${long.slice(5001)}`, prefix: 5000, suffix: 4999 },
    { name: 'an insertion', a: `${long}<p>a</p>${long}`, b: `${long}<p>ab</p>${long}`, prefix: 10004, suffix: 10004 },
    { name: 'text added at the end of a repeated run', a: 'aaaa', b: 'aaaaaa', prefix: 4, suffix: 0 },
    { name: 'a deletion at the start', a: `z${long}`, b: long, prefix: 0, suffix: 10000 },
  ];
  for (const { name, a, b, prefix, suffix } of cases) {
    assert.equal(commonPrefixLength(a, b), prefix, name);
    assert.equal(commonSuffixLength(a, b, prefix), suffix, name);
  }
});

// Every end a block cutter gives for the HTML, in order.
function blockEnds(html, from = 0) {
  const cutter = blockCutter(html, from);
  const ends = [];
  for (let end = cutter.next(); end !== -1; end = cutter.next()) if (end !== null) ends.push(end);
  return ends;
}

test('blocks cover the HTML in order, end only where the parser holds nothing open, and stay bounded', () => {
  const paragraphs = blocks(5000).join('');
  const cases = [
    { name: 'empty', html: '', ends: [] },
    { name: 'one paragraph', html: '<p>a</p>\n', ends: [9] },
    { name: 'a div never closed holds the rest', html: `${paragraphs}<div>${paragraphs}`, opened: '<div>' },
    { name: 'raw text loses the state: the rest is one block', html: `${paragraphs}<style>p{}</style>${paragraphs}`, opened: '<style>' },
    { name: 'many paragraphs', html: paragraphs },
  ];
  for (const { name, html, ends, opened } of cases) {
    const found = blockEnds(html);
    if (ends) assert.deepEqual(found, ends, name);
    assert.equal(found.at(-1) ?? 0, html.length, name);
    const openedAt = opened ? html.indexOf(opened) : html.length;
    let start = 0;
    for (const end of found) {
      assert.ok(end > start, name);
      if (end <= openedAt) assert.ok(end - start <= 32 * 1024, `${name}: a block of ${end - start}`);
      else assert.equal(end, html.length, `${name}: the rest is one block`);
      start = end;
    }
  }
  const many = blockEnds(paragraphs);
  assert.ok(many.length > 10, `${many.length} blocks`);
  // Each block begins where cutting could begin anew, and gives the same blocks from there.
  const from = many[3];
  assert.deepEqual(blockEnds(paragraphs, from), many.slice(4));
});

test('an edit changes the blocks around it only', () => {
  const before = blocks(5000).join('');
  const at = before.indexOf('<p>p 2500</p>');
  const after = `${before.slice(0, at)}<p>typed</p>\n${before.slice(at)}`;
  const shift = after.length - before.length;
  const old = new Set(blockEnds(before).filter((end) => end > at).map((end) => end + shift));
  const changed = blockEnds(after).filter((end) => end > at && !old.has(end));
  assert.ok(changed.length <= 1, `${changed.length} blocks end elsewhere`);
});

test('a long code block of text alone is cut into pieces that give back its text', () => {
  const text = Array.from({ length: 4000 }, (_, i) => `line ${i} &lt;x&gt;\n`).join('');
  const html = `\n<pre><code class="language-js">${text}</code></pre>\n`;
  const parts = codeBlockParts(html, 32768);
  assert.ok(parts.length > 1);
  const inner = parts.map((part) => /<code[^>]*>([^<]*)<\/code>/.exec(part.html)[1]).join('');
  assert.equal(inner, text);
  assert.deepEqual(parts.map((part) => [part.first, part.last]).filter(([first, last]) => first || last), [[true, false], [false, true]]);
  assert.equal(parts.map((part) => part.html).join('').startsWith('\n<pre>'), true);
  for (const other of [`<pre><code>${'x'.repeat(100)}</code></pre>`, `<pre><code class="language-mermaid">${text}</code></pre>`, `<pre><code>${text}<b>b</b></code></pre>`]) {
    assert.equal(codeBlockParts(other, 32768), null);
  }
});
