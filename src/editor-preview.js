import { changedRange, chunkCollector } from '/preview-blocks.js';
import { escapeHtml, sanitizeInPlace } from '/sanitiser.js';
import { boundCombiningMarks, nextTask } from '/sliced-drawing.js';

// -- Drawing the live preview ------------------------------------------------------

// The preview holds the host's HTML as chunks of top-level blocks, each chunk sanitised in
// a box of its own. An update replaces only the chunks that differ from those shown, so a
// keystroke re-lays out the block it changed rather than the whole document; a long update
// (the first one of a large document) goes in slices with the page answering between them.
const SLICE_BUDGET_MS = 6;
const HTML_PIECE_LENGTH = 64 * 1024;

const preview = document.getElementById('editor-preview');
const previewScroll = preview.closest('.editor-preview-scroll');

// What the preview shows, in order: each chunk's host HTML and its box.
let shownChunks = [];
let currentDrawing = null;

// The host's HTML is only parsed here, a piece at a time, in a document that runs and loads
// nothing; what reaches the page is each changed chunk's nodes after the sanitiser has
// cleaned them. While input remains the body's last two nodes are held back: the last may
// still grow, and the one before an open table still takes the content the parser moves
// out of the table.
function htmlBlockSource(html) {
  const parser = document.implementation.createHTMLDocument('');
  parser.open();
  let offset = 0;
  // A frameset start tag can still replace the whole body: such HTML is parsed at once.
  if (/<frameset/i.test(html)) {
    parser.write(html);
    offset = html.length;
    parser.close();
  }
  return {
    // The next complete top-level node, or null when `parseMore` has to come first.
    next() {
      const body = parser.body;
      const heldBack = offset < html.length ? 2 : 0;
      return body && body.childNodes.length > heldBack ? body.removeChild(body.firstChild) : null;
    },
    // Parses the next piece; false once all of it has been parsed.
    parseMore() {
      if (offset >= html.length) return false;
      parser.write(html.slice(offset, offset + HTML_PIECE_LENGTH));
      offset += HTML_PIECE_LENGTH;
      if (offset >= html.length) parser.close();
      return true;
    },
  };
}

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
  shownChunks.splice(at, 0, { html: chunk.html, box });
  return box;
}

function removeChunks(start, end) {
  for (const chunk of shownChunks.splice(start, end - start)) chunk.box.remove();
}

async function runUpdate(drawing, html, reachFirstScreen) {
  let deadline = performance.now() + SLICE_BUDGET_MS;
  // False once a later update or leaving the editor took over.
  const nextSlice = async () => {
    await nextTask();
    deadline = performance.now() + SLICE_BUDGET_MS;
    return !drawing.cancelled;
  };
  let hasFirstScreen = false;
  const place = (chunk, at, following) => {
    const box = placeChunk(chunk, at, following);
    if (!hasFirstScreen && reachesPaneBottom(box)) {
      hasFirstScreen = true;
      reachFirstScreen();
    }
  };
  // Into an empty preview each chunk goes as soon as it is complete.
  const streaming = shownChunks.length === 0;
  if (streaming) preview.replaceChildren();
  const collector = chunkCollector();
  const chunks = [];
  const source = htmlBlockSource(html);
  for (let node = source.next(); node || source.parseMore(); node = source.next()) {
    const chunk = node ? collector.add(blockHtml(node), node) : null;
    if (chunk && streaming) place(chunk, shownChunks.length, null);
    else if (chunk) chunks.push(chunk);
    if (performance.now() >= deadline && !(await nextSlice())) return false;
  }
  const last = collector.finish();
  if (last && streaming) place(last, shownChunks.length, null);
  if (streaming) return true;
  if (last) chunks.push(last);

  const { start, beforeEnd, afterEnd } = changedRange(shownChunks.map((chunk) => chunk.html), chunks.map((chunk) => chunk.html));
  const following = shownChunks[beforeEnd]?.box ?? null;
  removeChunks(start, beforeEnd);
  for (let index = start; index < afterEnd; index += 1) {
    place(chunks[index], index, following);
    if (performance.now() >= deadline && !(await nextSlice())) return false;
  }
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
