// The editor pane's share of the workspace, in percent, beside the preview.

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
