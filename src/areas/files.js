import { firstMarkdownPath, hasMarkdownEnding, launchArgumentPath } from '/rules/file-paths.js';
import { documentState, setFilePath, showDocument } from '/shell/document-state.js';
import { stopWatchingFile } from '/shell/file-watching.js';
import {
  callHostCommand, chooseOpenPath, editButton, exportButtonGroup, hostBridge, MARKDOWN_FILTERS,
  markdownContent, messageOf, setPageTitle, showMessage, velloquin, welcomeScreen,
} from '/shell/page-shell.js';
import { cancelDrawing } from '/document-view/document-view.js';
import {
  leaveForAnotherDocument, loadMarkdownContent, loadMarkdownFile, mayDropUnsavedEdits,
} from '/areas/document-loading.js';
import { enterEditMode } from '/areas/editor.js';
import { hideSearchDialog, isSearchDialogVisible } from '/areas/find.js';
import { hideRecentFiles, removeFromRecentFiles } from '/areas/recent-files.js';
import { hideZoomControls } from '/areas/zoom.js';

// ===================================================================================
// Opening files and new documents
// ===================================================================================

const DROP_REFUSAL = '请拖入 Markdown 文件（.md、.markdown、.mdown 或 .mkd）。';
const NEW_DOCUMENT_QUESTION = '当前修改尚未保存，确定要新建 Markdown 文档吗？';
const NEW_DOCUMENT_TITLE = '未命名.md';

let dragDropUnlisten = null;
let nativeDragDropFallbackInitialized = false;

// -- Open command and launch file --------------------------------------------------

export async function openFile() {
  let filePath;
  try {
    filePath = await chooseOpenPath({ filters: MARKDOWN_FILTERS });
  } catch (error) {
    showMessage('打开文件失败：' + messageOf(error));
    return;
  }
  if (filePath) await loadMarkdownFile(filePath);
}

// The host hands out only a launch file with an exact lower-case ending, and only once;
// the process arguments cover the rest.
async function launchFilePath() {
  const openedFile = await callHostCommand('get_opened_file');
  if (openedFile) return openedFile;
  return launchArgumentPath(await callHostCommand('get_launch_args'));
}

export async function checkLaunchArgs(onFirstScreen) {
  let filePath;
  try {
    filePath = await launchFilePath();
  } catch (error) {
    console.error('Asking for the launch file failed:', error);
    return false;
  }
  if (!filePath) return false;
  await loadMarkdownFile(filePath, { onFirstScreen });
  return true;
}

// -- File drop ---------------------------------------------------------------------

function openDroppedPaths(paths) {
  if (paths.length === 0) return;
  const filePath = firstMarkdownPath(paths);
  if (filePath) loadMarkdownFile(filePath);
  else showMessage(DROP_REFUSAL);
}

function handleBridgeDrop(app, payload) {
  switch (payload?.type) {
    case 'over':
      app.classList.add('drag-over');
      break;
    case 'leave':
      app.classList.remove('drag-over');
      break;
    case 'drop':
      app.classList.remove('drag-over');
      openDroppedPaths(payload.paths ?? []);
      break;
    default:
      // "enter": the highlight comes with the first "over".
      break;
  }
}

// A file dropped through the browser has no path: its text is shown as content.
async function openDroppedFile(files) {
  const dropped = [...(files ?? [])];
  const file = dropped.find((candidate) => hasMarkdownEnding(candidate.name));
  if (!file) {
    if (dropped.length > 0) showMessage(DROP_REFUSAL);
    return;
  }
  try {
    await loadMarkdownContent(await file.text(), file.name);
  } catch (error) {
    console.error('Reading the dropped file failed:', error);
  }
}

function installNativeDragDropFallback(app) {
  try {
    app.addEventListener('dragover', (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
      app.classList.add('drag-over');
    });
    app.addEventListener('dragleave', (event) => {
      event.preventDefault();
      if (!app.contains(event.relatedTarget)) app.classList.remove('drag-over');
    });
    app.addEventListener('drop', (event) => {
      event.preventDefault();
      app.classList.remove('drag-over');
      openDroppedFile(event.dataTransfer?.files);
    });
    nativeDragDropFallbackInitialized = true;
  } catch (error) {
    console.error('Installing the browser drop handling failed:', error);
  }
}

export async function setupDragAndDrop() {
  const app = document.querySelector('.app');
  if (!app || dragDropUnlisten || nativeDragDropFallbackInitialized) return;
  try {
    if (typeof hostBridge.subscribeFileDrop !== 'function') throw new Error('no file-drop subscription');
    dragDropUnlisten = await hostBridge.subscribeFileDrop((event) => handleBridgeDrop(app, event.payload));
  } catch (error) {
    console.warn('Dropped files come through the browser instead:', error);
    installNativeDragDropFallback(app);
  }
}

// -- A recent file  ----------------------------------------------------------------

export async function openRecentFile(filePath) {
  hideRecentFiles();
  if (!(await mayDropUnsavedEdits())) return;
  if (await loadMarkdownFile(filePath, { skipDirtyPrompt: true })) return;
  showMessage('无法打开文件。它可能已被移动或删除。');
  removeFromRecentFiles(filePath);
}

// -- New document ------------------------------------------------------------------

function hideDocumentScreens() {
  cancelDrawing(markdownContent);
  markdownContent.replaceChildren();
  welcomeScreen.style.display = 'none';
  velloquin.style.display = 'none';
  exportButtonGroup.style.display = 'none';
  hideZoomControls();
  editButton.style.display = 'none';
}

export async function createNewMarkdown() {
  try {
    if (documentState.isEditMode && documentState.isDirty && !(await hostBridge.showConfirmDialog(NEW_DOCUMENT_QUESTION))) return;
    leaveForAnotherDocument();
    if (documentState.filePath) await stopWatchingFile();
    if (isSearchDialogVisible) hideSearchDialog();
    setFilePath(null);
    showDocument('', '', NEW_DOCUMENT_TITLE);
    hideDocumentScreens();
    setPageTitle(NEW_DOCUMENT_TITLE);
    await enterEditMode();
  } catch (error) {
    showMessage('新建 Markdown 文档失败：' + messageOf(error));
  }
}
