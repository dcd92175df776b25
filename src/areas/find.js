import { cleanSearchInput, countMatches, matchRanges } from '/rules/find-in-page.js';
import { markdownContent, textElement } from '/shell/page-shell.js';
import { whenReadingViewDrawn } from '/areas/reading-view.js';
import { changeSlices, markTextNode, putBack, putBackInSight } from '/areas/search-marks.js';
import { forgetSearchableTexts, ownChanges, searchableTexts, walkSlices } from '/areas/search-texts.js';
import { whenShown } from '/document-view/document-view.js';

// ===================================================================================
// Find
// ===================================================================================

let searchDialog = null;
let searchInput = null;
let searchCounter = null;
// The spans of the matches marked in turn so far, in document order: the first
// `searchResults.length` matches. Navigation to a match further on marks its text out of turn.
let searchResults = [];
let currentResultIndex = -1;
let currentMark = null;
let searchTerm = '';
export let isSearchDialogVisible = false;
// A search counts and marks the document in slices, so that typing in the field goes on
// while a large document is searched. Each search or clearing takes the next number;
// a slice that finds a newer number stops.
let searchJob = 0;
let searchMatchCount = 0;
// The texts searched, the positions among them of those with matches and the number of the
// first match in each, the term, and how many of the found texts are marked in turn.
let searchedTexts = null;
let foundTexts = [];
let firstNumbers = [];
let pendingTerm = '';
let markedMatchNodes = 0;
// The found texts marked out of turn, by their index among the found: { record, marks }.
let jumpedMarks = new Map();
// The marking records of this search in document order, and those of earlier searches
// (a list per search, in document order), which are put back in slices while the next
// search goes on; that search reads a marked node's text from its original.
let markedNodes = [];
let staleRuns = [];

// Counting reads the clock after this many characters.
const CHARACTERS_PER_CLOCK_READ = 16384;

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
  forgetSearchableTexts();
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

function markFound(index, onMark) {
  const position = foundTexts[index];
  const ranges = matchRanges(searchedTexts.texts[position], pendingTerm);
  return markTextNode(searchedTexts.nodes[position], ranges, firstNumbers[index], onMark);
}

// Marks the next found text in turn (or takes the marks it was given out of turn).
function markNextFound() {
  const jumped = jumpedMarks.get(markedMatchNodes);
  if (jumped) {
    jumpedMarks.delete(markedMatchNodes);
    for (const mark of jumped.marks) searchResults.push(mark);
    markedNodes.push(jumped.record);
  } else {
    markedNodes.push(markFound(markedMatchNodes, (mark) => searchResults.push(mark)));
  }
  markedMatchNodes += 1;
}

// The span of match `number`. A match that marking in turn has not reached yet has its text
// marked out of turn: going to the last match must not mark every text before it.
function markOf(number) {
  if (number < searchResults.length) return searchResults[number];
  // The found text that holds the match: the last one whose first match is not after it.
  let low = markedMatchNodes;
  let high = foundTexts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (firstNumbers[middle] <= number) low = middle;
    else high = middle - 1;
  }
  return ownChanges(() => {
    if (low === markedMatchNodes) {
      markNextFound();
      return searchResults[number];
    }
    let jumped = jumpedMarks.get(low);
    if (!jumped) {
      const marks = [];
      jumped = { record: markFound(low, (mark) => marks.push(mark)), marks };
      jumpedMarks.set(low, jumped);
    }
    return jumped.marks[number - firstNumbers[low]];
  });
}

const hasChangesLeft = () => markedMatchNodes < foundTexts.length || staleRuns.length > 0;

// Counts and marks the term's matches for search `job`, and puts back the marks of earlier
// searches: those in sight at once, the others in slices after the new marks.
async function performSearch(term, job) {
  staleRuns = ownChanges(() => putBackInSight(staleRuns, markdownContent));
  if (term && markdownContent) {
    const texts = await searchableTexts(markdownContent, () => job === searchJob);
    if (!texts) return;
    // Counted first, marked afterwards: the count can be shown before the marks are all
    // in place.
    const slices = walkSlices();
    const found = [];
    const firsts = [];
    let count = 0;
    let unclocked = 0;
    for (let position = 0; position < texts.texts.length; position += 1) {
      const text = texts.texts[position];
      const matches = countMatches(text, term);
      if (matches > 0) {
        found.push(position);
        firsts.push(count);
        count += matches;
      }
      unclocked += text.length;
      if (unclocked >= CHARACTERS_PER_CLOCK_READ) {
        unclocked = 0;
        if (slices.isDue()) {
          await slices.next();
          if (job !== searchJob) return;
        }
      }
    }
    searchedTexts = texts;
    foundTexts = found;
    firstNumbers = firsts;
    pendingTerm = term;
    searchMatchCount = count;
    if (count > 0) {
      currentResultIndex = 0;
      showCurrentResult();
    }
    updateSearchCounter();
  }
  const nextSlice = changeSlices(() => job === searchJob);
  while (hasChangesLeft()) {
    const end = await nextSlice();
    if (!end) return;
    ownChanges(() => {
      do {
        if (markedMatchNodes < foundTexts.length) markNextFound();
        else putBackLastStale();
      } while (hasChangesLeft() && performance.now() < end);
    });
  }
}

function putBackLastStale() {
  const run = staleRuns[staleRuns.length - 1];
  putBack(run.pop());
  if (run.length === 0) staleRuns.pop();
}

function showCurrentResult() {
  const mark = markOf(currentResultIndex);
  currentMark = mark;
  mark.classList.add('search-highlight-current');
  const scrollToMark = () => mark.scrollIntoView({ behavior: 'smooth', block: 'center' });
  // Far down a long document the mark's part of the view may not be shown yet.
  const shown = whenShown(mark);
  if (shown) shown.then(() => { if (mark === currentMark) scrollToMark(); });
  else scrollToMark();
}

function navigateResults(direction) {
  const count = searchMatchCount;
  if (count === 0) return;
  currentMark?.classList.remove('search-highlight-current');
  currentResultIndex = (currentResultIndex + direction + count) % count;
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
  if (jumpedMarks.size > 0) {
    const inOrder = [...jumpedMarks.keys()].sort((a, b) => a - b);
    staleRuns.push(inOrder.map((index) => jumpedMarks.get(index).record));
  }
  markedNodes = [];
  jumpedMarks = new Map();
  searchResults = [];
  searchedTexts = null;
  foundTexts = [];
  firstNumbers = [];
  markedMatchNodes = 0;
  searchMatchCount = 0;
  currentResultIndex = -1;
  currentMark = null;
  updateSearchCounter();
  return searchJob;
}

// Puts back every stale mark at once, for what copies the document as it is (export, print).
export function putBackStaleSearchMarks() {
  ownChanges(() => {
    while (staleRuns.length > 0) putBackLastStale();
  });
}
