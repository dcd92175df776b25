// Quillmere's page: one document per window, rendered by the host and shown here.
// Each area of the page is its own module; this entry wires them together and starts the page.

import { shortcutActions } from '/rules/keyboard-shortcuts.js';
import { documentState } from '/shell/document-state.js';
import { setupExternalLinkHandling } from '/document-view/link-routing.js';
import {
  editButton, findPageElements, hostBridge, isSafetyDialogOpen, markdownContent, messageOf,
  revealMainWindow, showMessage, showThreeChoiceDialog, velloquin, welcomeScreen,
} from '/shell/page-shell.js';
import {
  initializeEditorResizer, loadEditorText, redoEditButton, restoreEditorHistory, saveMarkdownButton,
  toggleEditMode, undoEditButton, wireEditor,
} from '/areas/editor.js';
import { findExportMenu, wireExportMenu } from '/areas/exports.js';
import {
  checkLaunchArgs, createNewMarkdown, openFile, openRecentFile, setupDragAndDrop,
} from '/areas/files.js';
import { hideSearchDialog, isSearchDialogVisible, showSearchDialog } from '/areas/find.js';
import { forgetSavedSelection, initializeFormatToolbarMenus } from '/areas/format-toolbar.js';
import { setRecentFileOpener, showRecentFiles, validateRecentFiles } from '/areas/recent-files.js';
import { handleFileChange, saveMarkdown } from '/areas/saving.js';
import { resetZoom, wireZoomControls, zoomIn, zoomOut } from '/areas/zoom.js';

// What the end-to-end tests and benchmarks call in the page.
export { loadLocalScript, showThreeChoiceDialog } from '/shell/page-shell.js';
export { sanitizeHTML } from '/document-view/sanitiser.js';
export { loadMarkdownContent, loadMarkdownFile } from '/areas/document-loading.js';
export { enterEditMode, leaveEditMode } from '/areas/editor.js';
export { whenEditorPreviewDrawn } from '/areas/editor-preview.js';
export { createNewMarkdown } from '/areas/files.js';
export { whenReadingViewDrawn } from '/areas/reading-view.js';
export { saveMarkdown } from '/areas/saving.js';

// -- Close guard -------------------------------------------------------------------

let allowWindowClose = false;
let isCloseDecisionActive = false;

const CLOSE_CHOICES = [
  { value: 'save', label: '保存并关闭', kind: 'primary' },
  { value: 'discard', label: '放弃修改', kind: 'danger' },
  { value: 'cancel', label: '取消', kind: 'secondary' },
];

function destroyWindowSoon() {
  allowWindowClose = true;
  // A second close request made while the first is still being handled can be lost,
  // so the window is destroyed after this handler has returned.
  setTimeout(async () => {
    try {
      await hostBridge.destroyMainWindow();
    } catch (error) {
      allowWindowClose = false;
      showMessage('无法关闭程序：' + messageOf(error));
    }
  }, 0);
}

async function handleCloseRequest(request) {
  if (allowWindowClose || !documentState.isDirty) return;
  request.preventDefault();
  if (isCloseDecisionActive || isSafetyDialogOpen) return;
  isCloseDecisionActive = true;
  try {
    const choice = await showThreeChoiceDialog({
      title: '保存对 Markdown 文件的修改吗？',
      message: `“${documentState.title}”包含尚未保存的修改。关闭前可以保存，也可以放弃这些修改。`,
      choices: CLOSE_CHOICES,
    });
    if (choice === 'cancel') return;
    // Not saved (the save dialog cancelled, or the save failed): the window stays.
    if (choice === 'save' && !(await saveMarkdown())) return;
    destroyWindowSoon();
  } finally {
    isCloseDecisionActive = false;
  }
}

async function setupWindowCloseProtection() {
  if (typeof hostBridge.guardMainWindowClose !== 'function') return;
  await hostBridge.guardMainWindowClose(handleCloseRequest);
}

// -- Keyboard dispatcher -----------------------------------------------------------

// The actions that the page offers so far, by the names shortcutActions gives.
const SHORTCUT_HANDLERS = {
  undo: () => restoreEditorHistory(-1),
  redo: () => restoreEditorHistory(1),
  showSearchDialog,
  hideSearchDialog,
  zoomIn,
  zoomOut,
  resetZoom,
  saveMarkdown,
};

function handleShortcutKey(event) {
  const state = { isEditMode: documentState.isEditMode, isSearchDialogVisible };
  for (const action of shortcutActions(event, state)) {
    const handler = SHORTCUT_HANDLERS[action];
    if (!handler) continue;
    event.preventDefault();
    handler();
  }
}

function installKeyboardDispatcher() {
  document.addEventListener('keydown', handleShortcutKey);
}

// ===================================================================================
// Start-up
// ===================================================================================

const STARTUP_FAILURE_TEXT = '启动未完成，请重新打开程序；如果问题持续，请联系官方客服。';

async function initializePage() {
  findPageElements();
  wireEditor({ save: saveMarkdown, typed: forgetSavedSelection });
  setRecentFileOpener(openRecentFile);
  setupExternalLinkHandling(markdownContent);
  findExportMenu();

  await setupWindowCloseProtection();
  document.getElementById('open-file-btn').addEventListener('click', openFile);
  document.getElementById('recent-files-btn').addEventListener('click', showRecentFiles);
  editButton.addEventListener('click', toggleEditMode);
  saveMarkdownButton.addEventListener('click', saveMarkdown);
  document.getElementById('close-editor-btn').addEventListener('click', toggleEditMode);
  undoEditButton.addEventListener('click', () => restoreEditorHistory(-1));
  redoEditButton.addEventListener('click', () => restoreEditorHistory(1));
  initializeEditorResizer();
  initializeFormatToolbarMenus();
  document.getElementById('welcome-open-btn').addEventListener('click', openFile);
  document.getElementById('welcome-sample-btn').addEventListener('click', createNewMarkdown);
  wireExportMenu();
  wireZoomControls();
  installKeyboardDispatcher();
  await setupDragAndDrop();
  await hostBridge.subscribeHostEvent('file-changed', (event) => {
    handleFileChange(event.payload).catch((error) => console.error('Handling an outside change failed:', error));
  });
  // The window shows once the launch document's first screen is drawn (the rest of a long
  // document goes on drawing in the shown window); it gets a fresh timestamp by then,
  // before old entries are dropped.
  await new Promise((resolve) => {
    checkLaunchArgs(resolve).then(resolve);
  });
  validateRecentFiles();
}

function showStartupFailure() {
  if (!welcomeScreen) return;
  if (velloquin) velloquin.style.display = 'none';
  welcomeScreen.style.display = 'flex';
  const paragraph = welcomeScreen.querySelector('p');
  if (paragraph) paragraph.textContent = STARTUP_FAILURE_TEXT;
}

async function startApplication() {
  try {
    await initializePage();
  } catch (error) {
    console.error('启动页面初始化失败：', error);
    showStartupFailure();
  }
  try {
    await revealMainWindow();
  } catch (error) {
    console.error('显示程序窗口失败，将由后台兜底显示：', error);
  }
  loadEditorText().catch((error) => console.error('Loading the editor failed:', error));
}

document.addEventListener('DOMContentLoaded', startApplication);
