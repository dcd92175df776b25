import { cleanSearchInput, countMatches, matchRanges } from '/find-in-page.js';
import { clampZoomLevel, MAX_ZOOM, MIN_ZOOM, ZOOM_STEP, zoomedContentStyle } from '/zoom-level.js';
import { documentState } from '/document-state.js';
import { markdownContent, velloquin } from '/page-shell.js';
import { textElement, whenReadingViewDrawn } from '/reading-view.js';
import { changeSlices, markedRecordOf, markTextNode, putBack, putBackInSight } from '/search-marks.js';
import { nextTask, whenShown } from '/sliced-drawing.js';

// ===================================================================================
// Zoom and find
// ===================================================================================

// -- Zoom --------------------------------------------------------------------------

export let currentZoomLevel = 100;
// Keyed by the path text exactly as the page has it; kept for this run only.
const zoomLevelsByFile = new Map();

let zoomControls = null;
let zoomLevelText = null;
let zoomInButton = null;
let zoomOutButton = null;

export function updateZoomLevel(level) {
  currentZoomLevel = clampZoomLevel(level);
  Object.assign(markdownContent.style, zoomedContentStyle(currentZoomLevel));
  velloquin.style.overflow = 'auto';
  zoomLevelText.textContent = `${currentZoomLevel}%`;
  zoomInButton.disabled = currentZoomLevel >= MAX_ZOOM;
  zoomOutButton.disabled = currentZoomLevel <= MIN_ZOOM;
  if (documentState.filePath) zoomLevelsByFile.set(documentState.filePath, currentZoomLevel);
}

export function zoomIn() {
  updateZoomLevel(currentZoomLevel + ZOOM_STEP);
}

export function zoomOut() {
  updateZoomLevel(currentZoomLevel - ZOOM_STEP);
}

export function resetZoom() {
  updateZoomLevel(100);
}

export function restoreZoomForFile(filePath) {
  updateZoomLevel((filePath && zoomLevelsByFile.get(filePath)) || 100);
}

export function showZoomControls() {
  zoomControls.style.display = 'flex';
}

export function hideZoomControls() {
  zoomControls.style.display = 'none';
}

export function wireZoomControls() {
  zoomControls = document.getElementById('zoom-controls');
  zoomLevelText = document.getElementById('zoom-level');
  zoomInButton = document.getElementById('zoom-in-btn');
  zoomOutButton = document.getElementById('zoom-out-btn');
  zoomInButton.addEventListener('click', zoomIn);
  zoomOutButton.addEventListener('click', zoomOut);
  document.getElementById('zoom-reset-btn').addEventListener('click', resetZoom);
}

// -- Find bar ----------------------------------------------------------------------

let searchDialog = null;
let searchInput = null;
let searchCounter = null;
let searchResults = [];
let currentResultIndex = -1;
let searchTerm = '';
export let isSearchDialogVisible = false;
// A search walks and marks the document in slices, so that typing in the field goes on
// while a large document is searched. Each search or clearing takes the next number;
// a slice that finds a newer number stops.
let searchJob = 0;
let searchMatchCount = 0;
// The text nodes found with matches and the term they match, and how many are marked.
let pendingMatches = [];
let pendingTerm = '';
let markedMatchNodes = 0;
// The marking records of this search in document order, and those of earlier searches
// (a list per search, in document order), which are put back in slices while the next
// search goes on; that search reads a marked node's text from its original.
let markedNodes = [];
let staleRuns = [];

// The first slice runs in the key's own task, before the frame that shows the key: a small
// document is searched there at once, a large one goes on in longer slices.
const FIRST_SEARCH_SLICE_MS = 4;
const SEARCH_SLICE_MS = 10;

function searchButton(kind, text, tooltip, onClick) {
  const button = textElement('button', `search-btn ${kind}`, text);
  button.type = 'button';
  button.title = tooltip;
  button.addEventListener('click', onClick);
  return button;
}

function buildSearchDialog() {
  searchInput = document.createElement('input');
  searchInput.type = 'text';
  searchInput.className = 'search-input';
  searchInput.placeholder = '在文档中查找…';
  searchInput.addEventListener('input', onSearchInput);
  searchInput.addEventListener('keydown', onSearchKeyDown);
  searchCounter = textElement('span', 'search-counter', '0/0');
  const controls = document.createElement('div');
  controls.className = 'search-controls';
  controls.append(
    searchButton('search-prev', '↑', '上一个（Shift+Enter）', () => navigateResults(-1)),
    searchButton('search-next', '↓', '下一个（Enter）', () => navigateResults(1)),
    searchCounter,
    searchButton('search-close', '×', '关闭（Escape）', hideSearchDialog),
  );
  const row = document.createElement('div');
  row.className = 'search-container';
  row.append(searchInput, controls);
  searchDialog = document.createElement('div');
  searchDialog.className = 'search-dialog';
  searchDialog.appendChild(row);
  document.body.appendChild(searchDialog);
}

export function showSearchDialog() {
  if (!markdownContent || markdownContent.style.display === 'none') return;
  if (!searchDialog) buildSearchDialog();
  isSearchDialogVisible = true;
  searchDialog.style.display = 'block';
  searchInput.focus();
  searchInput.select();
}

export function hideSearchDialog() {
  if (!searchDialog) return;
  isSearchDialogVisible = false;
  searchDialog.style.display = 'none';
  performSearch('', startSearchJob());
  searchInput.value = '';
  searchTerm = '';
}

function onSearchInput() {
  const { fieldText, term, warnings } = cleanSearchInput(searchInput.value);
  for (const warning of warnings) console.warn(warning);
  if (fieldText !== searchInput.value) searchInput.value = fieldText;
  if (term === searchTerm) return;
  searchTerm = term;
  searchWholeDocument(term, startSearchJob());
}

// A long document may still be drawing: the search waits for all of it.
async function searchWholeDocument(term, job) {
  if (term) await whenReadingViewDrawn();
  if (job === searchJob) performSearch(term, job);
}

function onSearchKeyDown(event) {
  if (event.key === 'Enter') {
    event.preventDefault();
    navigateResults(event.shiftKey ? -1 : 1);
  } else if (event.key === 'Escape') {
    event.preventDefault();
    hideSearchDialog();
  }
}

// Diagrams and the marks of an earlier search hold no document text to find.
function isSearchableText(node) {
  const parent = node.parentElement;
  if (!parent || node.nodeValue.trim() === '') return false;
  if (parent.matches('script, style, .search-highlight, .search-highlight-current')) return false;
  return !parent.closest('.mermaid-diagram-container, svg');
}

function markMatches(found) {
  const ranges = matchRanges(found.node.nodeValue, pendingTerm);
  markedNodes.push(markTextNode(found, ranges, searchResults.length, (mark) => searchResults.push(mark)));
}

// Marks the found nodes in order until the match of the given number is marked.
function markMatchesThrough(index) {
  while (searchResults.length <= index && markedMatchNodes < pendingMatches.length) {
    markMatches(pendingMatches[markedMatchNodes]);
    markedMatchNodes += 1;
  }
}

// Gives a function that, once the current slice has run long enough, waits for the
// next one; it answers whether search `job` is still the newest. The walk changes nothing,
// so its slices only leave room for input.
function searchSlices(job) {
  let sliceEnd = performance.now() + FIRST_SEARCH_SLICE_MS;
  return async () => {
    if (performance.now() < sliceEnd) return job === searchJob;
    await nextTask();
    sliceEnd = performance.now() + SEARCH_SLICE_MS;
    return job === searchJob;
  };
}

// The document's text nodes as they were before any marking, in order: a marked node
// stands for itself once, through its original, however many pieces it was cut into.
function* unmarkedTextNodes() {
  const walker = document.createTreeWalker(markdownContent, NodeFilter.SHOW_TEXT);
  let lastMarked = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const marked = markedRecordOf(node);
    if (!marked) {
      if (isSearchableText(node)) yield { node, marked: null };
    } else if (marked !== lastMarked) {
      lastMarked = marked;
      yield { node: marked.node, marked };
    }
  }
}

// Finds and marks the term's matches for search `job`, and puts back the marks of earlier
// searches: those in sight at once, the others in slices after the new marks.
async function performSearch(term, job) {
  staleRuns = putBackInSight(staleRuns, markdownContent);
  if (term && markdownContent) {
    // Found first, marked afterwards: marking splits the nodes that the walk would visit
    // next, and the count can be shown before the marks are all in place.
    const goOn = searchSlices(job);
    const found = [];
    let count = 0;
    for (const text of unmarkedTextNodes()) {
      const matches = countMatches(text.node.nodeValue, term);
      if (matches > 0) {
        found.push(text);
        count += matches;
      }
      if (!(await goOn())) return;
    }
    pendingMatches = found;
    pendingTerm = term;
    searchMatchCount = count;
    if (count > 0) {
      markMatchesThrough(0);
      currentResultIndex = 0;
      showCurrentResult();
    }
    updateSearchCounter();
  }
  const goOn = changeSlices(() => job === searchJob);
  while (markedMatchNodes < pendingMatches.length || staleRuns.length > 0) {
    if (!(await goOn())) return;
    if (markedMatchNodes < pendingMatches.length) markMatchesThrough(searchResults.length);
    else putBackLastStale();
  }
}

function putBackLastStale() {
  const run = staleRuns[staleRuns.length - 1];
  putBack(run.pop());
  if (run.length === 0) staleRuns.pop();
}

function showCurrentResult() {
  const mark = searchResults[currentResultIndex];
  mark.classList.add('search-highlight-current');
  const scrollToMark = () => mark.scrollIntoView({ behavior: 'smooth', block: 'center' });
  // Far down a long document the mark's part of the view may not be shown yet.
  const shown = whenShown(mark);
  if (shown) shown.then(() => { if (mark === searchResults[currentResultIndex]) scrollToMark(); });
  else scrollToMark();
}

function navigateResults(direction) {
  const count = searchMatchCount;
  if (count === 0) return;
  searchResults[currentResultIndex]?.classList.remove('search-highlight-current');
  currentResultIndex = (currentResultIndex + direction + count) % count;
  markMatchesThrough(currentResultIndex);
  showCurrentResult();
  updateSearchCounter();
}

function updateSearchCounter() {
  if (!searchCounter) return;
  if (searchMatchCount > 0) {
    searchCounter.textContent = `${currentResultIndex + 1}/${searchMatchCount}`;
  } else {
    searchCounter.textContent = searchTerm ? '0/0' : '';
  }
}

// Forgets the current search's matches and stops its slices; its marks become stale.
function startSearchJob() {
  searchJob += 1;
  if (markedNodes.length > 0) staleRuns.push(markedNodes);
  markedNodes = [];
  searchResults = [];
  pendingMatches = [];
  markedMatchNodes = 0;
  searchMatchCount = 0;
  currentResultIndex = -1;
  updateSearchCounter();
  return searchJob;
}

// Puts back every stale mark at once, for what copies the document as it is (export, print).
export function putBackStaleSearchMarks() {
  while (staleRuns.length > 0) putBackLastStale();
}
