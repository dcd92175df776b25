import { codeBlocksIn, codeColouring } from '/document-view/code-colouring.js';
import { processMermaidDiagrams } from '/document-view/diagrams.js';
import { documentState, setRenderedHtml } from '/shell/document-state.js';
import { callHostCommand, markdownContent, scriptGlobal, textElement } from '/shell/page-shell.js';
import { drawDocument, whenDrawn } from '/document-view/document-view.js';

// ===================================================================================
// Reading view
// ===================================================================================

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

// Whether drawing the nodes would decorate them: code to colour, diagrams.
export function hasDecorationWork(root) {
  return codeBlocksIn(root).length > 0 || diagramBlocksIn(root).length > 0;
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

// A document about to go leaves nothing of a save to draw.
export function dropPendingRefresh() {
  pendingRefresh = null;
}
