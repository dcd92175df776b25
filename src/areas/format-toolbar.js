import { applyMarkdownFormat } from '/rules/markdown-formatting.js';
import { documentState } from '/shell/document-state.js';
import {
  editorHistory, editorHistoryIndex, editorScroller, editorText, recordEditorHistory,
  updateEditorState,
} from '/areas/editor.js';

// ===================================================================================
// Format toolbar
// ===================================================================================

const formatToolbar = document.getElementById('editor-format-toolbar');
const formatMenuTriggers = [...formatToolbar.querySelectorAll('[aria-haspopup="menu"]')];
// Each trigger's menu, found while the page holds no document, whose ids could stand in for them.
const formatMenus = new Map(formatMenuTriggers.map((trigger) => [trigger, document.getElementById(trigger.getAttribute('aria-controls'))]));

// The text area's selection as it was when the user reached for the toolbar, which
// takes the focus away from it.
let savedSelection = null;

// The editor drops the kept selection when its text changes under it.
export function forgetSavedSelection() {
  savedSelection = null;
}

// The text is kept as the editor's text tree: the same object while nothing changed.
function currentEditorSelection() {
  const { start, end } = editorText.selection();
  return {
    text: editorText.doc(),
    selectionStart: start,
    selectionEnd: end,
    scrollTop: editorScroller.scrollTop,
    scrollLeft: editorScroller.scrollLeft,
  };
}

function rememberEditorSelection() {
  if (savedSelection && savedSelection.text === editorText.doc()) return;
  savedSelection = currentEditorSelection();
}

function formatMenuOf(trigger) {
  return formatMenus.get(trigger);
}

function closeFormatMenus() {
  for (const trigger of formatMenuTriggers) {
    formatMenuOf(trigger).hidden = true;
    trigger.setAttribute('aria-expanded', 'false');
  }
}

function toggleFormatMenu(trigger) {
  const wasOpen = !formatMenuOf(trigger).hidden;
  closeFormatMenus();
  if (wasOpen) return;
  formatMenuOf(trigger).hidden = false;
  trigger.setAttribute('aria-expanded', 'true');
}

function openFormatMenuTrigger() {
  return formatMenuTriggers.find((trigger) => !formatMenuOf(trigger).hidden) ?? null;
}

function runFormatCommand(command) {
  const source = savedSelection && savedSelection.text === editorText.doc() ? savedSelection : currentEditorSelection();
  savedSelection = null;
  const text = source.text.toString();
  const result = applyMarkdownFormat({
    text,
    selectionStart: source.selectionStart,
    selectionEnd: source.selectionEnd,
    command,
  });
  if (result.text !== text) {
    // Undo gives back the selection the command started from.
    const current = editorHistory[editorHistoryIndex];
    if (current && current.value === editorText.doc()) {
      current.selectionStart = source.selectionStart;
      current.selectionEnd = source.selectionEnd;
    }
    editorText.replaceText(result.text, result.selectionStart, result.selectionEnd);
    recordEditorHistory({ inputType: 'formatToolbar', forceBoundary: true });
    updateEditorState();
  } else {
    editorText.setSelection(result.selectionStart, result.selectionEnd);
  }
  editorText.focus();
  editorScroller.scrollTop = source.scrollTop;
  editorScroller.scrollLeft = source.scrollLeft;
}

export function initializeFormatToolbarMenus() {
  formatToolbar.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) rememberEditorSelection();
  });
  for (const trigger of formatMenuTriggers) {
    trigger.addEventListener('click', () => {
      rememberEditorSelection();
      toggleFormatMenu(trigger);
    });
    // A chosen item closes its menu; the click goes on to the toolbar, which runs it.
    formatMenuOf(trigger).addEventListener('click', (event) => {
      if (event.target.closest('[data-format-command]')) closeFormatMenus();
    });
  }
  formatToolbar.addEventListener('click', (event) => {
    const control = event.target.closest('[data-format-command]');
    if (!control || !documentState.isEditMode) return;
    runFormatCommand(control.dataset.formatCommand);
  });
  document.addEventListener('pointerdown', (event) => {
    if (formatToolbar.contains(event.target)) return;
    closeFormatMenus();
    savedSelection = null;
  });
  document.addEventListener('keydown', (event) => {
    const trigger = event.key === 'Escape' ? openFormatMenuTrigger() : null;
    if (!trigger) return;
    event.preventDefault();
    closeFormatMenus();
    trigger.focus();
    savedSelection = null;
  });
}
