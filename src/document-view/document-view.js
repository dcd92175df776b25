import { heightUnits, unitsPerCharacter } from '/rules/block-heights.js';
import { MAX_DECLARED_BLOCK_LENGTH } from '/rules/code-colouring-limits.js';
import {
  blockCutter, chunkCollector, chunkMatcher, codeBlockParts, commonPrefixLength, commonSuffixLength,
} from '/rules/preview-blocks.js';
import { boundCombiningMarks } from '/document-view/bounded-marks.js';
import { CODE_PIECE_CLASS, codeBlockPieces } from '/document-view/code-pieces.js';
import { htmlPieceParser } from '/document-view/html-pieces.js';
import { escapeHtml, sanitizeInPlace } from '/document-view/sanitiser.js';
import {
  BACKGROUND, beginSlice, IN_SIGHT, JUMP, nextSlice, sliceDeadline, sliceIsOver,
} from '/document-view/scheduler.js';

// -- One document view for the reading view and the live preview ---------------------

// The host's HTML is cut, by a scan of its text, into blocks of whole top-level elements
// (preview-blocks.js), and every block has a box in the view at once: its measured height once
// it has been drawn, until then a height estimated from what it holds (block-heights.js). So the scroll range is
// about right from the first screen, and a jump anywhere lands where it aims. Only the blocks
// within a few screens of sight are drawn: parsed and sanitised in a document that loads and
// runs nothing, then moved into their boxes. A block far from sight gives back its layout: its
// box keeps the place it had, its content kept as nodes out of the page or as markup.
//
// An update (the preview's, after a keystroke) keeps every block whose HTML it still holds, so
// only the changed block is parsed and laid out again.

const NEAR_SCREENS = 2;
// Moving scrollTop stops a smooth scroll (the End key's, a find's glide) where it stands, so
// blocks above the one in sight, whose heights would move it, wait until scrolling has rested.
const SCROLL_REST_MS = 150;
// Until a block has been measured, each unit of its weight counts for this many pixels; the
// blocks not measured yet are estimated again once what has been measured differs by more
// than a tenth.
const FIRST_PIXELS_PER_UNIT = 0.35;
const ESTIMATE_TOLERANCE = 0.1;
const BLOCK_CLASS = 'content-block';

const viewsByContainer = new Map();
// The box of the block whose nodes each holder keeps out of the page.
const boxOfHolder = new WeakMap();

function setHolder(block, holder) {
  block.holder = holder;
  boxOfHolder.set(holder, block.box);
}

function scrollerOf(container) {
  return container.closest('.viewer, .editor-preview-scroll') ?? document.documentElement;
}

// The container's scale on screen (the reading view's zoom), by which rects differ from layout.
function scaleOf(container) {
  const width = container.offsetWidth;
  return width > 0 ? container.getBoundingClientRect().width / width : 1;
}

function isShown(view) {
  return view.scroller.getClientRects().length > 0 && view.container.getClientRects().length > 0;
}

// -- Blocks ------------------------------------------------------------------------

// `html` is the host's HTML of the block, `start` where it begins in the document, `piece` set
// for a part of a long code block ('first', 'last', 'middle'). `holder`: the block's sanitised
// nodes while they are out of the page; `markup`: the same written out.
function newBlock(view, html, start, end, piece = null) {
  const box = document.createElement('div');
  box.className = BLOCK_CLASS;
  const block = {
    html, start, end, piece, box, holder: null, markup: null, drawn: false, decorated: false, place: null,
  };
  view.blockOfBox.set(box, block);
  block.units = heightUnits(html);
  setEstimate(view, block);
  return block;
}

function keyOf(block) {
  return block.piece ? `${block.piece}\u0000${block.html}` : block.html;
}

function setEstimate(view, block) {
  block.box.style.height = `${Math.round(block.units * view.pixelsPerUnit)}px`;
}

// The blocks of the HTML from `start` to `end`: one, or the pieces of a long code block.
function blocksOf(view, html, start, end) {
  const text = html.slice(start, end);
  const parts = codeBlockParts(text, MAX_DECLARED_BLOCK_LENGTH);
  if (!parts) return [newBlock(view, text, start, end)];
  return parts.map((part) => newBlock(view, part.html, start, end, part.first ? 'first' : part.last ? 'last' : 'middle'));
}

const inertDocument = document.implementation.createHTMLDocument('');

// The block's sanitised nodes, in a holder outside the page: parsed as they would be in the
// whole document (a block begins where the parser holds nothing open), and sanitised where an
// image's sources are never fetched.
function parkedHolder(block) {
  if (block.holder) return block.holder;
  const holder = inertDocument.createElement('div');
  if (block.markup !== null) {
    holder.innerHTML = block.markup;
    block.markup = null;
  } else {
    const source = htmlPieceParser(block.html, { inBody: block.start > 0 });
    const nodes = [];
    for (let node = source.next(); node || source.parseMore(); node = source.next()) {
      if (node) nodes.push(...codeBlockPieces(node));
    }
    // The one-piece sanitiser keeps the white space that opens the document.
    const leading = block.start === 0 ? /^[\t\n\f\r ]+/.exec(block.html)?.[0] : null;
    if (leading) holder.append(leading);
    holder.append(...nodes);
    sanitizeInPlace(holder);
    if (block.piece) markCodePiece(holder, block.piece);
    boundCombiningMarks(holder);
  }
  setHolder(block, holder);
  return holder;
}

function markCodePiece(holder, piece) {
  const pre = holder.querySelector('pre');
  if (!pre) return;
  pre.classList.add(CODE_PIECE_CLASS);
  if (piece === 'first') pre.classList.add('code-piece-first');
  if (piece === 'last') pre.classList.add('code-piece-last');
}

function drawBlock(view, block) {
  const holder = parkedHolder(block);
  block.box.removeAttribute('style');
  block.box.append(...holder.childNodes);
  block.drawn = true;
  view.newlyDrawn.push(block);
  view.toDecorate.push({ box: block.box, first: !block.decorated });
  block.decorated = true;
}

// A block's place: its height and the gaps to its neighbours, which hold the margins of its
// first and last elements as they collapse with the neighbours' ones; in layout pixels.
function placeOf(view, box, scale) {
  const rect = box.getBoundingClientRect();
  let above = box.previousElementSibling?.getBoundingClientRect().bottom;
  let below = box.nextElementSibling?.getBoundingClientRect().top;
  if (above === undefined || below === undefined) {
    const content = view.container.getBoundingClientRect();
    const padding = getComputedStyle(view.container);
    above ??= content.top + parseFloat(padding.paddingTop) * scale;
    below ??= content.bottom - parseFloat(padding.paddingBottom) * scale;
  }
  return {
    height: rect.height / scale,
    marginTop: (rect.top - above) / scale,
    marginBottom: (below - rect.bottom) / scale,
  };
}

function undrawBlock(view, block, place) {
  const { box } = block;
  if (view.keepsFarNodes) {
    if (!block.holder) setHolder(block, inertDocument.createElement('div'));
    block.holder.append(...box.childNodes);
  } else {
    block.markup = box.innerHTML;
    block.holder = null;
    box.replaceChildren();
  }
  box.style.height = `${place.height}px`;
  box.style.marginTop = `${place.marginTop}px`;
  box.style.marginBottom = `${place.marginBottom}px`;
  block.drawn = false;
}

// What newly drawn blocks teach about the height of a unit of HTML.
function learnHeights(view, scale) {
  for (const block of view.newlyDrawn) {
    if (!block.drawn) continue;
    block.place = placeOf(view, block.box, scale);
    view.measuredHeight += block.place.height + block.place.marginTop;
    view.measuredUnits += block.units;
  }
  view.newlyDrawn = [];
  if (view.measuredUnits === 0) return;
  view.pixelsPerUnit = view.measuredHeight / view.measuredUnits;
  if (Math.abs(view.pixelsPerUnit / view.estimatedWith - 1) <= ESTIMATE_TOLERANCE) return;
  view.estimatedWith = view.pixelsPerUnit;
  for (const block of view.blocks) if (!block.place && !block.drawn) setEstimate(view, block);
  if (view.cutting) setRestEstimate(view);
}

// -- What is near sight --------------------------------------------------------------

// The first block whose box reaches below `top` (client coordinates), in O(log n) looks.
function firstBlockBelow(view, top) {
  let low = 0;
  let high = view.blocks.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (view.blocks[middle].box.getBoundingClientRect().bottom > top) high = middle;
    else low = middle + 1;
  }
  return low;
}

// The blocks in or near sight, the jump's target first, and the first block in sight with
// where it is: the anchor that keeps its place on screen while blocks above it change height.
function blocksNearSight(view) {
  const pane = view.scroller.getBoundingClientRect();
  const top = pane.top - NEAR_SCREENS * pane.height;
  const bottom = pane.bottom + NEAR_SCREENS * pane.height;
  const near = [];
  const above = [];
  let anchor = null;
  for (let at = firstBlockBelow(view, top); at < view.blocks.length; at += 1) {
    const { box } = view.blocks[at];
    const rect = box.getBoundingClientRect();
    if (rect.top >= bottom) break;
    if (!anchor && rect.bottom > pane.top) anchor = { box, top: rect.top };
    (anchor ? near : above).push(view.blocks[at]);
  }
  // Those in sight first, then those below, then those above.
  const inSight = near.filter((block) => isInSight(view, block));
  near.splice(0, near.length, ...inSight, ...near.filter((block) => !inSight.includes(block)));
  if (view.target && !near.includes(view.target)) near.unshift(view.target);
  return { near, above, anchor };
}

function isInSight(view, block) {
  const pane = view.scroller.getBoundingClientRect();
  const rect = block.box.getBoundingClientRect();
  return rect.bottom > pane.top && rect.top < pane.bottom;
}

function isAtEnd(scroller) {
  return scroller.scrollTop > 0 && scroller.scrollTop >= scroller.scrollHeight - scroller.clientHeight - 1;
}

// Keeps a reader at the end there. The scroll event of this move comes a frame later, when
// blocks cut or estimated again meanwhile may have lengthened the view: that event must not
// take the reader for one who scrolled up.
function keepAtEnd(view) {
  view.isAtEnd = true;
  view.scroller.scrollTop = view.scroller.scrollHeight;
  view.endScrollTop = view.scroller.scrollTop;
}

// Draws the blocks near sight that are not drawn, until the slice is over, and gives back the
// layout of drawn blocks far from sight; keeps the anchor (or the end, for a reader there) in
// place. True while blocks near sight are still to be drawn.
function settle(view) {
  if (view.blocks.length === 0 || !isShown(view)) return false;
  const scale = scaleOf(view.container);
  learnHeights(view, scale);
  const { near: below, above, anchor } = blocksNearSight(view);
  const isResting = performance.now() - view.lastScrollAt >= SCROLL_REST_MS;
  const near = isResting ? [...below, ...above.reverse()] : below;
  if (!isResting && above.some((block) => !block.drawn)) settleOnceRested(view);
  const isNear = new Set([...below, ...above]);
  // A block drawn for a jump stays until the view has come near it.
  if (view.pinned && isNear.has(view.pinned) && view.pinned !== view.target) view.pinned = null;
  if (view.pinned) isNear.add(view.pinned);
  const far = [];
  for (const block of view.drawnBlocks) {
    if (isNear.has(block) || view.isHeldWhole) continue;
    // A block of no height stays: its elements' margins collapse through it, which a box of
    // no height cannot keep.
    const place = placeOf(view, block.box, scale);
    if (place.height > 0) far.push({ block, place });
  }
  for (const { block, place } of far) {
    undrawBlock(view, block, place);
    view.drawnBlocks.delete(block);
  }
  let left = false;
  view.sightPending = false;
  let drawnHere = 0;
  for (const block of near) {
    if (block.drawn) continue;
    // One block at least each time, however long measuring took.
    if (drawnHere > 0 && sliceIsOver()) {
      left = true;
      view.sightPending = !block.drawn && isInSight(view, block);
      break;
    }
    drawBlock(view, block);
    drawnHere += 1;
    view.drawnBlocks.add(block);
    if (block === view.target) reachTarget(view);
  }
  if (view.newlyDrawn.length > 0) {
    learnHeights(view, scale);
    // One scrolling is left alone, since only blocks from the anchor on were drawn.
    if (anchor && isResting && !view.isAtEnd) {
      const moved = anchor.box.getBoundingClientRect().top - anchor.top;
      if (Math.abs(moved) >= 1) view.scroller.scrollTop += moved;
    }
  }
  if (view.isAtEnd) keepAtEnd(view);
  return left;
}

function settleOnceRested(view) {
  clearTimeout(view.restTimer);
  view.restTimer = setTimeout(() => view.onScroll(), SCROLL_REST_MS);
}

function reachTarget(view) {
  view.target = null;
}

// -- The work of a view --------------------------------------------------------------

// One loop a view: cuts the HTML that is still to cut, draws what is near sight (a jump's
// target first), hands drawn blocks to the decoration, and waits for its next slice; it ends
// once nothing is left and starts again when the reader scrolls.
async function work(view, generation) {
  const isCurrent = () => view.generation === generation && viewsByContainer.get(view.container) === view;
  beginSlice();
  for (;;) {
    if (!isCurrent()) return false;
    // What is near sight first, then cutting with what is left of the slice.
    let moreNear = settle(view);
    if (view.cutting && !sliceIsOver()) {
      cutSome(view);
      moreNear = settle(view) || moreNear;
    }
    const fresh = view.toDecorate.splice(0);
    if (view.decoration && fresh.length > 0) {
      view.decoration.addBlocks(fresh, !view.hasFirstScreen);
      await view.decoration.drawDiagrams(isCurrent);
      if (!isCurrent()) return false;
    }
    const decorating = view.decoration?.workUntil(sliceDeadline()) ?? false;
    // Diagrams and colours change the heights of blocks already drawn.
    if (view.isAtEnd) keepAtEnd(view);
    if (!view.hasFirstScreen && !view.sightPending && (!view.cutting || cutPastSight(view))) {
      view.hasFirstScreen = true;
      view.reachFirstScreen();
    }
    if (!moreNear) view.jumping = false;
    if (!view.cutting && !moreNear && !decorating) break;
    const priority = view.target || view.jumping ? JUMP : moreNear || !view.hasFirstScreen ? IN_SIGHT : BACKGROUND;
    const going = view.cutting || moreNear
      ? await nextSlice(priority, isCurrent)
      : await Promise.race([view.decoration.nextWork(), new Promise((resolve) => { view.wake = resolve; })]).then(isCurrent);
    view.wake = null;
    if (!going) return false;
  }
  return true;
}

// Whether the blocks cut so far reach `screens` past the bottom of the view.
function cutPastSight(view, screens = 0) {
  if (!isShown(view)) return true;
  const pane = view.scroller.getBoundingClientRect();
  return view.rest.getBoundingClientRect().top >= pane.bottom + screens * pane.height;
}

// Runs the view's loop unless it runs already (waking it if it waits for decoration work);
// gives its promise.
function run(view) {
  view.wake?.();
  if (!view.running) {
    const running = work(view, view.generation).finally(() => {
      if (view.running === running) view.running = null;
    });
    view.running = running;
  }
  return view.running;
}

// -- Cutting the HTML into blocks ----------------------------------------------------

// Cuts blocks until the slice is over, or before the first screen once they reach past sight:
// each new block goes in before the box that stands for the HTML still to cut, which shrinks by
// its estimate.
const BLOCKS_BETWEEN_LOOKS = 8;

function cutSome(view) {
  const { cutting } = view;
  if (cutting.parsing) {
    if (parseSome(view)) finishCutting(view, undefined);
    else setRestEstimate(view);
    return;
  }
  for (let blocks = 1; !sliceIsOver(); blocks += 1) {
    if (!view.hasFirstScreen && blocks % BLOCKS_BETWEEN_LOOKS === 0) {
      setRestEstimate(view);
      if (cutPastSight(view, NEAR_SCREENS)) return;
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
  if (view.target === block) reachTarget(view);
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
function setRestEstimate(view) {
  const { cutting } = view;
  const cut = cutting.start + (cutting.parsing?.source.parsedLength() ?? 0);
  const left = cutting.at < cutting.old.length ? 0 : cutting.html.length - cut;
  view.rest.style.height = `${Math.round(left * cutting.unitsPerCharacter * view.pixelsPerUnit)}px`;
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

// -- Showing a document --------------------------------------------------------------

function newView(container, options) {
  const view = {
    container,
    scroller: scrollerOf(container),
    keepsFarNodes: options.keepsFarNodes,
    html: '',
    blocks: [],
    blockOfBox: new WeakMap(),
    drawnBlocks: new Set(),
    newlyDrawn: [],
    toDecorate: [],
    sightPending: false,
    jumping: false,
    wake: null,
    previousLength: 0,
    lastScrollAt: -Infinity,
    isAtEnd: false,
    endScrollTop: -1,
    isHeldWhole: false,
    restTimer: 0,
    pixelsPerUnit: FIRST_PIXELS_PER_UNIT,
    estimatedWith: FIRST_PIXELS_PER_UNIT,
    measuredHeight: 0,
    measuredUnits: 0,
    rest: document.createElement('div'),
    cutting: null,
    generation: 0,
    running: null,
    target: null,
    pinned: null,
    decoration: null,
    hasFirstScreen: false,
    reachFirstScreen: () => {},
  };
  view.rest.className = BLOCK_CLASS;
  let frame = 0;
  view.onScroll = (event) => {
    // Other panes' scrolling (the editor's) is no concern of this view.
    if (event?.type === 'scroll' && !event.target.contains?.(container)) return;
    if (event?.type === 'scroll') {
      view.lastScrollAt = performance.now();
      if (view.scroller.scrollTop === view.endScrollTop) view.endScrollTop = -1;
      else view.isAtEnd = isAtEnd(view.scroller);
    }
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      if (viewsByContainer.get(container) !== view) return;
      beginSlice();
      if (settle(view)) view.jumping = true;
      if (view.jumping || view.toDecorate.length > 0) run(view);
    });
  };
  document.addEventListener('scroll', view.onScroll, { capture: true, passive: true });
  view.onKey = (event) => jumpByKey(view, event);
  document.addEventListener('keydown', view.onKey);
  view.resizes = new ResizeObserver(() => view.onScroll());
  view.resizes.observe(view.scroller);
  return view;
}

// End and Home go there at once: the web view's own smooth scroll aims at the end it saw at the
// key press, and blocks drawn on the way (their heights no longer estimates) move that end, so
// it stopped short of it. A reader at the end then stays there as blocks are drawn.
function jumpByKey(view, event) {
  if (event.defaultPrevented || event.altKey || event.shiftKey || event.metaKey) return;
  if (event.key !== 'End' && event.key !== 'Home') return;
  const target = event.target;
  const inView = target === document.body || target === document.documentElement || view.scroller.contains(target);
  if (!inView || target.isContentEditable || target.closest?.('input, textarea, select')) return;
  if (!isShown(view)) return;
  event.preventDefault();
  if (event.key === 'End') {
    keepAtEnd(view);
  } else {
    view.isAtEnd = false;
    view.scroller.scrollTop = 0;
  }
}

function dropView(container) {
  const view = viewsByContainer.get(container);
  if (!view) return;
  viewsByContainer.delete(container);
  view.generation += 1;
  document.removeEventListener('scroll', view.onScroll, { capture: true });
  document.removeEventListener('keydown', view.onKey);
  view.resizes.disconnect();
  clearTimeout(view.restTimer);
  reachTarget(view);
}

// Shows the host's HTML in the container. An update of what the container shows keeps the
// blocks the new HTML still holds; `replace` starts anew. A `decoration` gets each block's box
// once its content is first in the page, with whether the first screen is still to come
// (`addBlocks(boxes, beforeFirstScreen)`), then waits for its diagrams (`drawDiagrams(isCurrent)`),
// and has time after each slice for the rest of its work (`workUntil()`, true while work is
// left; `nextWork()` settles when there is some to do again). Gives `firstScreen`, settled once
// the visible part is drawn, and `done`, settled when the whole HTML is cut and what is near
// sight drawn and decorated (true) or a later drawing took over (false).
export function drawDocument(container, html, { replace = true, keepsFarNodes = true, decoration = null } = {}) {
  let view = viewsByContainer.get(container);
  if (replace || !view) {
    dropView(container);
    view = newView(container, { keepsFarNodes });
    viewsByContainer.set(container, view);
    container.replaceChildren();
  }
  // An update that a later one takes over leaves its blocks matching its HTML up to where it
  // stood, the old blocks past that still shown.
  let consistentEnd = view.html.length;
  if (view.cutting) {
    consistentEnd = view.cutting.start;
    view.blocks = [...view.cutting.kept, ...view.cutting.next, ...view.cutting.old.slice(view.cutting.at)];
  }
  view.generation += 1;
  view.running = null;
  view.decoration = decoration;
  view.hasFirstScreen = false;
  const firstScreen = new Promise((resolve) => { view.reachFirstScreen = resolve; });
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
    // The weight of what is still to cut, for the height of the box that stands for it.
    unitsPerCharacter: unitsPerCharacter(html, reuse.start),
  };
  container.append(view.rest);
  setRestEstimate(view);
  const done = run(view);
  return { firstScreen: Promise.race([firstScreen, done]), done };
}

export function cancelDrawing(container) {
  dropView(container);
}

// Settles once the container's HTML is all cut and what is near sight drawn (at once when
// nothing is drawing).
export async function whenDrawn(container) {
  for (let view = viewsByContainer.get(container); view?.running; view = viewsByContainer.get(container)) {
    await view.running;
  }
}

// -- Acting on the whole document ----------------------------------------------------

// The container's content in order, as roots to walk: each drawn block and any other node as
// it is in the page, and the nodes of each block not drawn where they wait (parsed now if they
// have not been). For find, whose texts are those of the whole document.
export function* documentRoots(container) {
  const view = viewsByContainer.get(container);
  for (const child of [...container.childNodes]) {
    const block = view?.blockOfBox.get(child);
    if (child === view?.rest) continue;
    if (block && !block.drawn) yield parkedHolder(block);
    else yield child;
  }
}

// The sanitised markup of the container's whole document, for what copies it (the HTML export):
// blocks not drawn are parsed and sanitised out of the page, never laid out.
export function documentMarkup(container) {
  const view = viewsByContainer.get(container);
  if (!view) return container.innerHTML;
  const parts = [];
  for (const child of container.childNodes) {
    const block = view.blockOfBox.get(child);
    if (child === view.rest) continue;
    if (!block) parts.push(child.nodeType === Node.ELEMENT_NODE ? child.outerHTML : child.textContent);
    else if (block.drawn) parts.push(child.innerHTML);
    else parts.push(block.markup ?? parkedHolder(block).innerHTML);
  }
  return parts.join('');
}

// The node itself when it is in the page, else the box of the block whose nodes, kept out of the
// page, hold it; null when it is neither.
export function boxInPage(node) {
  if (node.isConnected) return node;
  let root = node;
  while (root.parentNode) root = root.parentNode;
  return boxOfHolder.get(root) ?? null;
}

// Draws every block (or those whose nodes `only` accepts) and keeps them drawn until the
// function it gives is called, once their decoration (colours, diagrams) is done: for paper,
// which shows the whole document, and for the HTML export, which copies it as decorated.
export async function holdWholeDocument(container, { only = () => true } = {}) {
  await whenDrawn(container);
  const view = viewsByContainer.get(container);
  if (!view) return () => {};
  view.isHeldWhole = true;
  for (const block of view.blocks) {
    if (block.drawn || !only(parkedHolder(block))) continue;
    drawBlock(view, block);
    view.drawnBlocks.add(block);
  }
  learnHeights(view, scaleOf(container));
  await run(view);
  return () => {
    if (viewsByContainer.get(container) !== view || !view.isHeldWhole) return;
    view.isHeldWhole = false;
    run(view);
  };
}

// Draws the block holding `node` at once if it is waiting out of the page, before anything
// else: find going to a match. Gives null, the node then being in the page, as it is already
// when its block is drawn.
export function whenShown(node) {
  for (const view of viewsByContainer.values()) {
    const block = view.blocks.find((candidate) => !candidate.drawn && candidate.holder?.contains(node));
    if (block) drawTarget(view, block);
  }
  return null;
}

// Draws a block at once, its place kept as the reader's anchor.
function drawTarget(view, block) {
  beginSlice();
  view.target = block;
  view.pinned = block;
  settle(view);
  if (view.target === block) {
    drawBlock(view, block);
    view.drawnBlocks.add(block);
    reachTarget(view);
    learnHeights(view, scaleOf(view.container));
  }
  run(view);
}

// Finds the element with the id in the container's document, drawing its block if needed: an
// in-page link's target. Ids are compared as the sanitised document has them.
export function elementById(container, id) {
  const view = viewsByContainer.get(container);
  const found = (root) => [...root.querySelectorAll('[id]')].find((element) => element.id === id) ?? null;
  if (!view) return found(container);
  for (const block of view.blocks) {
    if (block.drawn) {
      const element = found(block.box);
      if (element) return element;
      continue;
    }
    const written = escapeHtml(id);
    if (![block.html, block.markup ?? ''].some((text) => text.includes(id) || text.includes(written))) continue;
    const element = found(parkedHolder(block));
    if (!element) continue;
    drawTarget(view, block);
    return element;
  }
  return null;
}
