// The editor's pure rules: the undo history's limits and merging, the preview's wait,
// the split between the panes and the scroll lock. Lengths and offsets are UTF-16 code
// units, as a text area counts them.

// -- Undo history ------------------------------------------------------------------

export const MAX_EDITOR_HISTORY_ENTRIES = 100;
export const MAX_EDITOR_HISTORY_BYTES = 16 * 1024 * 1024;
export const HISTORY_MERGE_WINDOW_MS = 750;

// Only quick runs of typing or deleting become one step; pasting, line breaks, Tab and
// the toolbar are steps of their own.
const MERGEABLE_INPUT_TYPES = new Set(['insertText', 'deleteContentBackward', 'deleteContentForward']);

// A string costs about two bytes per code unit; 16 covers the snapshot record itself.
export function historySnapshotBytes(snapshot) {
  return snapshot.value.length * 2 + 16;
}

export function shouldMergeHistory({
  forceBoundary = false,
  inputType = '',
  lastInputType = null,
  elapsedMs = Infinity,
  historyIndex = -1,
} = {}) {
  // Position 0 is the state on entering the editor, which undo must always reach.
  return !forceBoundary
    && historyIndex > 0
    && inputType === lastInputType
    && elapsedMs <= HISTORY_MERGE_WINDOW_MS
    && MERGEABLE_INPUT_TYPES.has(inputType);
}

// Drops the oldest snapshots until both limits hold; the newest one always stays.
export function trimHistoryToLimits(history, historyIndex, historyBytes) {
  let first = 0;
  let index = historyIndex;
  let bytes = historyBytes;
  while (history.length - first > 1
    && (history.length - first > MAX_EDITOR_HISTORY_ENTRIES || bytes > MAX_EDITOR_HISTORY_BYTES)) {
    bytes -= historySnapshotBytes(history[first]);
    first += 1;
    index -= 1;
  }
  return {
    history: first === 0 ? history : history.slice(first),
    historyIndex: Math.max(0, index),
    historyBytes: Math.max(0, bytes),
  };
}

// -- Live preview ------------------------------------------------------------------

export const LARGE_DOCUMENT_THRESHOLD = 512 * 1024;
export const VERY_LARGE_DOCUMENT_THRESHOLD = 2 * 1024 * 1024;

// Rendering a large document on every pause would make typing stutter.
export function previewRenderDelay(length) {
  if (length >= VERY_LARGE_DOCUMENT_THRESHOLD) return 1200;
  if (length >= LARGE_DOCUMENT_THRESHOLD) return 600;
  return 180;
}

// -- Split -------------------------------------------------------------------------

export const DEFAULT_EDITOR_SPLIT = 50;
export const MIN_EDITOR_SPLIT = 20;
export const MAX_EDITOR_SPLIT = 80;
// Each pane keeps at least this width while dragging.
const MIN_PANE_WIDTH = 260;

// One decimal, within 20..80.
export function normalizeEditorSplit(share) {
  const rounded = Math.round(share * 10) / 10;
  return Math.min(MAX_EDITOR_SPLIT, Math.max(MIN_EDITOR_SPLIT, rounded));
}

// The stored text as a number; a missing or non-numeric value gives the default.
export function storedEditorSplit(text) {
  if (text === null || text === undefined || String(text).trim() === '') return DEFAULT_EDITOR_SPLIT;
  const share = Number(text);
  return Number.isFinite(share) ? share : DEFAULT_EDITOR_SPLIT;
}

// The editor pane's share for a pointer at pointerX, or null when the workspace is too
// narrow for two panes of the least width.
export function splitFromPointer({ pointerX, workspaceLeft, workspaceWidth, dividerWidth }) {
  const width = workspaceWidth - dividerWidth;
  if (width <= 2 * MIN_PANE_WIDTH) return null;
  const editorWidth = Math.min(width - MIN_PANE_WIDTH, Math.max(MIN_PANE_WIDTH, pointerX - workspaceLeft));
  return (editorWidth / width) * 100;
}

// -- Scroll lock -------------------------------------------------------------------

function scrollRange(pane) {
  return Math.max(0, pane.scrollHeight - pane.clientHeight);
}

// The target's position at the source's relative progress; 0 when either cannot scroll.
export function proportionalScrollTop(source, target) {
  const sourceRange = scrollRange(source);
  const targetRange = scrollRange(target);
  if (sourceRange === 0 || targetRange === 0) return 0;
  const progress = Math.min(1, Math.max(0, source.scrollTop / sourceRange));
  return Math.round(progress * targetRange);
}

// Keeps two panes (anything with scrollTop, scrollHeight and clientHeight) at the same
// relative position while locked, and tells the user's scrolls from its own echoes.
export function createScrollPairSynchronizer(left, right) {
  let locked = false;
  const expected = new Map();
  const otherPane = (pane) => (pane === left ? right : pane === right ? left : null);

  function syncFrom(source) {
    const target = otherPane(source);
    if (!locked || !target) return;
    const position = proportionalScrollTop(source, target);
    if (Math.abs(position - target.scrollTop) < 1) return;
    expected.set(target, position);
    target.scrollTop = position;
  }

  return {
    isLocked: () => locked,
    syncFrom,
    setLocked(value, source = left) {
      locked = Boolean(value);
      expected.clear();
      if (locked) syncFrom(source);
    },
    // True when the scroll was the user's; false for an echo or a pane outside the pair.
    handleScroll(source) {
      if (!otherPane(source)) return false;
      const position = expected.get(source);
      expected.delete(source);
      if (position !== undefined && Math.abs(source.scrollTop - position) <= 1) return false;
      syncFrom(source);
      return true;
    },
  };
}
