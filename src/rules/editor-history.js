// The editor's undo history: its limits and which edits merge into one step. Lengths are
// UTF-16 code units, as a text area counts them.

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
