import { pageTitle } from '/rules/document-title.js';
import { historySnapshotBytes, shouldMergeHistory, trimHistoryToLimits } from '/rules/editor-history.js';
import { isTabKey } from '/rules/keyboard-shortcuts.js';
import {
  DEFAULT_EDITOR_SPLIT, MAX_EDITOR_SPLIT, MIN_EDITOR_SPLIT, normalizeEditorSplit, splitFromPointer,
  storedEditorSplit,
} from '/rules/pane-split.js';
import { previewRenderDelay } from '/rules/preview-wait.js';
import { createScrollPairSynchronizer } from '/rules/scroll-sync.js';
import { documentState, rememberCleanEditorText, setDirty, setEditMode } from '/shell/document-state.js';
import { setupExternalLinkHandling } from '/document-view/link-routing.js';
import { callHostCommand, editButton, hostBridge, messageOf, velloquin } from '/shell/page-shell.js';
import { clearPreview, drawPreviewHtml, showPreviewText } from '/areas/editor-preview.js';
import { catchUpReadingView } from '/areas/reading-view.js';

// ===================================================================================
// Editor
// ===================================================================================

const EDITOR_SPLIT_STORAGE_KEY = 'quillmere_editorSplit';
const EDITOR_SCROLL_SYNC_STORAGE_KEY = 'quillmere_editorScrollSync';
const LEAVE_EDITOR_QUESTION = '离开编辑器前要先保存修改吗？';
const SPLIT_KEY_STEP = 2;

// The module runs after the page has been parsed and before any document is shown, so these
// are the page's own elements: an id in a document (a footnote's, say) never stands in for one.
const editModeContainer = document.getElementById('edit-mode-container');
const editorTextHost = document.getElementById('editor-textarea');
export const editorFileName = document.getElementById('editor-file-name');
const saveStatus = document.getElementById('save-status');
const characterCount = document.getElementById('editor-character-count');
export const saveMarkdownButton = document.getElementById('save-markdown-btn');
// The editor's text pane, its element that stands for a text area and its scroll box; made
// once the window shows (or on an earlier entry into the editor), since its modules are as
// large as the rest of the page together and would hold up the window's first showing.
export let editorText = null;
let editorTextarea = null;
export let editorScroller = null;
let editorTextOf = null;
let editorTextLoad = null;
const editorPreview = document.getElementById('editor-preview');
const editorPreviewScroll = editModeContainer.querySelector('.editor-preview-scroll');
const editorWorkspace = document.getElementById('editor-workspace');
const editorResizer = document.getElementById('editor-resizer');
const scrollSyncButton = document.getElementById('scroll-sync-btn');
export const undoEditButton = document.getElementById('undo-edit-btn');
export const redoEditButton = document.getElementById('redo-edit-btn');

let previewRenderTimer = null;
let previewRenderRequestId = 0;
// The editor text whose HTML the preview shows or is drawing: rendering the same text again (as
// after a save) would parse and compare the whole document only to change nothing.
let previewDoc = null;
let scrollSyncController = null;
let lastScrollSource = null;

// Saving and the format toolbar are above the editor: main.js hands in what it calls of them.
let saveDocument = async () => false;
let onTyping = () => {};

export function wireEditor({ save, typed }) {
  saveDocument = save;
  onTyping = typed;
}

// -- Undo history ------------------------------------------------------------------

export let editorHistory = [];
export let editorHistoryIndex = -1;
let editorHistoryBytes = 0;
let lastHistoryInputAt = 0;
let lastHistoryInputType = null;

// Snapshots hold the editor's text tree, not a copy of the text: successive snapshots
// share everything but the lines that changed.
function editorSnapshot() {
  const { start, end } = editorText.selection();
  return { value: editorText.doc(), selectionStart: start, selectionEnd: end };
}

function updateEditorHistoryButtons() {
  undoEditButton.disabled = editorHistoryIndex <= 0;
  redoEditButton.disabled = editorHistoryIndex < 0 || editorHistoryIndex >= editorHistory.length - 1;
}

function resetEditorHistory() {
  const snapshot = editorSnapshot();
  editorHistory = [snapshot];
  editorHistoryIndex = 0;
  editorHistoryBytes = historySnapshotBytes(snapshot);
  lastHistoryInputAt = 0;
  lastHistoryInputType = null;
  updateEditorHistoryButtons();
}

// Records the text area's state after a change: a quick run of typing replaces the
// current step, anything else drops the redo branch and appends a step.
export function recordEditorHistory({ inputType = '', forceBoundary = false } = {}) {
  const current = editorHistory[editorHistoryIndex];
  if (current && current.value === editorText.doc()) {
    ({ start: current.selectionStart, end: current.selectionEnd } = editorText.selection());
    return;
  }
  const now = performance.now();
  const merge = shouldMergeHistory({
    forceBoundary,
    inputType,
    lastInputType: lastHistoryInputType,
    elapsedMs: now - lastHistoryInputAt,
    historyIndex: editorHistoryIndex,
  });
  const snapshot = editorSnapshot();
  if (merge) {
    editorHistoryBytes += historySnapshotBytes(snapshot) - historySnapshotBytes(current);
    editorHistory[editorHistoryIndex] = snapshot;
  } else {
    for (const dropped of editorHistory.splice(editorHistoryIndex + 1)) {
      editorHistoryBytes -= historySnapshotBytes(dropped);
    }
    editorHistory.push(snapshot);
    editorHistoryIndex += 1;
    editorHistoryBytes += historySnapshotBytes(snapshot);
    ({ history: editorHistory, historyIndex: editorHistoryIndex, historyBytes: editorHistoryBytes } =
      trimHistoryToLimits(editorHistory, editorHistoryIndex, editorHistoryBytes));
  }
  lastHistoryInputAt = now;
  lastHistoryInputType = inputType;
  updateEditorHistoryButtons();
}

// -1 undoes, +1 redoes.
export function restoreEditorHistory(direction) {
  const target = editorHistoryIndex + direction;
  if (target < 0 || target >= editorHistory.length) return;
  editorHistoryIndex = target;
  const snapshot = editorHistory[target];
  editorText.setText(snapshot.value, snapshot.selectionStart, snapshot.selectionEnd);
  updateEditorHistoryButtons();
  // The next change after an undo or redo always starts a step of its own.
  lastHistoryInputAt = 0;
  lastHistoryInputType = null;
  updateEditorState();
  editorText.focus();
}

// -- Editor state ------------------------------------------------------------------

export function updateSaveStatus(text, state = 'saved') {
  saveStatus.textContent = text;
  saveStatus.dataset.state = state;
}

function cleanEditorDoc() {
  if (documentState.cleanEditorTextSource !== documentState.rawMarkdown) {
    rememberCleanEditorText(editorTextOf(documentState.rawMarkdown), documentState.rawMarkdown);
  }
  return documentState.cleanEditorText;
}

// Runs on every keystroke, so nothing here walks the whole text: the comparison skips
// the parts the two texts share.
export function updateEditorState() {
  const text = editorText.doc();
  setDirty(!text.eq(cleanEditorDoc()));
  characterCount.textContent =
    `${text.length.toLocaleString(document.documentElement.lang)} 个字符`;
  // A new document can always be saved, even unchanged.
  saveMarkdownButton.disabled = !documentState.isDirty && documentState.filePath !== null;
  if (documentState.isDirty) updateSaveStatus('有未保存的修改', 'unsaved');
  else if (documentState.filePath !== null) updateSaveStatus('已保存');
  else updateSaveStatus('尚未保存到磁盘');
  document.title = pageTitle(documentState.title, documentState.isDirty);
  schedulePreviewRender();
}

// -- Live preview ------------------------------------------------------------------

function schedulePreviewRender() {
  clearTimeout(previewRenderTimer);
  const requestId = ++previewRenderRequestId;
  previewRenderTimer = setTimeout(() => {
    previewRenderTimer = null;
    renderEditorPreview(requestId);
  }, previewRenderDelay(editorText.doc().length));
}

function alignPreviewToEditor() {
  scrollSyncController.syncFrom(editorScroller);
}

// Replies arrive in any order: only the newest request for the text still in the editor
// is shown, and nothing once the editor has been left. Settles once the preview's visible
// part is drawn; the rest of a long document follows a slice at a time.
async function renderEditorPreview(requestId) {
  if (!documentState.isEditMode) return;
  setupExternalLinkHandling(editorPreview);
  const doc = editorText.doc();
  if (previewDoc?.eq(doc)) return;
  try {
    const html = await callHostCommand('parse_markdown', { markdownContent: doc.toString() });
    if (!documentState.isEditMode || requestId !== previewRenderRequestId || !editorText.doc().eq(doc)) return;
    previewDoc = doc;
    const drawing = drawPreviewHtml(html);
    drawing.done.then((isComplete) => {
      if (!isComplete || !documentState.isEditMode || !scrollSyncController.isLocked()) return;
      alignPreviewToEditor();
      requestAnimationFrame(() => {
        if (documentState.isEditMode) alignPreviewToEditor();
      });
    }).catch((error) => console.error('Drawing the preview failed:', error));
    await drawing.firstScreen;
  } catch (error) {
    if (!documentState.isEditMode || requestId !== previewRenderRequestId) return;
    previewDoc = null;
    showPreviewText('预览不可用：' + messageOf(error));
  }
}

// -- Entering and leaving ----------------------------------------------------------

function scrollEditorPanesToTop() {
  editorScroller.scrollTop = 0;
  editorPreviewScroll.scrollTop = 0;
}

export function loadEditorText() {
  editorTextLoad ??= import('/areas/editor-text-view.js').then((module) => {
    editorTextOf = module.editorTextOf;
    editorText = module.createEditorTextView(editorTextHost, {
      id: 'editor-textarea',
      label: 'Markdown文件',
      placeholderText: '开始编写 Markdown…',
    });
    editorTextarea = editorText.element;
    editorScroller = editorText.scroller;
    initializeEditorScrollSync();
    setupEditorInput();
  });
  return editorTextLoad;
}

// The editor always starts from the clean text of the document.
export async function enterEditMode() {
  if (!editorText) await loadEditorText();
  setEditMode(true);
  lastScrollSource = editorScroller;
  editorText.setText(cleanEditorDoc(), 0, 0);
  editorScroller.scrollTop = 0;
  editorFileName.textContent = documentState.title;
  velloquin.style.display = 'none';
  editModeContainer.style.display = 'flex';
  editButton.textContent = '完成';
  resetEditorHistory();
  updateEditorState();
  // The entry renders at once; the delayed render that updateEditorState scheduled would
  // only repeat it.
  clearTimeout(previewRenderTimer);
  previewRenderTimer = null;
  await renderEditorPreview(++previewRenderRequestId);
  // A caret the reader put in while the preview was drawn, or text typed there, stays.
  if (!editorText.view.hasFocus) {
    editorText.focus();
    editorText.setSelection(0, 0);
  }
  scrollEditorPanesToTop();
  requestAnimationFrame(scrollEditorPanesToTop);
}

export function leaveEditMode() {
  clearTimeout(previewRenderTimer);
  previewRenderTimer = null;
  // A render still waiting for the host sees a newer number and drops its reply.
  previewRenderRequestId += 1;
  previewDoc = null;
  clearPreview();
  setEditMode(false);
  velloquin.style.display = 'block';
  editModeContainer.style.display = 'none';
  editButton.textContent = '编辑';
  // The view shown again holds the text of the last save.
  catchUpReadingView();
}

export async function toggleEditMode() {
  if (!documentState.isEditMode) {
    await enterEditMode();
    return;
  }
  if (documentState.isDirty) {
    if (!(await hostBridge.showConfirmDialog(LEAVE_EDITOR_QUESTION))) return;
    if (documentState.isDirty && !(await saveDocument())) return;
  }
  leaveEditMode();
}

// -- Input -------------------------------------------------------------------------

// Tab indents instead of moving the focus out of the text area.
function handleEditorTab(event) {
  if (!isTabKey(event)) return;
  event.preventDefault();
  editorTextarea.setRangeText('  ', editorTextarea.selectionStart, editorTextarea.selectionEnd, 'end');
  recordEditorHistory({ inputType: 'insertTab', forceBoundary: true });
  updateEditorState();
}

function setupEditorInput() {
  editorTextarea.addEventListener('input', (event) => {
    // Typing forgets the selection remembered for the format toolbar.
    onTyping();
    recordEditorHistory({ inputType: event.inputType || 'input' });
    updateEditorState();
  });
  editorTextarea.addEventListener('keydown', handleEditorTab);
}

// -- Split -------------------------------------------------------------------------

function setEditorSplit(share, { store = true } = {}) {
  const applied = normalizeEditorSplit(share);
  editorWorkspace.style.setProperty('--editor-split', `${applied}%`);
  editorResizer.setAttribute('aria-valuenow', String(Math.round(applied)));
  if (store) localStorage.setItem(EDITOR_SPLIT_STORAGE_KEY, String(applied));
}

function currentEditorSplit() {
  const share = parseFloat(editorWorkspace.style.getPropertyValue('--editor-split'));
  return Number.isFinite(share) ? share : DEFAULT_EDITOR_SPLIT;
}

function setEditorSplitFromPointer(event) {
  const workspace = editorWorkspace.getBoundingClientRect();
  const share = splitFromPointer({
    pointerX: event.clientX,
    workspaceLeft: workspace.left,
    workspaceWidth: workspace.width,
    dividerWidth: editorResizer.getBoundingClientRect().width,
  });
  if (share !== null) setEditorSplit(share);
}

const SPLIT_KEYS = {
  ArrowLeft: () => currentEditorSplit() - SPLIT_KEY_STEP,
  ArrowRight: () => currentEditorSplit() + SPLIT_KEY_STEP,
  Home: () => MIN_EDITOR_SPLIT,
  End: () => MAX_EDITOR_SPLIT,
};

export function initializeEditorResizer() {
  setEditorSplit(storedEditorSplit(localStorage.getItem(EDITOR_SPLIT_STORAGE_KEY)), { store: false });
  const endDrag = () => editorResizer.classList.remove('is-dragging');
  editorResizer.addEventListener('pointerdown', (event) => {
    // The panes are stacked and the divider hidden in a narrow window.
    if (window.matchMedia('(max-width: 900px)').matches) return;
    editorResizer.setPointerCapture(event.pointerId);
    editorResizer.classList.add('is-dragging');
    setEditorSplitFromPointer(event);
  });
  editorResizer.addEventListener('pointermove', (event) => {
    if (editorResizer.hasPointerCapture(event.pointerId)) setEditorSplitFromPointer(event);
  });
  editorResizer.addEventListener('pointerup', endDrag);
  editorResizer.addEventListener('pointercancel', endDrag);
  editorResizer.addEventListener('lostpointercapture', endDrag);
  editorResizer.addEventListener('keydown', (event) => {
    const shareFor = SPLIT_KEYS[event.key];
    if (!shareFor) return;
    event.preventDefault();
    setEditorSplit(shareFor());
  });
}

// -- Scroll lock -------------------------------------------------------------------

function updateScrollSyncButton() {
  const locked = scrollSyncController.isLocked();
  scrollSyncButton.setAttribute('aria-pressed', String(locked));
  scrollSyncButton.setAttribute('aria-label', locked ? '解除左右同步滚动' : '锁定左右同步滚动');
  scrollSyncButton.title = locked ? '已锁定：左右同步滚动，点击解除' : '未锁定：左右独立滚动，点击锁定';
}

function initializeEditorScrollSync() {
  scrollSyncController = createScrollPairSynchronizer(editorScroller, editorPreviewScroll);
  scrollSyncController.setLocked(localStorage.getItem(EDITOR_SCROLL_SYNC_STORAGE_KEY) === 'true');
  for (const pane of [editorScroller, editorPreviewScroll]) {
    pane.addEventListener('scroll', () => {
      if (documentState.isEditMode && scrollSyncController.handleScroll(pane)) lastScrollSource = pane;
    }, { passive: true });
  }
  scrollSyncButton.addEventListener('click', () => {
    const locked = !scrollSyncController.isLocked();
    // Locking keeps what the user looked at last where it is and moves the other pane.
    scrollSyncController.setLocked(locked, lastScrollSource || editorScroller);
    localStorage.setItem(EDITOR_SCROLL_SYNC_STORAGE_KEY, String(locked));
    updateScrollSyncButton();
  });
  updateScrollSyncButton();
}
