import { titleFromPath } from '/rules/document-title.js';
import { documentState, setFilePath, showDocument } from '/shell/document-state.js';
import { startWatchingFile, stopWatchingFile } from '/shell/file-watching.js';
import {
  callHostCommand, dismissThreeChoiceDialogs, editButton, exportButtonGroup, hostBridge,
  markdownContent, messageOf, setPageTitle, textElement, velloquin, welcomeScreen,
} from '/shell/page-shell.js';
import { cancelDrawing } from '/document-view/document-view.js';
import { leaveEditMode } from '/areas/editor.js';
import { hideSearchDialog, isSearchDialogVisible } from '/areas/find.js';
import { drawReadingView, dropPendingRefresh } from '/areas/reading-view.js';
import { addToRecentFiles } from '/areas/recent-files.js';
import { resetZoom, restoreZoomForFile, showZoomControls } from '/areas/zoom.js';

// ===================================================================================
// Loading a document
// ===================================================================================

const UNSAVED_EDITS_QUESTION = '当前修改尚未保存，确定要打开另一份文档吗？';

function showLoadingView() {
  cancelDrawing(markdownContent);
  markdownContent.replaceChildren(textElement('div', 'loading-notice', '正在加载…'));
  welcomeScreen.style.display = 'none';
  velloquin.style.display = 'block';
}

function showLoadFailure(heading, error) {
  const box = document.createElement('div');
  box.className = 'load-failure';
  box.append(textElement('h3', '', heading), textElement('p', '', messageOf(error)));
  cancelDrawing(markdownContent);
  markdownContent.replaceChildren(box);
}

// Another document takes the open one's place: what a save left to draw is dropped, and the
// view emptied, before the editor is left, so that leaving neither draws nor lays out a
// document about to go (laying out a 20 MB one kept the page from answering for 1.5 s).
export function leaveForAnotherDocument() {
  dropPendingRefresh();
  dismissThreeChoiceDialogs();
  if (!documentState.isEditMode) return;
  cancelDrawing(markdownContent);
  markdownContent.replaceChildren();
  leaveEditMode();
}

// What the header offers for a document with a file or content: edit, zoom and export.
export function showDocumentControls() {
  exportButtonGroup.style.display = 'inline-flex';
  editButton.style.display = 'inline-flex';
  showZoomControls();
}

export async function mayDropUnsavedEdits() {
  if (!(documentState.isEditMode && documentState.isDirty)) return true;
  return Boolean(await hostBridge.showConfirmDialog(UNSAVED_EDITS_QUESTION));
}

// Gives true when the document is shown, false when the user kept the unsaved edits or
// the load failed; never rejects.
// `onFirstScreen` is called once the document's first screen is drawn, before the rest
// of a long document is in.
export async function loadMarkdownFile(filePath, { skipDirtyPrompt = false, onFirstScreen = () => {} } = {}) {
  if (!skipDirtyPrompt && !(await mayDropUnsavedEdits())) return false;
  leaveForAnotherDocument();
  if (documentState.filePath) await stopWatchingFile();
  if (isSearchDialogVisible) hideSearchDialog();
  showLoadingView();
  try {
    const { raw, html } = await callHostCommand('read_markdown_document', { filePath });
    showDocument(raw, html, titleFromPath(filePath));
    const drawing = drawReadingView(html);
    setFilePath(filePath);
    restoreZoomForFile(filePath);
    await drawing.firstScreen;
    showDocumentControls();
    setPageTitle(documentState.title);
    addToRecentFiles(filePath, documentState.title);
    onFirstScreen();
    await startWatchingFile(filePath);
    await drawing.done;
    return true;
  } catch (error) {
    console.error('Loading the file failed:', error);
    showLoadFailure('文件加载失败', error);
    return false;
  }
}

// Shows Markdown that has no file under the given name; never rejects.
export async function loadMarkdownContent(markdownText, fileName) {
  if (!(await mayDropUnsavedEdits())) return;
  leaveForAnotherDocument();
  if (documentState.filePath) {
    await stopWatchingFile();
    setFilePath(null);
  }
  if (isSearchDialogVisible) hideSearchDialog();
  showLoadingView();
  try {
    const html = await callHostCommand('parse_markdown', { markdownContent: markdownText });
    showDocument(markdownText, html, fileName);
    const drawing = drawReadingView(html);
    resetZoom();
    await drawing.firstScreen;
    showDocumentControls();
    setPageTitle(fileName);
    await drawing.done;
  } catch (error) {
    console.error('Loading the content failed:', error);
    showLoadFailure('内容加载失败', error);
  }
}
