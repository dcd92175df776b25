import { markedRecordOf } from '/areas/search-marks.js';
import { documentRoots } from '/document-view/document-view.js';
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
// before find marked it, in document order, with its text: those of the blocks drawn in the
// box and those of the blocks the document view keeps out of the page (document-view.js).
//
// Any change to the box or to those blocks that find does not make itself drops the list, as
// do moves that are not only moves. Moving whole nodes keeps it: the view draws a block by
// moving its nodes into its box, and moves them out again far from sight. Find's own changes
// (marking and putting back) are made through `ownChanges`, unwatched.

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
// Where the view keeps the nodes of blocks not drawn, as the list has walked them.
let listedHolders = new Set();
let list = null;
// The walk building the list, while there is one; a newer walk or a change drops it.
let building = null;
let watcher = null;

// Lets the list go, also while find is not in use.
export function forgetSearchableTexts() {
  list = null;
  building = null;
  listedBox = null;
  listedHolders = new Set();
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

const WATCHED = { childList: true, subtree: true, characterData: true };

function watch(box) {
  watcher ??= new MutationObserver((records) => { if (changesTexts(records)) forgetSearchableTexts(); });
  watcher.observe(box, WATCHED);
  for (const holder of listedHolders) watcher.observe(holder, WATCHED);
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

// Walks the box's document in slices, a root at a time (a block's nodes, parsed out of the page
// when it is not drawn). A marked node counts once, through its original, however many pieces
// it was cut into.
async function buildList(box, walk) {
  const nodes = [];
  const texts = [];
  let lastRecord = null;
  const take = (node) => {
    const record = markedRecordOf(node);
    if (record) {
      if (record !== lastRecord) {
        lastRecord = record;
        nodes.push(record.node);
        texts.push(record.node.nodeValue);
      }
    } else if (isSearchableText(node)) {
      nodes.push(node);
      texts.push(node.nodeValue);
    }
  };
  const slices = walkSlices();
  for (const root of documentRoots(box)) {
    if (!box.contains(root) && !listedHolders.has(root)) {
      listedHolders.add(root);
      watcher.observe(root, WATCHED);
    }
    if (root.nodeType === Node.TEXT_NODE) take(root);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) take(node);
    if (slices.isDue()) {
      await slices.next();
      takeChanges();
      if (building !== walk) return;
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
