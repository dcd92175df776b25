// The live preview's update rule: the preview's HTML is cut into chunks of whole top-level
// blocks, and only the chunks that differ from the last ones shown are sanitised and
// replaced. A chunk ends after a block chosen by the block's own text, not by its position,
// so that typing inside one block leaves every other chunk as it was.

const AVERAGE_CHUNK_BLOCKS = 32;
const MAX_CHUNK_BLOCKS = 256;
// Enough of a block to tell blocks apart; hashing all of a long code block buys nothing.
const HASHED_LENGTH = 256;

function endsChunk(block) {
  let hash = 0x811c9dc5;
  for (let i = 0, end = Math.min(block.length, HASHED_LENGTH); i < end; i += 1) {
    hash = Math.imul(hash ^ block.charCodeAt(i), 0x01000193);
  }
  return (hash >>> 0) % AVERAGE_CHUNK_BLOCKS === 0;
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
  };
}
