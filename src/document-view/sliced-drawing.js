import { hasLongMarkRun, hiddenMarkRanges } from '/rules/combining-marks.js';
import { readerWithCodePieces } from '/document-view/code-pieces.js';
import { htmlNodeReader } from '/document-view/html-pieces.js';
import { scriptGlobal } from '/shell/page-shell.js';
import { sanitizeHTML, sanitizeInPlace } from '/document-view/sanitiser.js';
import {
  BACKGROUND, IN_SIGHT, beginSlice, nextSlice, sliceDeadline,
} from '/document-view/scheduler.js';

// -- Drawing in slices -------------------------------------------------------------

// A long document goes into its view a slice at a time: its HTML is parsed a chunk at a
// time, and each slice of whole top-level nodes is sanitised, bounded, decorated and put
// in place on its own, so that the page answers between slices. The parse and the
// sanitiser pass run once over the document, as one sanitising call would run them.
const NODES_PER_SANITIZER_CALL = 32;

// Drawings still going on, by the container they fill.
const drawingsByContainer = new Map();

// Laying out a slice costs several times its sanitising, and what is laid out stays in
// memory: a document fully laid out at 10 MiB took 2 GB and a 50 MB one never finished. So
// once the first screen is drawn and this much HTML is shown, further slices wait in the
// view unrendered (their nodes whole, for find and the exports) and are shown, in order, as
// the reader comes within a few screens of them or find goes to one of them.
const SHOWN_AT_ONCE = 2 * 1024 * 1024;
const SCREENS_AHEAD = 3;
const SHOWING_BUDGET_MS = 8;
const WAITING_CLASS = 'content-slice-waiting';

// The waiting slices sit in one box at the end of the view, unrendered: each unrendered box
// among the container's children cost every frame more (a frame took 6 ms with 250 of them and
// 80 ms with 3,500), one box holding them all costs nothing. Its rule sits in a sheet of its
// own, kept out of document.styleSheets and so out of the HTML export's copied rules: the
// exported file shows every slice. Paper shows them all too.
let waitingSheetAdopted = false;
function adoptWaitingSheet() {
  if (waitingSheetAdopted) return;
  waitingSheetAdopted = true;
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(`@media screen { .${WAITING_CLASS} { display: none; } }`);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
}

// What is shown of each container's document, by container: the box of slices still waiting,
// with how much HTML each holds, and how much the shown ones hold.
const viewsByContainer = new Map();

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

// The nodes of the source, sanitised, until the deadline: top-level nodes into the slice box,
// the children of an element left open into its shell, which stays where it was first put (or,
// in a slice that waits, into a copy of it in the slice: its twin, joined to it once shown).
// Gives the nodes put in, each run of them cleaned in one sanitiser call.
function fillSlice(drawing, box, view, shown, deadline) {
  const { source, shells } = drawing;
  const targets = shown ? [...shells] : [];
  const targetAt = (depth) => {
    if (depth === 0) return box;
    if (!targets[depth - 1]) {
      const twin = shells[depth - 1].cloneNode(false);
      targetAt(depth - 1).append(twin);
      view.twins.set(twin, shells[depth - 1]);
      targets[depth - 1] = twin;
    }
    return targets[depth - 1];
  };
  const placed = [];
  let run = [];
  let runDepth = 0;
  const flush = () => {
    if (run.length === 0) return;
    // Cleaned in the parser's document, which loads nothing: in the page, an image's sources
    // would be fetched as soon as the node arrived, before the sanitiser removed them.
    const holder = run[0].ownerDocument.createElement('div');
    if (drawing.leadingWhitespace && runDepth === 0) {
      holder.append(drawing.leadingWhitespace);
      drawing.leadingWhitespace = '';
    }
    holder.append(...run);
    sanitizeInPlace(holder);
    boundCombiningMarks(holder);
    const nodes = [...holder.childNodes];
    targetAt(runDepth).append(...nodes);
    placed.push(...nodes);
    run = [];
  };
  while (performance.now() < deadline) {
    const step = source.next();
    if (!step) {
      flush();
      if (!source.parseMore()) break;
      continue;
    }
    if (step.depth !== runDepth || run.length >= NODES_PER_SANITIZER_CALL) flush();
    runDepth = step.depth;
    // A node at some depth closes the shells deeper than it.
    shells.length = Math.min(shells.length, step.depth);
    targets.length = Math.min(targets.length, step.depth);
    run.push(step.node ?? step.shell);
    if (step.shell) {
      flush();
      shells.push(step.shell);
      targets.push(step.shell);
    }
  }
  flush();
  return placed;
}

// Moves the content of a waiting slice's twins into the shells they copy, which are shown.
function joinTwin(view, twin) {
  const shell = view.twins.get(twin);
  view.twins.delete(twin);
  if (view.twins.has(twin.firstChild)) joinTwin(view, twin.firstChild);
  shell.append(...twin.childNodes);
  twin.remove();
}

function scrollerOf(container) {
  return container.closest('.viewer') ?? document.documentElement;
}

function isRendered(container) {
  return container.getClientRects().length > 0;
}

function newView(container) {
  const view = {
    container,
    waitingBox: null,
    waitingLengths: new Map(),
    // Copies of open elements that hold their parts in waiting slices, each with its original.
    twins: new Map(),
    shownLength: 0,
    target: null,
    showing: false,
    lastShown: null,
    observer: null,
    // Other panes' scrolling (the editor's) is no concern of this view.
    onScroll: (event) => {
      if (event?.type === 'scroll' && !event.target.contains?.(container)) return;
      showWanted(view);
    },
  };
  // Scrolling and a change of what is in sight (zoom, the editor left, a resize) both bring
  // the reader nearer the waiting slices.
  view.observer = new IntersectionObserver(() => showWanted(view), { root: scrollerOf(container), rootMargin: `0px 0px ${SCREENS_AHEAD * 100}% 0px` });
  document.addEventListener('scroll', view.onScroll, { capture: true, passive: true });
  window.addEventListener('resize', view.onScroll);
  return view;
}

function dropView(container) {
  const view = viewsByContainer.get(container);
  if (!view) return;
  viewsByContainer.delete(container);
  view.observer.disconnect();
  document.removeEventListener('scroll', view.onScroll, { capture: true });
  window.removeEventListener('resize', view.onScroll);
}

function hasWaiting(view) {
  return Boolean(view.waitingBox?.firstChild);
}

function wantsMore(view) {
  if (!hasWaiting(view) || !isRendered(view.container)) return false;
  if (view.target) return true;
  const scroller = scrollerOf(view.container).getBoundingClientRect();
  const bottom = view.lastShown?.getBoundingClientRect().bottom ?? scroller.top;
  return bottom < scroller.bottom + SCREENS_AHEAD * scroller.height;
}

function watchLastShown(view, box) {
  if (view.lastShown) view.observer.unobserve(view.lastShown);
  view.lastShown = box;
  view.observer.observe(box);
}

// Shows the first waiting slice: it goes just before the waiting box, so the order of all nodes
// stays, and what its twins hold goes into the shells they copy.
function showNextSlice(view) {
  const box = view.waitingBox.firstChild;
  if (view.twins.has(box.firstChild)) joinTwin(view, box.firstChild);
  view.waitingBox.before(box);
  view.shownLength += view.waitingLengths.get(box);
  view.waitingLengths.delete(box);
  watchLastShown(view, box);
  if (box === view.target) {
    view.target = null;
    view.whenTargetShown?.();
  }
  return box;
}

// Shows waiting slices, one frame's budget at a time, while the reader is near them or a
// find waits for one.
function showWanted(view) {
  if (view.showing || !wantsMore(view)) return;
  view.showing = true;
  requestAnimationFrame(function showSome() {
    if (viewsByContainer.get(view.container) !== view) return;
    const deadline = performance.now() + SHOWING_BUDGET_MS;
    do {
      // Laid out here, so that the budget counts its layout.
      void showNextSlice(view).offsetHeight;
    } while (wantsMore(view) && performance.now() < deadline);
    if (wantsMore(view)) {
      requestAnimationFrame(showSome);
      return;
    }
    view.showing = false;
  });
}

// Gives the container's drawn document the one-piece sanitiser's tree, for what copies it
// (the HTML export, paper): while a part of an element left open waits in a twin, that means
// showing all that waits, at the cost of laying it out.
export function joinWaitingParts(container) {
  const view = viewsByContainer.get(container);
  if (!view || view.twins.size === 0) return;
  while (hasWaiting(view)) showNextSlice(view);
}

// Whether the next slice waits unrendered: always after a waiting one, so that the shown
// slices stay the document's beginning.
function nextSliceWaits(view, hasFirstScreen) {
  return hasWaiting(view) || (hasFirstScreen && view.shownLength >= SHOWN_AT_ONCE);
}

// Puts a new slice box at the end of the container's view, shown or waiting. No look at the
// layout here: that would lay out the view once a slice, at a cost that grows with the
// waiting slices; the observer and the scroll events call when the reader comes near.
function placeSlice(view, box, length, waits) {
  if (!waits) {
    view.shownLength += length;
    watchLastShown(view, box);
    view.container.append(box);
    return;
  }
  if (!view.waitingBox) {
    adoptWaitingSheet();
    view.waitingBox = document.createElement('div');
    view.waitingBox.className = WAITING_CLASS;
    view.container.append(view.waitingBox);
  }
  view.waitingLengths.set(box, length);
  view.waitingBox.append(box);
}

// Settles once the slice holding `node` is shown; null when it is shown already.
export function whenShown(node) {
  for (const [container, view] of viewsByContainer) {
    if (!container.contains(node)) continue;
    if (!view.waitingBox?.contains(node)) return null;
    let box = node;
    while (box.parentNode !== view.waitingBox) box = box.parentNode;
    // The latest wish wins: an older one settles when this one does.
    view.target = box;
    const shown = new Promise((resolve) => {
      const before = view.whenTargetShown;
      view.whenTargetShown = () => {
        view.whenTargetShown = null;
        before?.();
        resolve();
      };
    });
    showWanted(view);
    return shown;
  }
  return null;
}

function fillsScreen(container) {
  if (container.getClientRects().length === 0) return true;
  return container.getBoundingClientRect().bottom >= window.innerHeight;
}

async function runDrawing(drawing, container, html, decoration, reachFirstScreen) {
  drawing.source = readerWithCodePieces(htmlNodeReader(html));
  drawing.shells = [];
  drawing.leadingWhitespace = /^[\r\n\t ]+/.exec(html)?.[0] ?? '';
  let hasFirstScreen = false;
  let view = null;
  let parsedBefore = 0;
  beginSlice();
  while (!drawing.cancelled) {
    // Colouring in the page (the first screen's blocks) comes before more parsing.
    decoration?.workUntil(sliceDeadline());
    let placed = [];
    if (drawing.source.hasMore()) {
      // Each slice in a box of its own: a new slice then costs layout for itself only,
      // where appending to one box with all the document's nodes costs layout for all.
      const box = document.createElement('div');
      box.className = 'content-slice';
      const waits = view !== null && nextSliceWaits(view, hasFirstScreen);
      placed = fillSlice(drawing, box, view, !waits, sliceDeadline());
      if (placed.length > 0) {
        const length = drawing.source.parsedLength() - parsedBefore;
        parsedBefore += length;
        if (!view) {
          container.replaceChildren();
          view = newView(container);
          viewsByContainer.set(container, view);
        }
        placeSlice(view, box, length, waits);
        decoration?.addSlice(placed, !hasFirstScreen);
        await decoration?.drawDiagrams(() => !drawing.cancelled);
        if (drawing.cancelled) break;
      }
    }
    const decorating = decoration?.workUntil(sliceDeadline()) ?? false;
    if (!drawing.source.hasMore() && !decorating) break;
    // A document that ends within its first slices is complete on screen in the same
    // task as the loader's own changes (title, controls), so nothing sees it half shown.
    if (placed.length > 0 && !hasFirstScreen && (!drawing.source.hasMore() || fillsScreen(container))) {
      hasFirstScreen = true;
      reachFirstScreen();
    }
    await (drawing.source.hasMore() ? nextSlice(hasFirstScreen ? BACKGROUND : IN_SIGHT) : decoration.nextWork());
  }
  if (drawing.cancelled) return false;
  if (!view) container.replaceChildren();
  if (view) showWanted(view);
  return true;
}

// Puts sanitised host HTML into a container, replacing what it held, a slice at a time.
// A `decoration` gets each slice's top-level nodes once they are in place, and whether the
// first screen is still to come (`addSlice(nodes, beforeFirstScreen)`), then waits for its
// diagrams (`drawDiagrams(isCurrent)`), and has time after each slice for the rest of its
// work (`workUntil(deadline)`, true while work is left; once the whole document is in,
// `nextWork()` settles when there is some to do again). Gives
// `firstScreen`, settled once the container's visible part is drawn and decorated, and
// `done`, settled when the whole document is in (true) or a later drawing into the
// container took over (false).
export function drawSanitizedHtml(container, html, decoration = null) {
  cancelDrawing(container);
  dropView(container);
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
  dropView(container);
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
