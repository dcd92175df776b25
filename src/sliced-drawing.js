import { hasLongMarkRun, hiddenMarkRanges } from '/combining-marks.js';
import { scriptGlobal } from '/page-shell.js';
import { sanitizeHTML, SANITIZER_CONFIG } from '/sanitiser.js';

// -- Drawing in slices -------------------------------------------------------------

// A long document goes into its view a slice at a time: its HTML is parsed a chunk at a
// time, and each slice of whole top-level nodes is sanitised, bounded, decorated and put
// in place on its own, so that the page answers between slices. The parse and the
// sanitiser pass run once over the document, as one sanitising call would run them.
const HTML_CHUNK_LENGTH = 64 * 1024;
const SLICE_BUDGET_MS = 6;
const NODES_PER_SANITIZER_CALL = 32;

// Drawings still going on, by the container they fill.
const drawingsByContainer = new Map();

// The same configuration as sanitizeHTML, on nodes that it cleans where they are.
let slicePurifier = null;

function sanitizeInPlace(box) {
  if (!slicePurifier) {
    slicePurifier = scriptGlobal('DOMPurify')(window);
    slicePurifier.setConfig({ ...SANITIZER_CONFIG, IN_PLACE: true });
  }
  slicePurifier.sanitize(box);
}

export function nextTask() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// The top-level nodes of the HTML in document order, parsed as the one-piece sanitiser
// parses them (a whole document's body). While input remains, the body's last node may
// still grow, so only the nodes before it are handed out.
function htmlNodeSource(html) {
  const parser = document.implementation.createHTMLDocument('');
  parser.open();
  // A frameset start tag can still replace the whole body: such HTML is parsed at once.
  let offset = /<frameset/i.test(html) ? html.length : 0;
  if (offset > 0) parser.write(html);
  let leadingWhitespace = /^[\r\n\t ]+/.exec(html)?.[0] ?? '';
  function parseMore() {
    if (offset >= html.length) return false;
    parser.write(html.slice(offset, offset + HTML_CHUNK_LENGTH));
    offset += HTML_CHUNK_LENGTH;
    if (offset >= html.length) parser.close();
    return true;
  }
  return {
    hasMore() {
      return offset < html.length || Boolean(parser.body?.firstChild);
    },
    // Moves up to `count` finished nodes into `box`; gives how many it moved.
    moveNodes(box, count) {
      let moved = 0;
      if (leadingWhitespace) {
        box.append(leadingWhitespace);
        leadingWhitespace = '';
      }
      while (moved < count) {
        const body = parser.body;
        const finished = body ? body.childNodes.length - (offset < html.length ? 1 : 0) : 0;
        if (finished <= 0) {
          if (parseMore()) continue;
          break;
        }
        const take = Math.min(finished, count - moved);
        for (let index = 0; index < take; index += 1) box.appendChild(body.firstChild);
        moved += take;
      }
      return moved;
    },
  };
}

// Text of one node past which the view hides the excess of each run of combining marks.
function hideExcessMarks(textNode) {
  const text = textNode.nodeValue;
  const pieces = [];
  let position = 0;
  for (const [start, end] of hiddenMarkRanges(text)) {
    const hidden = document.createElement('span');
    hidden.hidden = true;
    hidden.textContent = text.slice(start, end);
    pieces.push(text.slice(position, start), hidden);
    position = end;
  }
  pieces.push(text.slice(position));
  textNode.replaceWith(...pieces);
}

export function boundCombiningMarks(root) {
  if (!hasLongMarkRun(root.textContent)) return;
  // The parser splits a long text into nodes of 65,536 characters: one run may go on
  // from node to node.
  root.normalize();
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const long = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (hasLongMarkRun(node.nodeValue)) long.push(node);
  }
  for (const node of long) hideExcessMarks(node);
}

// Sanitised nodes until the deadline, as a fragment of the page's document; null when
// the source has no nodes left.
function nextSanitizedSlice(source, deadline) {
  const fragment = document.createDocumentFragment();
  let total = 0;
  do {
    const box = document.createElement('div');
    const moved = source.moveNodes(box, NODES_PER_SANITIZER_CALL);
    if (moved === 0) break;
    total += moved;
    sanitizeInPlace(box);
    fragment.append(...box.childNodes);
  } while (performance.now() < deadline);
  return total === 0 ? null : fragment;
}

function fillsScreen(container) {
  if (container.getClientRects().length === 0) return true;
  return container.getBoundingClientRect().bottom >= window.innerHeight;
}

async function runDrawing(drawing, container, html, decoration, reachFirstScreen) {
  const source = htmlNodeSource(html);
  let isFirstSlice = true;
  let hasFirstScreen = false;
  while (!drawing.cancelled) {
    const slice = nextSanitizedSlice(source, performance.now() + SLICE_BUDGET_MS);
    if (slice) {
      boundCombiningMarks(slice);
      const nodes = [...slice.childNodes];
      // Each slice in a box of its own: a new slice then costs layout for itself only,
      // where appending to one box with all the document's nodes costs layout for all.
      const box = document.createElement('div');
      box.className = 'content-slice';
      box.append(slice);
      if (isFirstSlice) container.replaceChildren(box);
      else container.append(box);
      isFirstSlice = false;
      decoration?.addSlice(nodes);
      await decoration?.drawDiagrams(() => !drawing.cancelled);
      if (drawing.cancelled) break;
    }
    const decorating = decoration?.workUntil(performance.now() + SLICE_BUDGET_MS) ?? false;
    if (!slice && !decorating) break;
    // A document that ends within its first slices is complete on screen in the same
    // task as the loader's own changes (title, controls), so nothing sees it half shown.
    if (slice && !hasFirstScreen && (!source.hasMore() || fillsScreen(container))) {
      hasFirstScreen = true;
      reachFirstScreen();
    }
    await nextTask();
  }
  if (drawing.cancelled) return false;
  if (isFirstSlice) container.replaceChildren();
  return true;
}

// Puts sanitised host HTML into a container, replacing what it held, a slice at a time.
// A `decoration` gets each slice's top-level nodes once they are in place (`addSlice`),
// then waits for its diagrams (`drawDiagrams(isCurrent)`), and has time after each slice
// for the rest of its work (`workUntil(deadline)`, true while work is left). Gives
// `firstScreen`, settled once the container's visible part is drawn and decorated, and
// `done`, settled when the whole document is in (true) or a later drawing into the
// container took over (false).
export function drawSanitizedHtml(container, html, decoration = null) {
  cancelDrawing(container);
  const drawing = { cancelled: false };
  if (!scriptGlobal('DOMPurify')) {
    container.innerHTML = sanitizeHTML(html);
    drawing.firstScreen = drawing.done = Promise.resolve(true);
    return drawing;
  }
  let reachFirstScreen;
  const firstScreen = new Promise((resolve) => { reachFirstScreen = resolve; });
  drawing.done = runDrawing(drawing, container, html, decoration, reachFirstScreen).finally(() => {
    if (drawingsByContainer.get(container) === drawing) drawingsByContainer.delete(container);
  });
  drawing.firstScreen = Promise.race([firstScreen, drawing.done]);
  drawingsByContainer.set(container, drawing);
  return drawing;
}

export function cancelDrawing(container) {
  const drawing = drawingsByContainer.get(container);
  if (!drawing) return;
  drawing.cancelled = true;
  drawingsByContainer.delete(container);
}

// Settles once the container holds its whole document (at once when nothing is drawing).
export async function whenDrawn(container) {
  for (let drawing = drawingsByContainer.get(container); drawing; drawing = drawingsByContainer.get(container)) {
    await drawing.done;
  }
}
