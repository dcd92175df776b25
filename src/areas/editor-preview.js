import { codeBlockPieces } from '/document-view/code-pieces.js';
import { htmlPieceParser } from '/document-view/html-pieces.js';
import { cutPointScanner } from '/rules/html-cut-points.js';
import {
  chunkCollector, chunkMatcher, commonPrefixLength, commonSuffixLength, endsSegment,
} from '/rules/preview-blocks.js';
import { escapeHtml, sanitizeInPlace } from '/document-view/sanitiser.js';
import { boundCombiningMarks } from '/document-view/sliced-drawing.js';
import {
  beginSlice, IN_SIGHT, nextSlice, sliceIsOver,
} from '/document-view/scheduler.js';

// -- Drawing the live preview ------------------------------------------------------

// The preview holds the host's HTML as chunks of top-level blocks, each chunk sanitised in
// a box of its own. An update replaces only the chunks that differ from those shown, so a
// keystroke re-lays out the block it changed rather than the whole document; a long update
// (the first one of a large document) goes in slices with the page answering between them.
const FRESH_CHUNKS_HELD = 8;
// Laying out what a slice put in is paid at the next frame, outside the slice's budget: laid
// out as this much HTML comes in, its cost counts in the budget.
const LAID_OUT_AT_ONCE = 64 * 1024;

// Far from the pane's visible part, a chunk that has been laid out keeps only its place: its box
// holds the height and the gaps to its neighbours that it had, and its sanitised content is kept
// as markup, not as nodes (updates compare the host's HTML, which each chunk keeps anyway). A
// 50 MB document's preview took 4 GB laid out whole, and still 1 GB as nodes that were not laid
// out; with the boxes keeping their places the scroll height, and with it the scroll lock, stays
// as it was. A chunk comes back, parsed from its markup, as the pane scrolls near it.
const NEAR_SCREENS = 2;

const preview = document.getElementById('editor-preview');
const previewScroll = preview.closest('.editor-preview-scroll');

// What the preview shows, in order: each chunk's host HTML, its box and, once it has been far
// from sight, its content's markup.
let shownChunks = [];
// The shown chunks whose content is rendered: those near sight, and those placed since the
// last look at where they lie.
const renderedChunks = new Set();
let currentDrawing = null;
// The HTML the shown chunks were drawn from, and its segments in order, each with its length
// and how many of the shown chunks it gave; whole once they cover all of it (an update that a
// later one took over leaves only its first segments, the chunks past them left to match).
const NO_SOURCE = { html: '', segments: [], isWhole: false };
let shownSource = NO_SOURCE;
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
  const shown = { html: chunk.html, box, markup: null };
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

// The markup is what the sanitiser leaves, written out: the form in which a sanitiser's result
// is meant to be parsed again.
function unrenderChunk(chunk, place) {
  const { box } = chunk;
  chunk.markup ??= box.innerHTML;
  box.replaceChildren();
  box.style.height = `${place.height}px`;
  box.style.marginTop = `${place.marginTop}px`;
  box.style.marginBottom = `${place.marginBottom}px`;
  renderedChunks.delete(chunk);
}

function renderChunk(chunk) {
  const { box } = chunk;
  box.innerHTML = chunk.markup;
  box.removeAttribute('style');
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

// What the parse of the new HTML can take over from the shown one: the segments that end
// before the first change, whose chunks stay (`kept`, `keptChunks`, the new parse starting at
// `start`), and the segments that begin past the last change, by where they begin in the new
// HTML (`resumable`: the segment's index and its first chunk's), from which the shown chunks
// stay once the new parse reaches that place with nothing open.
function reusableSegments(html) {
  const old = shownSource;
  const canCut = !/<frameset/i.test(html);
  const prefix = canCut ? commonPrefixLength(old.html, html) : 0;
  const kept = [];
  let start = 0;
  let keptChunks = 0;
  // A segment ending right at the first change is parsed again: what follows its end is new.
  for (const segment of old.segments) {
    if (start + segment.length >= prefix) break;
    kept.push(segment);
    start += segment.length;
    keptChunks += segment.chunks;
  }
  const resumable = new Map();
  if (canCut && old.isWhole) {
    const suffixStart = old.html.length - commonSuffixLength(old.html, html, prefix);
    const shift = html.length - old.html.length;
    let end = old.html.length;
    let chunkEnd = shownChunks.length;
    for (let index = old.segments.length - 1; index >= kept.length; index -= 1) {
      const begin = end - old.segments[index].length;
      chunkEnd -= old.segments[index].chunks;
      if (begin < suffixStart) break;
      resumable.set(begin + shift, { index, chunk: chunkEnd });
      end = begin;
    }
  }
  return { canCut, start, kept, keptChunks, resumable, oldSegments: old.segments };
}

async function runUpdate(drawing, html, reachFirstScreen) {
  const reuse = reusableSegments(html);
  // Until this update ends, what is shown matches its HTML as far as its segments go: a parsed
  // segment joins them once its chunks are all in.
  const segments = [...reuse.kept];
  let parsed = [];
  shownSource = { html, segments, isWhole: false };
  beginSlice();
  // False once a later update or leaving the editor took over.
  const nextUpdateSlice = () => {
    settleChunksSoon();
    return nextSlice(IN_SIGHT, () => !drawing.cancelled);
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
  const matcher = chunkMatcher(shownChunks.slice(reuse.keptChunks).map((chunk) => chunk.html));
  let at = reuse.keptChunks; // where the next shown chunk to be matched sits
  let fresh = [];
  let segmentChunks = 0;
  const putIn = (drop) => {
    removeChunks(at, at + drop);
    const following = shownChunks[at]?.box ?? null;
    for (const chunk of fresh) place(chunk, at++, following);
    fresh = [];
    segments.push(...parsed);
    parsed = [];
  };
  const take = (chunk) => {
    segmentChunks += 1;
    const drop = matcher.take(chunk.html);
    if (drop !== null) {
      putIn(drop);
      at += 1;
      return;
    }
    fresh.push(chunk);
    if (matcher.rest() === 0 || fresh.length >= FRESH_CHUNKS_HELD) putIn(0);
  };
  // Where the segment beginning at `start` ends: a place to cut that the rule picks or that
  // begins a resumable segment, else the end.
  const scanner = reuse.canCut ? cutPointScanner(html, reuse.start) : null;
  const segmentEnd = async (start) => {
    for (;;) {
      const cut = scanner ? scanner.next() : -1;
      if (cut === null) {
        if (sliceIsOver() && !(await nextUpdateSlice())) return null;
        continue;
      }
      if (cut < 0) return html.length;
      if (reuse.resumable.has(cut) || endsSegment(html, start, cut)) return cut;
    }
  };
  for (let start = reuse.start, end; start < html.length; start = end) {
    end = await segmentEnd(start);
    if (end === null) return false;
    const collector = chunkCollector();
    segmentChunks = 0;
    const source = htmlPieceParser(html.slice(start, end), { inBody: start > 0 });
    for (let node = source.next(); node || source.parseMore(); node = source.next()) {
      for (const block of node ? codeBlockPieces(node) : []) {
        const chunk = collector.add(blockHtml(block), block);
        if (chunk) take(chunk);
        if (sliceIsOver() && !(await nextUpdateSlice())) return false;
      }
      if (sliceIsOver() && !(await nextUpdateSlice())) return false;
    }
    const last = collector.finish();
    if (last) take(last);
    parsed.push({ length: end - start, chunks: segmentChunks });
    if (fresh.length === 0) putIn(0);
    // The rest as shown, once nothing before it is still to be matched.
    const resumed = reuse.resumable.get(end);
    const skipped = resumed && resumed.chunk - reuse.keptChunks - matcher.passed();
    if (skipped >= 0) {
      putIn(skipped);
      segments.push(...reuse.oldSegments.slice(resumed.index));
      return finishUpdate();
    }
  }
  putIn(matcher.rest());
  return finishUpdate();
}

function finishUpdate() {
  shownSource.isWhole = true;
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
  shownSource = NO_SOURCE;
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
