import { textElement } from '/shell/page-shell.js';
import { boxInPage } from '/document-view/document-view.js';
import { FIND, nextSlice, sliceDeadline } from '/document-view/scheduler.js';

// ===================================================================================
// Find's marks in the document
// ===================================================================================

// Marking replaces a text node by its pieces: the text around the matches and one span per
// match. Putting back puts the original node in their place again, so the document's text
// nodes are what they were. A record holds the original and its pieces.

// A record not yet put back is found from its original and from each of its pieces (a
// mark's text through the mark): a later search marks the original again, and a walk over
// the document reads a marked node's text from the original. It is kept on the nodes themselves, not in a map:
// a map grown to the 2.5 million text nodes of a document with a million marks stopped the
// page for up to 170 ms each time it grew.
const RECORD = Symbol('search mark record');

// Replaces the original text node by its pieces, putting back first the pieces an earlier
// search cut it into; the spans are numbered on from `firstNumber` and given to `onMark` in
// order.
export function markTextNode(node, ranges, firstNumber, onMark) {
  const marked = node[RECORD];
  if (marked) putBack(marked);
  const text = node.nodeValue;
  const pieces = [];
  let position = 0;
  let number = firstNumber;
  for (const [start, end] of ranges) {
    if (start > position) pieces.push(document.createTextNode(text.slice(position, start)));
    const mark = textElement('span', 'search-highlight', text.slice(start, end));
    mark.setAttribute('data-search-result', String(number));
    number += 1;
    onMark(mark);
    pieces.push(mark);
    position = end;
  }
  if (position < text.length) pieces.push(document.createTextNode(text.slice(position)));
  node.replaceWith(...pieces);
  const record = { node, pieces, restored: false, markedAgainAs: null };
  node[RECORD] = record;
  for (const piece of pieces) piece[RECORD] = record;
  if (marked) marked.markedAgainAs = record;
  return record;
}

// The record a text node is a piece or the original of, if it is one still in place.
export function markedRecordOf(textNode) {
  return textNode[RECORD] ?? textNode.parentNode?.[RECORD] ?? null;
}

// Puts the original text node back in place of its pieces, in the page or where a block not
// drawn keeps its nodes.
export function putBack(record) {
  if (record.restored) return;
  record.restored = true;
  const { node, pieces } = record;
  if (pieces[0].parentNode) {
    pieces[0].before(node);
    for (const piece of pieces) piece.remove();
  }
  // Cleared rather than deleted: deleting a property gives each node a shape of its own.
  node[RECORD] = null;
  for (const piece of pieces) piece[RECORD] = null;
}

// The element a record's text sits in, wherever it is in its life.
function placeOf(record) {
  let current = record;
  while (current.restored && current.markedAgainAs) current = current.markedAgainAs;
  return (current.restored ? current.node : current.pieces[0]).parentElement;
}

// A place in a block the view keeps out of the page stands where the block's box is; one not in
// the page at all (a replaced document) counts as below the view.
function rectOf(record) {
  const place = placeOf(record);
  if (!place) return { top: -Infinity, bottom: -Infinity };
  const shown = boxInPage(place);
  if (!shown || shown.getClientRects().length === 0) return { top: Infinity, bottom: Infinity };
  return shown.getBoundingClientRect();
}

// The first index from `from` on at which `passes` holds, for a test that fails and then holds
// along the records.
function firstPassing(records, from, passes) {
  let low = from;
  let high = records.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (passes(records[middle])) high = middle;
    else low = middle + 1;
  }
  return low;
}

// Puts back, at once, the records of `runs` (each the records of one search, in document
// order) that lie in the view or within half its height of it, and gives the runs of what
// is left. It reads positions from layout, which is up to date but for at most one slice of
// changes, so the few reads of a binary search cost little.
export function putBackInSight(runs, box) {
  if (box.getClientRects().length === 0) return runs;
  const margin = window.innerHeight / 2;
  const left = [];
  for (const run of runs) {
    if (run.length === 0) continue;
    // The records of a replaced document are only forgotten, later.
    const place = placeOf(run[0]);
    if (!place || !box.contains(boxInPage(place))) {
      left.push(run);
      continue;
    }
    const first = firstPassing(run, 0, (record) => rectOf(record).bottom >= -margin);
    const end = firstPassing(run, first, (record) => rectOf(record).top > window.innerHeight + margin);
    for (let index = first; index < end; index += 1) putBack(run[index]);
    left.push(run.slice(0, first), run.slice(end));
  }
  return left.filter((run) => run.length > 0);
}

// -- Slices that change the document ------------------------------------------------

// What a slice changes is laid out before the next frame, at several times the script's own
// cost (more for marks than for text put back). A slice is therefore followed by a frame, and
// the next one's length is set from how long the wait for that frame took, so that script,
// layout and paint together stay short enough for a key press to be shown at once.
const FRAME_BUDGET_MS = 25;
const MIN_CHANGE_SLICE_MS = 2;
const MAX_CHANGE_SLICE_MS = 10;
// With no frames (a hidden window) the work goes on at this pace.
const FRAME_WAIT_MS = 100;
let changeSliceMs = 4;

function afterNextFrame() {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() => setTimeout(() => {
      clearTimeout(fallback);
      resolve();
    }, 0));
  });
}

// Gives a function that waits for the next slice of changes and gives the time it is to end
// by, or 0 once `isCurrent()` no longer holds. Each slice follows a frame, the first one too:
// the frame that shows what started the work, and takes its turn among the page's other work,
// within the shared slice.
export function changeSlices(isCurrent) {
  let isFirst = true;
  return async () => {
    const asked = performance.now();
    await afterNextFrame();
    const waited = performance.now() - asked;
    if (!isFirst) {
      const factor = Math.min(2, Math.max(0.5, FRAME_BUDGET_MS / waited));
      changeSliceMs = Math.min(MAX_CHANGE_SLICE_MS, Math.max(MIN_CHANGE_SLICE_MS, changeSliceMs * factor));
    }
    isFirst = false;
    if (!(await nextSlice(FIND, isCurrent))) return 0;
    return Math.min(sliceDeadline(), performance.now() + changeSliceMs);
  };
}
