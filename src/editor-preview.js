import { codeBlockPieces } from '/code-pieces.js';
import { htmlPieceParser } from '/html-pieces.js';
import { chunkCollector, chunkMatcher } from '/preview-blocks.js';
import { escapeHtml, sanitizeInPlace } from '/sanitiser.js';
import { boundCombiningMarks, nextTask } from '/sliced-drawing.js';

// -- Drawing the live preview ------------------------------------------------------

// The preview holds the host's HTML as chunks of top-level blocks, each chunk sanitised in
// a box of its own. An update replaces only the chunks that differ from those shown, so a
// keystroke re-lays out the block it changed rather than the whole document; a long update
// (the first one of a large document) goes in slices with the page answering between them.
const SLICE_BUDGET_MS = 6;
const FRESH_CHUNKS_HELD = 8;
// Laying out what a slice put in is paid at the next frame, outside the slice's budget: laid
// out as this much HTML comes in, its cost counts in the budget.
const LAID_OUT_AT_ONCE = 64 * 1024;

// Far from the pane's visible part, a chunk that has been laid out keeps only its place: its box
// holds the height and the gaps to its neighbours that it had, and its content is not rendered,
// while its nodes stay for the next update to compare. A 50 MB document's preview took 4 GB laid
// out whole; with the boxes keeping their places the scroll height, and with it the scroll lock,
// stays as it was. A chunk comes back as the pane scrolls near it.
const NEAR_SCREENS = 2;
const UNRENDERED_CLASS = 'content-slice-unrendered';

const preview = document.getElementById('editor-preview');
const previewScroll = preview.closest('.editor-preview-scroll');

// What the preview shows, in order: each chunk's host HTML and its box.
let shownChunks = [];
// The shown chunks whose content is rendered: those near sight, and those placed since the
// last look at where they lie.
const renderedChunks = new Set();
let currentDrawing = null;
let settleFrame = 0;

function blockHtml(node) {
  return node.nodeType === Node.ELEMENT_NODE ? node.outerHTML : escapeHtml(node.textContent);
}

function sanitizedBox(nodes) {
  const box = nodes[0].ownerDocument.createElement('div');
  box.append(...nodes);
  sanitizeInPlace(box);
  box.className = 'content-slice';
  return box;
}

function reachesPaneBottom(box) {
  if (previewScroll.getClientRects().length === 0) return true;
  return box.getBoundingClientRect().bottom >= previewScroll.getBoundingClientRect().bottom;
}

// Puts a chunk into the preview before `following` (null: at the end), as shown chunk `at`.
function placeChunk(chunk, at, following) {
  const box = sanitizedBox(chunk.items);
  preview.insertBefore(box, following);
  boundCombiningMarks(box);
  const shown = { html: chunk.html, box };
  shownChunks.splice(at, 0, shown);
  renderedChunks.add(shown);
  return box;
}

function removeChunks(start, end) {
  for (const chunk of shownChunks.splice(start, end - start)) {
    chunk.box.remove();
    renderedChunks.delete(chunk);
  }
}

// -- Chunks far from sight ---------------------------------------------------------

// The shown chunks in or near the pane's visible part, found from their boxes' places in
// O(log n) looks, and the first one in sight with where it is: the anchor that keeps its place
// on screen when the chunks above it come back at another height (after the pane's width changed).
function chunksNearSight() {
  const pane = previewScroll.getBoundingClientRect();
  const top = pane.top - NEAR_SCREENS * pane.height;
  const bottom = pane.bottom + NEAR_SCREENS * pane.height;
  let low = 0;
  let high = shownChunks.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (shownChunks[middle].box.getBoundingClientRect().bottom > top) high = middle;
    else low = middle + 1;
  }
  const near = [];
  let anchor = null;
  for (let at = low; at < shownChunks.length; at += 1) {
    const rect = shownChunks[at].box.getBoundingClientRect();
    if (rect.top >= bottom) break;
    near.push(shownChunks[at]);
    if (!anchor && rect.bottom > pane.top) anchor = { box: shownChunks[at].box, top: rect.top };
  }
  return { near, anchor };
}

// A rendered chunk's place: its height and the gaps to its neighbours, which hold the margins of
// its first and last blocks as they collapse with the neighbours' ones.
function placeOf(box) {
  const rect = box.getBoundingClientRect();
  let above = box.previousElementSibling?.getBoundingClientRect().bottom;
  let below = box.nextElementSibling?.getBoundingClientRect().top;
  if (above === undefined || below === undefined) {
    const content = preview.getBoundingClientRect();
    const padding = getComputedStyle(preview);
    above ??= content.top + parseFloat(padding.paddingTop);
    below ??= content.bottom - parseFloat(padding.paddingBottom);
  }
  return { height: rect.height, marginTop: rect.top - above, marginBottom: below - rect.bottom };
}

function unrenderChunk(chunk, place) {
  const { style } = chunk.box;
  style.height = `${place.height}px`;
  style.marginTop = `${place.marginTop}px`;
  style.marginBottom = `${place.marginBottom}px`;
  chunk.box.classList.add(UNRENDERED_CLASS);
  renderedChunks.delete(chunk);
}

function renderChunk(chunk) {
  chunk.box.removeAttribute('style');
  chunk.box.classList.remove(UNRENDERED_CLASS);
  renderedChunks.add(chunk);
}

// Renders the chunks near sight and unrenders the others that are rendered: the work is that of
// the chunks near sight and of those placed since the last call. A chunk with no height stays
// rendered: its blocks' margins collapse through it, which a box of no height cannot keep.
function settleChunks() {
  if (shownChunks.length === 0 || previewScroll.getClientRects().length === 0) return;
  const { near, anchor } = chunksNearSight();
  const isNear = new Set(near);
  const far = [];
  for (const chunk of renderedChunks) {
    if (isNear.has(chunk)) continue;
    const place = placeOf(chunk.box);
    if (place.height > 0) far.push({ chunk, place });
  }
  const coming = near.filter((chunk) => !renderedChunks.has(chunk));
  for (const { chunk, place } of far) unrenderChunk(chunk, place);
  for (const chunk of coming) renderChunk(chunk);
  if (anchor && coming.length > 0) {
    const moved = anchor.box.getBoundingClientRect().top - anchor.top;
    if (Math.abs(moved) >= 1) previewScroll.scrollTop += moved;
  }
}

function settleChunksSoon() {
  if (settleFrame) return;
  settleFrame = requestAnimationFrame(() => {
    settleFrame = 0;
    settleChunks();
  });
}

previewScroll.addEventListener('scroll', settleChunksSoon, { passive: true });
new ResizeObserver(settleChunksSoon).observe(previewScroll);

async function runUpdate(drawing, html, reachFirstScreen) {
  let deadline = performance.now() + SLICE_BUDGET_MS;
  // False once a later update or leaving the editor took over.
  const nextSlice = async () => {
    settleChunksSoon();
    await nextTask();
    deadline = performance.now() + SLICE_BUDGET_MS;
    return !drawing.cancelled;
  };
  let hasFirstScreen = false;
  let placedSinceLayout = 0;
  const place = (chunk, at, following) => {
    const box = placeChunk(chunk, at, following);
    placedSinceLayout += chunk.html.length;
    if (placedSinceLayout >= LAID_OUT_AT_ONCE) {
      placedSinceLayout = 0;
      void box.offsetHeight;
    }
    if (!hasFirstScreen && reachesPaneBottom(box)) {
      hasFirstScreen = true;
      reachFirstScreen();
    }
  };
  if (shownChunks.length === 0) preview.replaceChildren();
  // Each run of new chunks goes in as soon as the shown chunk after it is met again, in place
  // of the shown chunks it replaces; past the last shown chunk, and past a long run (a change
  // of most of the text), new chunks go in at once, the replaced ones leaving at the next match.
  const matcher = chunkMatcher(shownChunks.map((chunk) => chunk.html));
  let at = 0; // where the next shown chunk to be matched sits
  let fresh = [];
  const putIn = (drop) => {
    removeChunks(at, at + drop);
    const following = shownChunks[at]?.box ?? null;
    for (const chunk of fresh) place(chunk, at++, following);
    fresh = [];
  };
  const take = (chunk) => {
    const drop = matcher.take(chunk.html);
    if (drop !== null) {
      putIn(drop);
      at += 1;
      return;
    }
    fresh.push(chunk);
    if (matcher.rest() === 0 || fresh.length >= FRESH_CHUNKS_HELD) putIn(0);
  };
  const collector = chunkCollector();
  const source = htmlPieceParser(html);
  for (let node = source.next(); node || source.parseMore(); node = source.next()) {
    for (const block of node ? codeBlockPieces(node) : []) {
      const chunk = collector.add(blockHtml(block), block);
      if (chunk) take(chunk);
      if (performance.now() >= deadline && !(await nextSlice())) return false;
    }
    if (performance.now() >= deadline && !(await nextSlice())) return false;
  }
  const last = collector.finish();
  if (last) take(last);
  putIn(matcher.rest());
  settleChunksSoon();
  return true;
}

// Shows the host's HTML in the preview. Gives `firstScreen`, settled once the preview's
// visible part is drawn, and `done`, settled when the whole update is in (true) or a later
// update or leaving the editor took over (false).
export function drawPreviewHtml(html) {
  stopPreviewDrawing();
  const drawing = { cancelled: false };
  let reachFirstScreen;
  const firstScreen = new Promise((resolve) => { reachFirstScreen = resolve; });
  drawing.done = runUpdate(drawing, html, reachFirstScreen);
  drawing.firstScreen = Promise.race([firstScreen, drawing.done]);
  currentDrawing = drawing;
  return drawing;
}

function stopPreviewDrawing() {
  if (currentDrawing) currentDrawing.cancelled = true;
  currentDrawing = null;
}

// A hidden preview keeps no boxes, so showing it again costs no layout of a whole long
// document in one go; the next entry draws it anew, a slice at a time.
export function clearPreview() {
  stopPreviewDrawing();
  shownChunks = [];
  renderedChunks.clear();
  preview.replaceChildren();
}

// In place of the document: a message such as a failed render's.
export function showPreviewText(text) {
  clearPreview();
  preview.append(document.createTextNode(text));
}

// Settles once no update of the preview is going on.
export async function whenEditorPreviewDrawn() {
  for (let drawing = currentDrawing; drawing; drawing = currentDrawing) {
    await drawing.done;
    if (currentDrawing === drawing) currentDrawing = null;
  }
}
