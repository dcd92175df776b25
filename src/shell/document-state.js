// The document shown in the window. Every module reads it; only the functions here change it,
// so what can change the path, the text or the unsaved-changes mark is all in one place.

import { titleFromPath } from '/rules/document-title.js';

export const documentState = {
  filePath: null,
  title: '未命名',
  // The document's text as it is on disk (or as it was given), and the host's HTML for it.
  rawMarkdown: '',
  markdownContent: '',
  // The clean text in the editor's form, made once per clean text: the editor's text is
  // derived from it and shares its unchanged parts, so telling them apart is quick.
  cleanEditorText: null,
  cleanEditorTextSource: null,
  isDirty: false,
  isEditMode: false,
  hasExternalFileConflict: false,
};

// A document freshly read or given: nothing unsaved, nothing changed outside.
export function showDocument(rawMarkdown, html, title) {
  documentState.rawMarkdown = rawMarkdown;
  documentState.markdownContent = html;
  documentState.title = title;
  documentState.isDirty = false;
  documentState.hasExternalFileConflict = false;
}

export function markSaved(filePath, rawMarkdown, editorText) {
  documentState.filePath = filePath;
  documentState.title = titleFromPath(filePath);
  documentState.rawMarkdown = rawMarkdown;
  documentState.cleanEditorText = editorText;
  documentState.cleanEditorTextSource = rawMarkdown;
  documentState.hasExternalFileConflict = false;
}

export function rememberCleanEditorText(editorText, source) {
  documentState.cleanEditorText = editorText;
  documentState.cleanEditorTextSource = source;
}

export function setFilePath(filePath) {
  documentState.filePath = filePath;
}

export function setRenderedHtml(html) {
  documentState.markdownContent = html;
}

export function setDirty(isDirty) {
  documentState.isDirty = isDirty;
}

export function setEditMode(isEditMode) {
  documentState.isEditMode = isEditMode;
}

export function setExternalConflict(hasConflict) {
  documentState.hasExternalFileConflict = hasConflict;
}
