import { heightUnits } from '/rules/block-heights.js';
import {
  BLOCK_CLASS, boxHoldingRoot, drawBlock, FIRST_PIXELS_PER_UNIT, isShown, parkedHolder, placeOf, scaleOf, setEstimate,
  undrawBlock,
} from '/document-view/blocks.js';
import {
  cutPastSight, cutSome, setRestEstimate, startCutting,
} from '/document-view/cutting.js';
import { escapeHtml } from '/document-view/sanitiser.js';
import {
  BACKGROUND, beginSlice, IN_SIGHT, JUMP, nextSlice, sliceDeadline, sliceIsOver,
} from '/document-view/scheduler.js';

// -- One document view for the reading view and the live preview ---------------------

// The host's HTML is cut, by a scan of its text, into blocks of whole top-level elements
// (cutting.js), and every block has a box in the view at once (blocks.js): its measured height
// once it has been drawn, until then one estimated from its length, at the weight per character
// of the document's text and code and the height per unit of weight of the blocks drawn so far
// (block-heights.js). So the scroll range is about right from the first screen, and a jump
// anywhere lands where it aims. Only the blocks within a few screens of sight are drawn: parsed
// and sanitised in a document that loads and runs nothing, then moved into their boxes. A block
// far from sight gives back its layout: its box keeps the place it had, its content kept as
// nodes out of the page or as markup.
//
// An update (the preview's, after a keystroke) keeps every block whose HTML it still holds, so
// only the changed block is parsed and laid out again.

const NEAR_SCREENS = 2;
// Moving scrollTop stops a smooth scroll (the End key's, a find's glide) where it stands, so
// blocks above the one in sight, whose heights would move it, wait until scrolling has rested.
const SCROLL_REST_MS = 150;
// Blocks not measured yet are estimated again once what has been measured differs by more
// than a tenth.
const ESTIMATE_TOLERANCE = 0.1;

const viewsByContainer = new Map();

function scrollerOf(container) {
  return container.closest('.viewer, .editor-preview-scroll') ?? document.documentElement;
}

// What newly drawn blocks teach about the height of a unit of weight.
function learnHeights(view, scale) {
  for (const block of view.newlyDrawn) {
    if (!block.drawn) continue;
    block.place = placeOf(view, block.box, scale);
    view.measuredHeight += block.place.height + block.place.marginTop;
    view.measuredUnits += heightUnits(block.html);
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

// Keeps a reader at the end there. The scroll event of this move, or of the web view holding
// the position within a view that got shorter, comes a frame later, when blocks cut, estimated
// again or decorated meanwhile may have lengthened the view: an event at the position last seen
// at the end must not take the reader for one who scrolled up.
function keepAtEnd(view) {
  view.isAtEnd = true;
  if (!isAtEnd(view.scroller)) view.scroller.scrollTop = view.scroller.scrollHeight;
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
      cutSome(view, NEAR_SCREENS);
      moreNear = settle(view) || moreNear;
    }
    const fresh = view.toDecorate.splice(0);
    if (view.decoration && fresh.length > 0) {
      view.decoration.addBlocks(fresh, !view.hasFirstScreen);
      await view.decoration.drawDiagrams(isCurrent);
      if (!isCurrent()) return false;
    }
    const decorating = view.decoration?.workUntil(sliceDeadline()) ?? false;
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
    unitsPerCharacter: 1,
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
    if (event?.type === 'scroll' && view.scroller.scrollTop === view.endScrollTop) {
      // The view's own move to the end, not the reader's scrolling.
      view.endScrollTop = -1;
    } else if (event?.type === 'scroll') {
      view.lastScrollAt = performance.now();
      view.isAtEnd = isAtEnd(view.scroller);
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
  // A reader at the end stays there whatever changes the content's height: blocks drawn or
  // estimated again, colours, diagrams, an image's notice put in when it fails to load.
  view.resizes = new ResizeObserver((entries) => {
    if (entries.some((entry) => entry.target === view.scroller)) view.onScroll();
    if (view.isAtEnd) keepAtEnd(view);
  });
  view.resizes.observe(view.scroller);
  view.resizes.observe(container);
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
  view.generation += 1;
  view.running = null;
  view.decoration = decoration;
  view.hasFirstScreen = false;
  const firstScreen = new Promise((resolve) => { view.reachFirstScreen = resolve; });
  startCutting(view, html);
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
  return boxHoldingRoot(root);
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
