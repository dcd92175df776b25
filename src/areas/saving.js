import { conflictCopyDefaultPath, firstSaveName, isSameFilePath } from '/rules/file-paths.js';
import { textToSave } from '/rules/line-breaks.js';
import {
  documentState, markSaved, setDirty, setExternalConflict,
} from '/shell/document-state.js';
import { startWatchingFile, stopWatchingFile } from '/shell/file-watching.js';
import {
  callHostCommand, chooseSavePath, MARKDOWN_FILTERS, messageOf, setPageTitle, showMessage,
  showThreeChoiceDialog,
} from '/shell/page-shell.js';
import { loadMarkdownFile, showDocumentControls } from '/areas/document-loading.js';
import {
  editorFileName, editorText, enterEditMode, saveMarkdownButton, updateEditorState, updateSaveStatus,
} from '/areas/editor.js';
import { refreshReadingViewLater } from '/areas/reading-view.js';
import { addToRecentFiles } from '/areas/recent-files.js';

// ===================================================================================
// Saving and outside changes
// ===================================================================================

// Reports of one outside write come in bursts; the rest of a burst after a reload is dropped.
const EXTERNAL_EVENT_QUIET_MS = 500;

const SAVE_OVER_CHANGE_QUESTION = {
  title: '文件已被其他程序修改',
  message: '直接保存会覆盖磁盘上的外部修改。建议另存为副本，以同时保留两个版本。',
  choices: [
    { value: 'copy', label: '另存为副本', kind: 'primary' },
    { value: 'overwrite', label: '覆盖外部版本', kind: 'danger' },
    { value: 'cancel', label: '取消', kind: 'secondary' },
  ],
};

const OUTSIDE_CHANGE_QUESTION = {
  title: '检测到外部文件修改',
  message: '当前编辑内容尚未保存，同时磁盘文件已被其他程序修改。建议另存为副本，以避免丢失任一版本。',
  choices: [
    { value: 'copy', label: '另存为副本', kind: 'primary' },
    { value: 'reload', label: '加载外部版本', kind: 'danger' },
    { value: 'cancel', label: '暂不处理', kind: 'secondary' },
  ],
};

let ignoreExternalEventsUntil = 0;
let isResolvingExternalChange = false;
// A report arrived while reports were dropped; it may stand for a later write than the one shown.
let hasDeferredExternalChange = false;
let deferredChangeTimer = null;

// -- Saving ------------------------------------------------------------------------

// The one writer of the document state after a save; never rejects. `watchAgain` starts the
// watch anew after the save even when the path stays the same.
async function persistMarkdownFile(filePath, { watchAgain = false } = {}) {
  updateSaveStatus('正在保存…', 'saving');
  const previousPath = documentState.filePath;
  const savedDoc = editorText.doc();
  const markdownText = textToSave(savedDoc.toString(), documentState.rawMarkdown);
  try {
    await callHostCommand('save_markdown_file', { filePath, markdownContent: markdownText });
  } catch (error) {
    updateSaveStatus('保存失败', 'error');
    showMessage('保存文件失败：' + messageOf(error));
    return false;
  }
  markSaved(filePath, markdownText, savedDoc);
  const isWatched = (!watchAgain && isSameFilePath(previousPath, filePath)) || (await startWatchingFile(filePath));

  editorFileName.textContent = documentState.title;
  setDirty(false);
  setPageTitle(documentState.title);
  if (isWatched) updateSaveStatus('刚刚保存', 'saved');
  else updateSaveStatus('已保存，但文件监控启动失败', 'error');
  saveMarkdownButton.disabled = true;
  addToRecentFiles(filePath, documentState.title);
  // A new document's first save gives it a file: the reading view then offers what it
  // offers for an opened one.
  showDocumentControls();
  refreshReadingViewLater(markdownText);
  // Text typed while the host was writing is not saved yet.
  if (editorText.doc() !== savedDoc) updateEditorState();
  return true;
}

async function saveMarkdownAsConflictCopy() {
  const filePath = await chooseSavePath({
    title: '将当前修改另存为副本',
    defaultPath: conflictCopyDefaultPath(documentState.filePath, new Date()),
    filters: MARKDOWN_FILTERS,
  });
  if (!filePath) return false;
  return persistMarkdownFile(filePath);
}

export async function saveMarkdown() {
  // An outside write still waiting for its quiet window to end is settled first.
  if (hasDeferredExternalChange && documentState.filePath && !documentState.hasExternalFileConflict && (await isDeferredChangeUnseen())) {
    setExternalConflict(true);
  }
  if (documentState.hasExternalFileConflict && documentState.filePath) {
    const choice = await showThreeChoiceDialog(SAVE_OVER_CHANGE_QUESTION);
    if (choice === 'copy') return saveMarkdownAsConflictCopy();
    if (choice !== 'overwrite') return false;
    return overwriteOutsideVersion(documentState.filePath);
  }
  let filePath = documentState.filePath;
  if (!filePath) {
    filePath = await chooseSavePath({
      title: '保存 Markdown 文件',
      defaultPath: firstSaveName(documentState.title),
      filters: MARKDOWN_FILTERS,
    });
    if (!filePath) return false;
  }
  return persistMarkdownFile(filePath);
}

// The user's word: whatever file the path leads to now is the one to write. The host writes no
// other file than the one its watch holds, so the watch lets go of it for the save.
async function overwriteOutsideVersion(filePath) {
  await stopWatchingFile();
  const saved = await persistMarkdownFile(filePath, { watchAgain: true });
  // The conflict stays, so the watch may hold whatever is there now.
  if (!saved) await startWatchingFile(filePath);
  return saved;
}

// -- Outside changes ---------------------------------------------------------------

async function reloadExternallyChangedFile(filePath) {
  const wasEditing = documentState.isEditMode;
  // The editor's text gives way to the file's; the loader leaves the editor.
  if (wasEditing) setDirty(false);
  // Back in the editor once the new text's first screen is drawn: the rest of a long
  // document goes on drawing in the hidden reading view.
  let reentry = null;
  const onFirstScreen = () => {
    if (wasEditing) reentry = enterEditMode();
  };
  const loaded = await loadMarkdownFile(filePath, { skipDirtyPrompt: true, onFirstScreen });
  await reentry;
  if (!loaded) return;
  ignoreExternalEventsUntil = Date.now() + EXTERNAL_EVENT_QUIET_MS;
}

async function saveConflictCopySettled() {
  try {
    return await saveMarkdownAsConflictCopy();
  } catch (error) {
    console.error('The save dialog failed:', error);
    return false;
  }
}

async function askAboutOutsideChange(filePath) {
  setExternalConflict(true);
  updateSaveStatus('检测到外部修改，请选择如何处理', 'error');
  const choice = await showThreeChoiceDialog(OUTSIDE_CHANGE_QUESTION);
  if (choice === 'reload') {
    setExternalConflict(false);
    await reloadExternallyChangedFile(filePath);
    return;
  }
  if (choice === 'copy' && (await saveConflictCopySettled())) return;
  // The flag stays, so the next save asks before it overwrites the outside version.
  updateSaveStatus('外部修改冲突尚未处理', 'error');
}

// The host's watch is not moved to another file by a start on its own path (a link put in the
// file's place, say), while such a path still opens. A path that opens nothing any more is
// reloaded as any other, and the load fails.
async function leadsToAnotherFile(filePath) {
  if (await startWatchingFile(filePath)) return false;
  try {
    await callHostCommand('read_file_content', { filePath });
    return true;
  } catch {
    return false;
  }
}

// Another file is not shown under the open document's name: the document stays as it was, and
// the next save asks before it writes.
function keepOutsideChangeUnsettled() {
  setExternalConflict(true);
  updateSaveStatus('外部修改冲突尚未处理', 'error');
}

// Whether the file now differs from the text last loaded or saved, which is what a deferred
// report can stand for; the report is used up either way.
async function isDeferredChangeUnseen() {
  hasDeferredExternalChange = false;
  const filePath = documentState.filePath;
  try {
    const text = await callHostCommand('read_file_content', { filePath });
    return filePath === documentState.filePath && text !== documentState.rawMarkdown;
  } catch (error) {
    console.error('Reading the file after a deferred outside change failed:', error);
    return false;
  }
}

async function handleDeferredChange() {
  deferredChangeTimer = null;
  if (!hasDeferredExternalChange || isResolvingExternalChange || !documentState.filePath) return;
  // An unsettled conflict already stands for every later write: the next save asks.
  if (documentState.hasExternalFileConflict) {
    hasDeferredExternalChange = false;
    return;
  }
  if (Date.now() < ignoreExternalEventsUntil) {
    scheduleDeferredChange();
    return;
  }
  if (await isDeferredChangeUnseen()) await handleFileChange(documentState.filePath);
}

function scheduleDeferredChange() {
  clearTimeout(deferredChangeTimer);
  deferredChangeTimer = setTimeout(() => {
    handleDeferredChange().catch((error) => console.error('Handling an outside change failed:', error));
  }, Math.max(0, ignoreExternalEventsUntil - Date.now()));
}

// Reports are dropped in the quiet window and while another is handled, but never lost: a
// later write in that time (a second save, a writer that writes in parts) is handled once
// the window ends.
function deferExternalChange() {
  hasDeferredExternalChange = true;
  if (!isResolvingExternalChange) scheduleDeferredChange();
}

export async function handleFileChange(filePath) {
  if (!isSameFilePath(filePath, documentState.filePath)) return;
  if (Date.now() < ignoreExternalEventsUntil || isResolvingExternalChange) {
    deferExternalChange();
    return;
  }
  if (documentState.hasExternalFileConflict) {
    updateSaveStatus('磁盘文件仍存在外部修改冲突', 'error');
    return;
  }
  // Set before the first wait, so that a burst of reports gives one question or one reload.
  isResolvingExternalChange = true;
  try {
    if (documentState.isEditMode && documentState.isDirty) await askAboutOutsideChange(filePath);
    else if (await leadsToAnotherFile(filePath)) keepOutsideChangeUnsettled();
    else await reloadExternallyChangedFile(filePath);
  } finally {
    isResolvingExternalChange = false;
    if (hasDeferredExternalChange) scheduleDeferredChange();
  }
}
