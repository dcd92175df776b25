import {
  firstMarkdownPath, hasMarkdownEnding, launchArgumentPath, MARKDOWN_EXTENSIONS,
} from '/rules/file-paths.js';
import {
  parseRecentFiles, unexpiredRecentFiles, withoutRecentFile, withRecentFile,
} from '/rules/recent-files.js';
import { documentState, setFilePath, showDocument } from '/shell/document-state.js';
import { enterEditMode } from '/areas/editor.js';
import { hideSearchDialog, hideZoomControls, isSearchDialogVisible } from '/areas/find-and-zoom.js';
import {
  callHostCommand, chooseOpenPath, editButton, exportButtonGroup,
  hostBridge, markdownContent, messageOf, setPageTitle, showMessage, velloquin,
  welcomeScreen,
} from '/shell/page-shell.js';
import {
  leaveForAnotherDocument, loadMarkdownContent, loadMarkdownFile, mayDropUnsavedEdits, textElement,
} from '/areas/reading-view.js';
import { stopWatchingFile } from '/areas/saving.js';
import { cancelDrawing } from '/document-view/document-view.js';

// ===================================================================================
// Files and recent list
// ===================================================================================

const RECENT_FILES_KEY = 'velloquin_recentFiles';
// The open dialog and both save dialogs offer the same one filter.
export const MARKDOWN_FILTERS = [{ name: 'Markdown 文档', extensions: MARKDOWN_EXTENSIONS }];
const DROP_REFUSAL = '请拖入 Markdown 文件（.md、.markdown、.mdown 或 .mkd）。';
const NEW_DOCUMENT_QUESTION = '当前修改尚未保存，确定要新建 Markdown 文档吗？';
const NEW_DOCUMENT_TITLE = '未命名.md';

// The page's own, found before any document is shown.
const recentFilesButton = document.getElementById('recent-files-btn');
const pageSplitButtons = [...document.querySelectorAll('.split-button')];

let recentFilesDropdown = null;
let isRecentFilesVisible = false;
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

// -- Recent list -------------------------------------------------------------------

export function getRecentFiles() {
  try {
    return parseRecentFiles(localStorage.getItem(RECENT_FILES_KEY));
  } catch (error) {
    console.warn('The recent-files list cannot be read and counts as empty:', error);
    return [];
  }
}

function storeRecentFiles(update) {
  try {
    localStorage.setItem(RECENT_FILES_KEY, JSON.stringify(update(getRecentFiles())));
  } catch (error) {
    console.warn('The recent-files list could not be stored:', error);
  }
  updateRecentFilesUI();
}

export function addToRecentFiles(filePath, fileName) {
  storeRecentFiles((list) => withRecentFile(list, filePath, fileName, Date.now()));
}

export function removeFromRecentFiles(filePath) {
  storeRecentFiles((list) => withoutRecentFile(list, filePath));
}

// Only age counts: a file that is gone shows when the user picks it.
export function validateRecentFiles() {
  storeRecentFiles((list) => unexpiredRecentFiles(list, Date.now()));
}

export function clearRecentFiles() {
  try {
    localStorage.removeItem(RECENT_FILES_KEY);
  } catch (error) {
    console.warn('The recent-files list could not be cleared:', error);
  }
  updateRecentFilesUI();
  hideRecentFiles();
}

// -- Recent-files drop-down --------------------------------------------------------

function dropdownButton(className, text, tooltip, onClick) {
  const button = textElement('button', className, text);
  button.type = 'button';
  button.title = tooltip;
  button.addEventListener('click', onClick);
  return button;
}

async function openRecentFile(filePath) {
  hideRecentFiles();
  if (!(await mayDropUnsavedEdits())) return;
  if (await loadMarkdownFile(filePath, { skipDirtyPrompt: true })) return;
  showMessage('无法打开文件。它可能已被移动或删除。');
  removeFromRecentFiles(filePath);
}

function recentFileRow(entry) {
  const row = document.createElement('div');
  row.className = 'recent-file-item';
  row.dataset.path = encodeURIComponent(entry.path);
  const content = document.createElement('div');
  content.className = 'recent-file-content';
  // Set as text, never parsed: a name shows exactly as it is, "<" and "&" included.
  const name = textElement('div', 'recent-file-name', entry.name);
  name.title = entry.path;
  content.append(name, textElement('div', 'recent-file-path', entry.path));
  const remove = dropdownButton('recent-file-remove', '×', '从列表中移除', (event) => {
    // The row is rebuilt under the click, which must not count as a click elsewhere.
    event.stopPropagation();
    removeFromRecentFiles(entry.path);
  });
  row.append(content, remove);
  row.addEventListener('click', () => openRecentFile(entry.path));
  return row;
}

export function updateRecentFilesUI() {
  if (!recentFilesDropdown) return;
  const list = recentFilesDropdown.querySelector('.recent-files-list');
  const entries = getRecentFiles();
  if (entries.length === 0) {
    list.replaceChildren(textElement('div', 'recent-files-empty', '暂无最近打开的文件'));
    return;
  }
  list.replaceChildren(...entries.map(recentFileRow));
}

function hideRecentFilesOnOutsideClick(event) {
  if (!isRecentFilesVisible) return;
  const target = event.target;
  if (recentFilesDropdown.contains(target)) return;
  if ([recentFilesButton, ...pageSplitButtons].some((button) => button.contains(target))) return;
  hideRecentFiles();
}

function buildRecentFilesDropdown() {
  const dropdown = document.createElement('div');
  dropdown.className = 'recent-files-dropdown';
  const header = document.createElement('div');
  header.className = 'recent-files-header';
  header.append(
    textElement('span', 'recent-files-title', '最近打开'),
    dropdownButton('recent-files-close', '×', 'Close', hideRecentFiles),
  );
  const footer = document.createElement('div');
  footer.className = 'recent-files-footer';
  footer.appendChild(dropdownButton('recent-files-clear', '清空记录', '清空记录', clearRecentFiles));
  const list = document.createElement('div');
  list.className = 'recent-files-list';
  dropdown.append(header, list, footer);
  document.body.appendChild(dropdown);
  document.addEventListener('click', hideRecentFilesOnOutsideClick);
  return dropdown;
}

export function showRecentFiles() {
  if (!recentFilesDropdown) recentFilesDropdown = buildRecentFilesDropdown();
  updateRecentFilesUI();
  if (getRecentFiles().length === 0) return;
  const dropdown = recentFilesDropdown;
  isRecentFilesVisible = true;
  dropdown.style.display = 'block';
  const anchor = recentFilesButton.getBoundingClientRect();
  dropdown.style.top = `${anchor.bottom + 5}px`;
  dropdown.style.left = `${anchor.right}px`;
  // Its width is known only after layout; then its right edge meets the button's.
  setTimeout(() => {
    dropdown.style.left = `${anchor.right - dropdown.offsetWidth}px`;
  }, 0);
}

export function hideRecentFiles() {
  if (!recentFilesDropdown) return;
  recentFilesDropdown.style.display = 'none';
  isRecentFilesVisible = false;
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
