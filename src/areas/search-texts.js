import { markedRecordOf, standingText } from '/areas/search-marks.js';
import {
  beginSlice, FIND, nextSlice, sliceIsOver,
} from '/document-view/scheduler.js';

// ===================================================================================
// The searchable texts of the content box
// ===================================================================================

// Every search counts the term over the document's texts. Walking the DOM for them took
// most of a search's time at several hundred thousand text nodes, and its garbage brought
// collector pauses of 100 ms and more into single steps of the walk; an array of the texts,
// read from one search to the next, costs neither. The list holds each text node as it was
// before find marked it, in document order, with its text.
//
// Any change to the box that find does not make itself drops the list, as do moves that
// are not only moves. Moving whole nodes keeps it: the drawing shows a waiting slice by
// moving it, in order, in front of those still waiting. Find's own changes (marking and
// putting back) are made through `ownChanges`, unwatched.

// Slices of work that changes nothing in the document, so they only leave room for input.
// The first slice runs in the key's own task, before the frame that shows the key: a small
// document is searched there at once.
export function walkSlices() {
  beginSlice();
  return {
    isDue: sliceIsOver,
    next: () => nextSlice(FIND),
  };
}

let listedBox = null;
let list = null;
// The walk building the list, while there is one; a newer walk or a change drops it.
let building = null;
let watcher = null;

// Lets the list go, also while find is not in use.
export function forgetSearchableTexts() {
  list = null;
  building = null;
  listedBox = null;
  watcher?.disconnect();
}

function changesTexts(records) {
  const removed = new Set();
  for (const record of records) {
    if (record.type !== 'childList') return true;
    for (const node of record.removedNodes) removed.add(node);
  }
  for (const record of records) {
    for (const node of record.addedNodes) if (!removed.delete(node)) return true;
  }
  return removed.size > 0;
}

function takeChanges() {
  if (listedBox && changesTexts(watcher.takeRecords())) forgetSearchableTexts();
}

function watch(box) {
  watcher ??= new MutationObserver((records) => { if (changesTexts(records)) forgetSearchableTexts(); });
  watcher.observe(box, { childList: true, subtree: true, characterData: true });
}

// Runs `change`, a change find makes to the box, without it counting as a change of texts.
export function ownChanges(change) {
  if (!listedBox) return change();
  takeChanges();
  if (!listedBox) return change();
  watcher.disconnect();
  try {
    return change();
  } finally {
    watch(listedBox);
  }
}

// Diagrams and the marks of an earlier search hold no document text to find.
function isSearchableText(node) {
  const parent = node.parentElement;
  if (!parent || node.nodeValue.trim() === '') return false;
  if (parent.matches('script, style, .search-highlight, .search-highlight-current')) return false;
  return !parent.closest('.mermaid-diagram-container, svg');
}

// Walks the box in slices. A marked node counts once, through its original, however many
// pieces it was cut into; between slices find may mark or put back the node the walk stopped
// at, so the walk goes on from whatever now stands in its place.
async function buildList(box, walk) {
  const nodes = [];
  const texts = [];
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
  let lastRecord = null;
  let lastOriginal = null;
  const slices = walkSlices();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const record = markedRecordOf(node);
    if (record) {
      lastOriginal = record.node;
      if (record !== lastRecord) {
        lastRecord = record;
        nodes.push(record.node);
        texts.push(record.node.nodeValue);
      }
    } else {
      lastOriginal = node;
      if (isSearchableText(node)) {
        nodes.push(node);
        texts.push(node.nodeValue);
      }
    }
    if (slices.isDue()) {
      await slices.next();
      takeChanges();
      if (building !== walk) return;
      walker.currentNode = standingText(lastOriginal);
    }
  }
  if (building !== walk) return;
  building = null;
  list = { nodes, texts };
}

// The box's searchable texts, `{ nodes, texts }`, built in slices when the box changed since
// the last call; null once `isCurrent()` no longer holds.
export async function searchableTexts(box, isCurrent) {
  takeChanges();
  if (listedBox !== box) {
    forgetSearchableTexts();
    listedBox = box;
    watch(box);
  }
  while (!list) {
    if (!building) {
      const walk = {};
      building = walk;
      walk.done = buildList(box, walk);
    }
    // A walk that ended at once has already made the list.
    if (building) await building.done;
    if (!isCurrent()) return null;
    // The box changed under the walk: the walk starts again.
    if (listedBox !== box) return searchableTexts(box, isCurrent);
  }
  return list;
}
