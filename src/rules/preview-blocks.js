import { cutPointScanner } from './html-cut-points.js';

// The live preview's update rule: the preview's HTML is cut into chunks of whole top-level
// blocks, and only the chunks that differ from the last ones shown are sanitised and
// replaced. A chunk ends after a block chosen by the block's own text, not by its position,
// so that typing inside one block leaves every other chunk as it was.

const AVERAGE_CHUNK_BLOCKS = 32;
const MAX_CHUNK_BLOCKS = 256;
// Enough of a block to tell blocks apart; hashing all of a long code block buys nothing.
const HASHED_LENGTH = 256;
// A block this long ends its chunk, so that an edit next to it does not lay it out again.
const LONG_BLOCK = 8 * 1024;

// FNV-1a over the UTF-16 code units of text[start, end).
export function textHash(text, start, end) {
  let hash = 0x811c9dc5;
  for (let i = start; i < end; i += 1) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return hash >>> 0;
}

function endsChunk(block) {
  return block.length >= LONG_BLOCK || textHash(block, 0, Math.min(block.length, HASHED_LENGTH)) % AVERAGE_CHUNK_BLOCKS === 0;
}

// Groups top-level blocks into chunks as they come, in document order: `add` takes a
// block's HTML with the item it stands for and gives the chunk it completes, or null;
// `finish` gives the last chunk, or null. A chunk is its blocks' HTML joined and their items.
export function chunkCollector() {
  let texts = [];
  let items = [];
  function take() {
    const chunk = { html: texts.join(''), items };
    texts = [];
    items = [];
    return chunk;
  }
  return {
    add(html, item) {
      texts.push(html);
      items.push(item);
      return endsChunk(html) || texts.length >= MAX_CHUNK_BLOCKS ? take() : null;
    },
    finish() {
      return texts.length > 0 ? take() : null;
    },
  };
}

// The document view cuts the host's HTML into blocks: runs of whole top-level elements that
// begin and end where the parser holds nothing open (html-cut-points.js), each parsed on its
// own. A block ends after an element chosen by the element's own text (see `endsChunk`), so
// that an edit changes the block it falls in and the blocks after it begin where they did; a
// block also ends once it is this long, and a long element stands in a block of its own.
const LONGEST_BLOCK = 32 * 1024;

// Reads `html` from `from` (a place to cut) in blocks: `next()` gives the end of the next one,
// null when the scanner stopped after a number of tags (call again), or -1 past the last. Where
// the scanner loses the parser's state (raw HTML that leaves something open), the rest of the
// HTML is one block.
export function blockCutter(html, from, scanner = cutPointScanner(html, from)) {
  let blockStart = from;
  let itemStart = from;
  let items = 0;
  let pending = -1;
  const endBlock = (end) => {
    blockStart = end;
    items = 0;
    return end;
  };
  return {
    next() {
      if (pending >= 0) {
        const end = pending;
        pending = -1;
        return endBlock(end);
      }
      for (;;) {
        if (blockStart >= html.length) return -1;
        const cut = scanner.next();
        if (cut === null) return null;
        const itemEnd = cut < 0 ? html.length : cut;
        const length = itemEnd - itemStart;
        const start = itemStart;
        itemStart = itemEnd;
        if (length >= LONG_BLOCK && items > 0) {
          // What came before it ends a block, and the long element another right after.
          pending = itemEnd;
          return endBlock(start);
        }
        items += 1;
        const ends = length >= LONG_BLOCK || items >= MAX_CHUNK_BLOCKS || itemEnd - blockStart >= LONGEST_BLOCK
          || textHash(html, start, Math.min(itemEnd, start + HASHED_LENGTH)) % AVERAGE_CHUNK_BLOCKS === 0;
        if (ends || itemEnd >= html.length) return endBlock(itemEnd);
      }
    },
  };
}

// Compared a stretch at a time, which the engine does as one comparison of memory.
const COMPARED_AT_ONCE = 4096;

// How many code units the two texts share at their start.
export function commonPrefixLength(a, b) {
  const limit = Math.min(a.length, b.length);
  let length = 0;
  while (length + COMPARED_AT_ONCE <= limit && a.slice(length, length + COMPARED_AT_ONCE) === b.slice(length, length + COMPARED_AT_ONCE)) {
    length += COMPARED_AT_ONCE;
  }
  while (length < limit && a.charCodeAt(length) === b.charCodeAt(length)) length += 1;
  return length;
}

// How many code units the two texts share at their end, leaving out their first `prefix`.
export function commonSuffixLength(a, b, prefix) {
  const limit = Math.min(a.length, b.length) - prefix;
  let length = 0;
  while (length + COMPARED_AT_ONCE <= limit
    && a.slice(a.length - length - COMPARED_AT_ONCE, a.length - length) === b.slice(b.length - length - COMPARED_AT_ONCE, b.length - length)) {
    length += COMPARED_AT_ONCE;
  }
  while (length < limit && a.charCodeAt(a.length - length - 1) === b.charCodeAt(b.length - length - 1)) length += 1;
  return length;
}

// Matches the chunks of a new rendering, as they come in order, against the chunks shown
// (`before`, their texts), so that a changed chunk can be drawn as soon as the shown chunk
// after it is met again rather than once the whole document is known. `take(text)` gives
// null for a chunk that is not shown (new, to be put in), or, for one that is shown, how many
// shown chunks before it to drop (replaced by the new chunks since the last match).
// `rest()` gives how many shown chunks are left over at the end.
export function chunkMatcher(before) {
  const places = new Map();
  before.forEach((text, index) => {
    if (!places.has(text)) places.set(text, { indices: [], next: 0 });
    places.get(text).indices.push(index);
  });
  let cursor = 0;
  return {
    take(text) {
      const place = places.get(text);
      if (!place) return null;
      while (place.next < place.indices.length && place.indices[place.next] < cursor) place.next += 1;
      if (place.next === place.indices.length) return null;
      const at = place.indices[place.next++];
      const drop = at - cursor;
      cursor = at + 1;
      return drop;
    },
    rest() {
      return before.length - cursor;
    },
    // How many shown chunks have been matched or passed over.
    passed() {
      return cursor;
    },
  };
}

// A code block can hold megabytes of text: a fence left open runs to the end of the document,
// as it does while one types a new block. Laid out as one block it held the page for 0.7 s at
// 1 MB and 4 s at 5 MB, and the live preview laid it out again on every keystroke inside it.
// Such a block is shown as pieces of whole lines, each a block of its own that looks like a
// part of the one block. A piece ends after a line chosen by the line's own text, so an edit
// changes the piece it falls in and leaves the others as they were.
const SHORTEST_PIECE = 8 * 1024;
const LONGEST_PIECE = 32 * 1024;
const AVERAGE_LINES_PAST_SHORTEST = 32;
const HASHED_LINE_LENGTH = 64;

// Where the pieces of a code block's text end, after a line feed each; the last at the end.
export function codePieceEnds(text) {
  const ends = [];
  let start = 0;
  for (let lineStart = 0, feed = text.indexOf('\n'); feed >= 0; feed = text.indexOf('\n', lineStart)) {
    const end = feed + 1;
    const length = end - start;
    const chosen = () => textHash(text, lineStart, Math.min(feed, lineStart + HASHED_LINE_LENGTH)) % AVERAGE_LINES_PAST_SHORTEST === 0;
    if (end < text.length && length >= SHORTEST_PIECE && (length >= LONGEST_PIECE || chosen())) {
      ends.push(end);
      start = end;
    }
    lineStart = end;
  }
  ends.push(text.length);
  return ends;
}

// A host code block of text alone, as the writer puts it: white space, `<pre><code ...>`, the
// escaped text, `</code></pre>`, white space. Line feeds in its escaped text are its text's.
const PLAIN_CODE_BLOCK = /^([\t\n\f\r ]*)(<pre><code(?: class="([^"<>]*)")?>)([^<]*)(<\/code><\/pre>)([\t\n\f\r ]*)$/;

// The HTML of the pieces a long code block of text alone is shown in (see `codePieceEnds`),
// each `{ html, first, last }`, or null for any other HTML. `longerThan` is the length of text
// past which a block is never coloured (its pieces never are).
export function codeBlockParts(html, longerThan) {
  if (html.length <= longerThan) return null;
  const block = PLAIN_CODE_BLOCK.exec(html);
  if (!block || block[4].length <= longerThan || /(^| )language-mermaid( |$)/.test(block[3] ?? '')) return null;
  const [, before, open, , text, close, after] = block;
  const ends = codePieceEnds(text);
  if (ends.length === 1) return null;
  let start = 0;
  return ends.map((end, index) => {
    const first = index === 0;
    const last = index === ends.length - 1;
    const part = { html: `${first ? before : ''}${open}${text.slice(start, end)}${close}${last ? after : ''}`, first, last };
    start = end;
    return part;
  });
}
