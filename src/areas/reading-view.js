import { titleFromPath } from '/rules/document-title.js';
import { linkClickAction } from '/rules/external-links.js';
import { codeBlocksIn, codeColouring } from '/document-view/code-colouring.js';
import { processMermaidDiagrams } from '/document-view/diagrams.js';
import { documentState, setFilePath, setRenderedHtml, showDocument } from '/shell/document-state.js';
import { leaveEditMode } from '/areas/editor.js';
import { addToRecentFiles } from '/areas/files.js';
import {
  hideSearchDialog, isSearchDialogVisible, resetZoom, restoreZoomForFile, showZoomControls,
} from '/areas/find-and-zoom.js';
import {
  callHostCommand, dismissThreeChoiceDialogs, editButton, exportButtonGroup, hostBridge,
  markdownContent, messageOf, scriptGlobal, setPageTitle, showMessage, velloquin, welcomeScreen,
} from '/shell/page-shell.js';
import { startWatchingFile, stopWatchingFile } from '/areas/saving.js';
import {
  cancelDrawing, drawDocument, elementById, whenDrawn,
} from '/document-view/document-view.js';

// ===================================================================================
// Reading view
// ===================================================================================

const UNSAVED_EDITS_QUESTION = '当前修改尚未保存，确定要打开另一份文档吗？';

// -- Link routing ------------------------------------------------------------------

export function setupExternalLinkHandling(container) {
  if (!container || container.dataset.externalLinkHandling === 'enabled') return;
  container.dataset.externalLinkHandling = 'enabled';
  container.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !container.contains(link)) return;
    if (followInPageLink(container, link, event)) return;
    const action = linkClickAction(link.getAttribute('href'), window.location.href);
    if (action.keep) return;
    event.preventDefault();
    if (!action.open) return;
    callHostCommand('open_external_url', { url: action.open }).catch((error) => {
      showMessage('无法打开浏览器链接：' + messageOf(error));
    });
  });
}

// An in-page link goes to the element of the document with its id, drawn first if it lies in
// a part of the document not drawn yet; never to an element of the page's own.
function followInPageLink(container, link, event) {
  const href = link.getAttribute('href').trim();
  if (!href.startsWith('#')) return false;
  event.preventDefault();
  let id = href.slice(1);
  try {
    id = decodeURIComponent(id);
  } catch {
    // Taken as written.
  }
  elementById(container, id)?.scrollIntoView({ block: 'start' });
  return true;
}

// -- Boxes shown in place of content -----------------------------------------------

export function textElement(tagName, className, text) {
  const element = document.createElement(tagName);
  if (className) element.className = className;
  element.textContent = text;
  return element;
}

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

// -- Image notices -----------------------------------------------------------------

function imageNotice(image) {
  const notice = document.createElement('div');
  notice.className = 'image-error-notice';
  notice.append(
    textElement('div', 'image-error-title', '📷 图片加载失败'),
    textElement('div', 'image-error-alt', image.getAttribute('alt') || '无图片说明'),
    textElement('div', 'image-error-source', image.src),
  );
  return notice;
}

function setupImageErrorHandling(root) {
  const images = root instanceof HTMLImageElement ? [root] : root.querySelectorAll('img');
  for (const image of images) {
    image.addEventListener('error', () => image.replaceWith(imageNotice(image)), { once: true });
  }
}

// -- Loading -----------------------------------------------------------------------

function diagramBlocksIn(root) {
  const blocks = [...root.querySelectorAll('code.language-mermaid')];
  if (root.matches('code.language-mermaid')) blocks.push(root);
  return blocks;
}

// What a load adds to the drawn blocks as they come into the page: image notices and diagrams
// the first time, code colouring each time a block still uncoloured comes (in the page for the
// first screen, by a worker past it), in the time between slices.
function readingViewDecoration() {
  let diagramBlocks = [];
  let diagramsSeen = 0;
  const colouring = scriptGlobal('highlightJsReady') === true && Boolean(scriptGlobal('hljs'))
    ? codeColouring() : null;
  return {
    addBlocks(blocks, beforeFirstScreen) {
      for (const { box, first } of blocks) {
        if (first) {
          setupImageErrorHandling(box);
          diagramBlocks.push(...diagramBlocksIn(box));
        }
        colouring?.add(codeBlocksIn(box), beforeFirstScreen);
      }
    },
    async drawDiagrams(isCurrent) {
      const blocks = diagramBlocks;
      diagramBlocks = [];
      await processMermaidDiagrams(blocks, diagramsSeen, isCurrent);
      diagramsSeen += blocks.length;
    },
    workUntil(deadline) {
      return colouring?.workUntil(deadline) ?? false;
    },
    nextWork() {
      return colouring.nextWork();
    },
  };
}

export function drawReadingView(html, decoration = readingViewDecoration()) {
  return drawDocument(markdownContent, html, { decoration });
}

// -- Catching up with a save -------------------------------------------------------

// After a save the reading view, hidden behind the editor, still holds the text as it was
// loaded. Drawing the saved text there at once put a second whole tree of a long document
// beside the live preview's (a 50 MB one never finished), and every save of a 20 MB one
// started minutes of drawing that competed with the typing. So the saved text is rendered
// and drawn only once the view is shown again or something reads it, once for any number
// of saves; only the text, without diagrams or colouring, which come with the next load.
// The saved text and, once asked for, the promise of its HTML; null when the view is current.
let pendingRefresh = null;

export function refreshReadingViewLater(markdownText) {
  pendingRefresh = { markdownText, html: null };
  if (!documentState.isEditMode) catchUpReadingView();
}

function reportFailedRefresh(error) {
  console.error('文件已保存，但刷新阅读视图失败：', error);
}

// Settles with the HTML, or null when rendering failed: the view then keeps what it holds.
function renderPendingRefresh(refresh) {
  refresh.html ??= callHostCommand('parse_markdown', { markdownContent: refresh.markdownText }).then((html) => {
    if (pendingRefresh === refresh) setRenderedHtml(html);
    return html;
  }, (error) => {
    if (pendingRefresh === refresh) {
      pendingRefresh = null;
      reportFailedRefresh(error);
    }
    return null;
  });
  return refresh.html;
}

// The host's HTML of the clean text; empty when there is nothing to show.
export async function renderedHtml() {
  if (pendingRefresh) await renderPendingRefresh(pendingRefresh);
  return documentState.markdownContent;
}

// Draws the text of the latest save if the view does not hold it yet; settles once that
// drawing has begun. Never rejects.
export async function catchUpReadingView() {
  if (!pendingRefresh) return;
  // Until the saved text's first slice is in, what the view holds is out of date: laying it
  // out only to replace it took a 20 MB document a second.
  markdownContent.hidden = true;
  try {
    for (let refresh = pendingRefresh; refresh; refresh = pendingRefresh) {
      const html = await renderPendingRefresh(refresh);
      // A later save, a load or a failure took its place.
      if (pendingRefresh !== refresh) continue;
      pendingRefresh = null;
      drawReadingView(html, null).done.catch(reportFailedRefresh);
    }
  } catch (error) {
    reportFailedRefresh(error);
  } finally {
    markdownContent.hidden = false;
  }
}

// Settles once the reading view holds its whole document, diagrams and colours included:
// find, print and the exports act on all of it.
export async function whenReadingViewDrawn() {
  await catchUpReadingView();
  await whenDrawn(markdownContent);
}

// Another document takes the open one's place: what a save left to draw is dropped, and the
// view emptied, before the editor is left, so that leaving neither draws nor lays out a
// document about to go (laying out a 20 MB one kept the page from answering for 1.5 s).
export function leaveForAnotherDocument() {
  pendingRefresh = null;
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
