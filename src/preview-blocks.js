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

// The run of `after` that replaces a run of `before`, both lists of texts: everything
// before `start` and from the two ends on is the same in both.
export function changedRange(before, after) {
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before[start] === after[start]) start += 1;
  let same = 0;
  while (same < shorter - start && before[before.length - 1 - same] === after[after.length - 1 - same]) same += 1;
  return { start, beforeEnd: before.length - same, afterEnd: after.length - same };
}
