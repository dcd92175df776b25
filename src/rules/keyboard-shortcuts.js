// The page's keyboard shortcuts: which actions a key press asks for.
//
// Two independent chains run for every key press; within a chain the first matching
// row wins. Shift, Alt and Meta are ignored unless a row names them.

function historyChain(key, ctrlKey, shiftKey, { isEditMode }) {
  if (!ctrlKey || !isEditMode) return null;
  const lowerKey = key.toLowerCase();
  if (lowerKey === 'z') return shiftKey ? 'redo' : 'undo';
  if (lowerKey === 'y') return 'redo';
  return null;
}

function pageChain(key, ctrlKey, { isEditMode, isSearchDialogVisible }) {
  // Only a lower-case "f": Ctrl+Shift+F is left to the web view.
  if (ctrlKey && key === 'f' && !isEditMode) return 'showSearchDialog';
  if (key === 'Escape' && isSearchDialogVisible) return 'hideSearchDialog';
  if (!ctrlKey) return null;
  if (key === '=' || key === '+') return 'zoomIn';
  if (key === '-') return 'zoomOut';
  if (key === '0') return 'resetZoom';
  if (key.toLowerCase() === 's' && isEditMode) return 'saveMarkdown';
  return null;
}

// event: {key, ctrlKey, shiftKey}; state: {isEditMode, isSearchDialogVisible}.
// Gives the actions in chain order: "undo", "redo", "showSearchDialog",
// "hideSearchDialog", "zoomIn", "zoomOut", "resetZoom", "saveMarkdown".
export function shortcutActions({ key, ctrlKey, shiftKey }, state) {
  return [historyChain(key, ctrlKey, shiftKey, state), pageChain(key, ctrlKey, state)]
    .filter((action) => action !== null);
}

// WebKitGTK gives Shift+Tab the key "Unidentified" (the X server sends ISO_Left_Tab), so the
// physical key counts as well.
export function isTabKey({ key, code }) {
  return key === 'Tab' || code === 'Tab';
}
