import { unitsPerCharacter } from '/rules/block-heights.js';
import { MAX_DECLARED_BLOCK_LENGTH } from '/rules/code-colouring-limits.js';
import {
  blockCutter, chunkCollector, chunkMatcher, codeBlockParts, commonPrefixLength, commonSuffixLength,
} from '/rules/preview-blocks.js';
import { boundCombiningMarks } from '/document-view/bounded-marks.js';
import { codeBlockPieces } from '/document-view/code-pieces.js';
import { htmlPieceParser } from '/document-view/html-pieces.js';
import { escapeHtml, sanitizeInPlace } from '/document-view/sanitiser.js';
import { sliceIsOver } from '/document-view/scheduler.js';
import {
  blocksOf, isShown, keyOf, newBlock, setHolder,
} from '/document-view/blocks.js';

// Whether the blocks cut so far reach `screens` past the bottom of the view.
export function cutPastSight(view, screens = 0) {
  if (!isShown(view)) return true;
  const pane = view.scroller.getBoundingClientRect();
  return view.rest.getBoundingClientRect().top >= pane.bottom + screens * pane.height;
}

// -- Cutting the HTML into blocks ----------------------------------------------------

// Before the first screen, the cut is checked against sight every few blocks.
const BLOCKS_BETWEEN_LOOKS = 8;

// Cuts blocks until the slice is over, or before the first screen once they reach
// `nearScreens` past sight: each new block goes in before the box that stands for the HTML
// still to cut, which shrinks by its estimate.
export function cutSome(view, nearScreens) {
  const { cutting } = view;
  if (cutting.parsing) {
    if (parseSome(view)) finishCutting(view, undefined);
    else setRestEstimate(view);
    return;
  }
  for (let blocks = 1; !sliceIsOver(); blocks += 1) {
    if (!view.hasFirstScreen && blocks % BLOCKS_BETWEEN_LOOKS === 0) {
      setRestEstimate(view);
      if (cutPastSight(view, nearScreens)) return;
    }
    const end = cutting.cutter.next();
    if (end === null) continue;
    const last = end < 0 || end >= cutting.html.length;
    const blockEnd = end < 0 ? cutting.html.length : end;
    if (last && blockEnd - cutting.start > LONGEST_CUT_BLOCK
      && !codeBlockParts(cutting.html.slice(cutting.start), MAX_DECLARED_BLOCK_LENGTH)) {
      startParsing(view);
      return;
    }
    if (blockEnd > cutting.start) placeNew(view, blocksOf(view, cutting.html, cutting.start, blockEnd));
    cutting.start = blockEnd;
    // The rest as shown, once nothing before it is still to be matched.
    const resumed = cutting.resumes.get(blockEnd);
    if (last || (resumed !== undefined && resumed >= cutting.at)) {
      finishCutting(view, last ? undefined : resumed);
      return;
    }
  }
  setRestEstimate(view);
}

// -- HTML the scan cannot cut ---------------------------------------------------------

// Past raw HTML that leaves the parser holding something open (a <style>, a <div> never closed,
// foreign content, misnested tags), the scan cannot tell where a block may end: the rest of
// the HTML is parsed a piece at a time instead, as the one-piece sanitiser would parse it, and
// its top-level nodes are grouped into blocks as they are finished (see `chunkCollector`), each
// sanitised where it was parsed. So such a document is still drawn a block at a time; an update
// parses all of that rest again.
const LONGEST_CUT_BLOCK = 32 * 1024;

function startParsing(view) {
  const { cutting } = view;
  cutting.parsing = {
    source: htmlPieceParser(cutting.html.slice(cutting.start), { inBody: cutting.start > 0 }),
    collector: chunkCollector(),
    leading: cutting.start === 0 ? /^[\t\n\f\r ]+/.exec(cutting.html)?.[0] ?? '' : '',
  };
}

function rawHtmlOf(node) {
  return node.nodeType === Node.ELEMENT_NODE ? node.outerHTML : escapeHtml(node.textContent);
}

function parsedBlock(view, chunk) {
  const { cutting } = view;
  const block = newBlock(view, chunk.html, cutting.start, cutting.html.length);
  const holder = chunk.items[0].ownerDocument.createElement('div');
  if (cutting.parsing.leading) holder.append(cutting.parsing.leading);
  cutting.parsing.leading = '';
  holder.append(...chunk.items);
  sanitizeInPlace(holder);
  boundCombiningMarks(holder);
  setHolder(block, holder);
  return block;
}

// Parses until the slice is over; true once all of the rest is in blocks.
function parseSome(view) {
  const { source, collector } = view.cutting.parsing;
  while (!sliceIsOver()) {
    const node = source.next();
    if (node) {
      for (const piece of codeBlockPieces(node)) {
        const chunk = collector.add(rawHtmlOf(piece), piece);
        if (chunk) placeNew(view, [parsedBlock(view, chunk)]);
      }
    } else if (!source.parseMore()) {
      const last = collector.finish();
      if (last) placeNew(view, [parsedBlock(view, last)]);
      return true;
    }
  }
  return false;
}

// Puts new blocks in, where the update stands: a run of them replaces the old blocks the
// matcher passed over, as soon as an old block is met again (see `chunkMatcher`).
const FRESH_BLOCKS_HELD = 8;

function placeNew(view, blocks) {
  const { cutting } = view;
  for (const block of blocks) {
    const drop = cutting.matcher.take(keyOf(block));
    if (drop === null) {
      cutting.fresh.push(block);
      // Past the last old block, and past a long run of new ones (a change of most of the
      // text), new blocks go in at once, the old ones they replace leaving at the next match.
      if (cutting.matcher.rest() === 0 || cutting.fresh.length >= FRESH_BLOCKS_HELD) putFreshIn(view, 0);
      continue;
    }
    putFreshIn(view, drop);
    const kept = cutting.old[cutting.at];
    kept.start = block.start;
    kept.end = block.end;
    cutting.next.push(kept);
    cutting.at += 1;
  }
}

// Takes out the `drop` old blocks at the update's place and puts the fresh ones in there.
function putFreshIn(view, drop) {
  const { cutting } = view;
  for (const block of cutting.old.slice(cutting.at, cutting.at + drop)) removeBlock(view, block);
  cutting.at += drop;
  const following = cutting.old[cutting.at]?.box ?? view.rest;
  for (const block of cutting.fresh) {
    view.container.insertBefore(block.box, following);
    cutting.next.push(block);
  }
  cutting.fresh = [];
}

function removeBlock(view, block) {
  block.box.remove();
  view.drawnBlocks.delete(block);
  view.blockOfBox.delete(block.box);
  if (view.target === block) view.target = null;
}

function finishCutting(view, resumed) {
  const { cutting } = view;
  putFreshIn(view, resumed === undefined ? cutting.old.length - cutting.at : resumed - cutting.at);
  if (resumed !== undefined) {
    // Shifted by the change: they begin elsewhere now.
    const shift = cutting.html.length - view.previousLength;
    for (const block of cutting.old.slice(resumed)) {
      block.start += shift;
      block.end += shift;
      cutting.next.push(block);
    }
  }
  view.blocks = [...cutting.kept, ...cutting.next];
  view.cutting = null;
  view.rest.remove();
}

// The blocks in the container's order while an update goes on: what it keeps and has put in,
// then the old blocks it has not reached; the box after them stands for the HTML still to cut
// while no old block does.
export function setRestEstimate(view) {
  const { cutting } = view;
  const cut = cutting.start + (cutting.parsing?.source.parsedLength() ?? 0);
  const left = cutting.at < cutting.old.length ? 0 : cutting.html.length - cut;
  view.rest.style.height = `${Math.round(left * view.unitsPerCharacter * view.pixelsPerUnit)}px`;
  view.blocks = [...cutting.kept, ...cutting.next, ...cutting.old.slice(cutting.at)];
}

// What the new HTML can keep of the blocks shown: those that end before the first change (the
// cut starting after them), and those that begin past the last change, by where they begin in
// the new HTML (the cut stopping there).
function reusableBlocks(view, html, consistentEnd) {
  const oldHtml = view.html;
  const canCut = !/<frameset/i.test(html);
  const prefix = canCut ? commonPrefixLength(oldHtml, html) : 0;
  const kept = [];
  let start = 0;
  // A block ending right at the first change is cut again: what follows its end is new.
  for (const block of view.blocks) {
    if (block.end >= prefix || block.end > consistentEnd) break;
    kept.push(block);
    start = block.end;
  }
  const resumes = new Map();
  const rest = view.blocks.slice(kept.length);
  if (canCut && consistentEnd === oldHtml.length) {
    const suffixStart = oldHtml.length - commonSuffixLength(oldHtml, html, prefix);
    const shift = html.length - oldHtml.length;
    for (let index = rest.length - 1; index >= 0; index -= 1) {
      const block = rest[index];
      if (block.start < suffixStart || block.start <= start) break;
      if (!block.piece || block.piece === 'first') resumes.set(block.start + shift, index);
    }
  }
  return { canCut, start, kept, rest, resumes };
}

// Starts cutting `html` into the view, keeping the blocks it still holds of what the view
// shows. An update that a later one takes over leaves its blocks matching its HTML up to where
// it stood, the old blocks past that still shown.
export function startCutting(view, html) {
  let consistentEnd = view.html.length;
  if (view.cutting) {
    consistentEnd = view.cutting.start;
    view.blocks = [...view.cutting.kept, ...view.cutting.next, ...view.cutting.old.slice(view.cutting.at)];
  }
  const reuse = reusableBlocks(view, html, consistentEnd);
  view.previousLength = view.html.length;
  view.html = html;
  view.cutting = {
    html,
    start: reuse.start,
    cutter: reuse.canCut ? blockCutter(html, reuse.start) : { next: () => -1 },
    kept: reuse.kept,
    old: reuse.rest,
    resumes: reuse.resumes,
    matcher: chunkMatcher(reuse.rest.map(keyOf)),
    at: 0,
    next: [],
    fresh: [],
    parsing: null,
  };
  // Blocks not drawn yet, and the HTML still to cut, weigh as much for their length as the
  // document does: weighing each block as it is cut slowed cutting twofold.
  view.unitsPerCharacter = unitsPerCharacter(html, 0);
  view.container.append(view.rest);
  setRestEstimate(view);
}
