import { exportDocumentText, exportFileName, isDarkSchemeRule } from '/rules/export-document.js';
import { withoutMarkdownEnding } from '/rules/file-paths.js';
import { documentState } from '/shell/document-state.js';
import {
  callHostCommand, chooseSavePath, exportButtonGroup, loadLocalScript, markdownContent,
  messageOf, scriptGlobal, showMessage, textElement,
} from '/shell/page-shell.js';
import { documentMarkup, holdWholeDocument } from '/document-view/document-view.js';
import { putBackStaleSearchMarks } from '/areas/find.js';
import { hasDecorationWork, renderedHtml, whenReadingViewDrawn } from '/areas/reading-view.js';
import { currentZoomLevel, updateZoomLevel } from '/areas/zoom.js';

// ===================================================================================
// Exports
// ===================================================================================

const NOTHING_TO_EXPORT_TEXT = '没有可导出的内容，请先打开一份 Markdown 文档。';

// -- Export menu -------------------------------------------------------------------

let exportDropdownMenu = null;

export function findExportMenu() {
  exportDropdownMenu = document.getElementById('export-dropdown-menu');
}
let isExportDropdownVisible = false;

function showExportDropdown() {
  exportDropdownMenu.classList.add('show');
  isExportDropdownVisible = true;
}

function hideExportDropdown() {
  exportDropdownMenu.classList.remove('show');
  isExportDropdownVisible = false;
}

function toggleExportDropdown() {
  if (isExportDropdownVisible) hideExportDropdown();
  else showExportDropdown();
}

export function wireExportMenu() {
  const items = [['export-html-btn', exportHtml], ['export-docx-btn', exportDocx], ['print-pdf-btn', printToPdf]];
  for (const [id, action] of items) {
    document.getElementById(id).addEventListener('click', () => {
      hideExportDropdown();
      action();
    });
  }
  // The arrow's own click must not reach the document, which would close the menu again.
  document.getElementById('export-dropdown-btn').addEventListener('click', (event) => {
    event.stopPropagation();
    toggleExportDropdown();
  });
  document.getElementById('export-main-btn').addEventListener('click', exportHtml);
  document.addEventListener('click', (event) => {
    if (isExportDropdownVisible && !exportButtonGroup.contains(event.target)) hideExportDropdown();
  });
}

// -- HTML export -------------------------------------------------------------------

// Every rule of every sheet in its light form, so that the file looks as the reading view
// does in the light theme: the dark code colours and the dark-scheme rules stay out.
function copiedStyleRules() {
  return [...document.styleSheets]
    .filter((sheet) => sheet.ownerNode?.id !== 'highlight-theme-dark')
    .map((sheet) => {
      try {
        return [...sheet.cssRules].filter((rule) => !isDarkSchemeRule(rule)).map((rule) => rule.cssText).join('\n');
      } catch {
        return '';
      }
    }).join('\n');
}

function generateSelfContainedHtml(content, title) {
  return exportDocumentText({
    content,
    title,
    copiedRules: copiedStyleRules(),
    generatedAt: new Date().toLocaleString(),
  });
}

async function exportHtml() {
  if (!(await renderedHtml())) {
    showMessage(NOTHING_TO_EXPORT_TEXT);
    return;
  }
  try {
    const filePath = await chooseSavePath({
      title: '导出 HTML',
      defaultPath: exportFileName(documentState.title, 'html'),
      filters: [{ name: 'HTML', extensions: ['html'] }],
    });
    if (!filePath) return;
    // The view as rendered: diagrams, colouring and image notices, never unsaved edits. Blocks
    // far from sight with code or diagrams are drawn for it, for their decoration.
    await whenReadingViewDrawn();
    const release = await holdWholeDocument(markdownContent, { only: hasDecorationWork });
    let content;
    try {
      putBackStaleSearchMarks();
      content = documentMarkup(markdownContent);
    } finally {
      release();
    }
    await callHostCommand('export_html_file', { filePath, htmlContent: generateSelfContainedHtml(content, documentState.title) });
    showMessage('HTML 已成功导出到：' + filePath);
  } catch (error) {
    showMessage('导出 HTML 失败：' + messageOf(error));
  }
}

// -- Print -------------------------------------------------------------------------

// Paper shows the reading view alone, unscaled, even while the editor hides it on screen;
// the editor and its unsaved text never reach paper.
const PRINT_STYLES = `@media print {
  .header { display: none !important; }
  .edit-mode-container { display: none !important; }
  .controls { display: none !important; }
  .zoom-controls { display: none !important; }
  .app { height: auto !important; }
  .main { display: block !important; overflow: visible !important; }
  .viewer { overflow: visible !important; display: block !important; }
  .content { max-width: none !important; margin: 0 !important; padding: 1rem !important; transform: none !important; width: 100% !important; }
  body { font-size: 12pt !important; line-height: 1.4 !important; color: black !important; background: white !important; }
  table { border-collapse: collapse !important; page-break-inside: avoid; }
  pre, code { background: #f5f5f5 !important; border: 1px solid #ddd !important; page-break-inside: avoid; }
  img { max-width: 100% !important; page-break-inside: avoid; }
  h1, h2, h3, h4, h5, h6 { page-break-after: avoid; color: black !important; }
  .mermaid-diagram-container { background: white !important; border: 1px solid #ddd !important; page-break-inside: avoid; }
}`;

const PRINT_SETTLE_MS = 1000;

async function printToPdf() {
  if (!(await renderedHtml())) {
    showMessage('没有可打印的内容，请先打开一份 Markdown 文档。');
    return;
  }
  // Paper gets the whole document, also while a long one is still drawing.
  await whenReadingViewDrawn();
  const release = await holdWholeDocument(markdownContent);
  putBackStaleSearchMarks();
  const zoomBeforePrint = currentZoomLevel;
  // Held, not looked up by its id again, which a document's element may carry too.
  let printStyles = null;
  try {
    if (zoomBeforePrint !== 100) updateZoomLevel(100);
    printStyles = textElement('style', '', PRINT_STYLES);
    printStyles.id = 'print-styles';
    document.head.appendChild(printStyles);
    window.print();
  } catch (error) {
    showMessage('打印失败：' + messageOf(error));
  } finally {
    // Also after a failed print, so that the reader gets the zoom back.
    setTimeout(() => {
      release();
      printStyles?.remove();
      if (zoomBeforePrint !== 100) updateZoomLevel(zoomBeforePrint);
    }, PRINT_SETTLE_MS);
  }
}

// -- Word export -------------------------------------------------------------------

const NO_ORIGINAL_MARKDOWN_TEXT = 'Could not retrieve original markdown content';

// PizZip must be present before the docx library runs.
const DOCX_SCRIPTS = [
  ['/vendor/pizzip.min.js', () => scriptGlobal('PizZip')],
  ['/vendor/docx.iife.js', () => scriptGlobal('docx')],
  ['/areas/docx-generator.js', () => scriptGlobal('docxReady') === true && scriptGlobal('generateDocxFromMarkdown')],
];

// Gives the generator's function, the last script's.
async function ensureDocxLoaded() {
  let provided;
  for (const [path, isReady] of DOCX_SCRIPTS) provided = await loadLocalScript(path, isReady);
  return provided;
}

// The text on disk: edits not yet saved are not exported.
async function getOriginalMarkdownContent() {
  if (!documentState.filePath) throw new Error(NO_ORIGINAL_MARKDOWN_TEXT);
  let text;
  try {
    text = await callHostCommand('read_file_content', { filePath: documentState.filePath });
  } catch (error) {
    console.warn('Reading the file for the Word export failed:', error);
  }
  if (!text) throw new Error(NO_ORIGINAL_MARKDOWN_TEXT);
  return text;
}

function wordExportFailureText(error) {
  const detail = error?.message || (typeof error === 'string' && error) || '未知错误';
  return '导出 Word 文档失败：' + detail;
}

async function exportDocx() {
  if (!(await renderedHtml())) {
    showMessage(NOTHING_TO_EXPORT_TEXT);
    return;
  }
  try {
    const generateDocxFromMarkdown = await ensureDocxLoaded();
    const markdownText = await getOriginalMarkdownContent();
    const bytes = await generateDocxFromMarkdown(markdownText, withoutMarkdownEnding(documentState.title));
    if (!bytes || bytes.length === 0) throw new Error('Generated DOCX is empty');
    const filePath = await chooseSavePath({
      title: '导出 Word 文档',
      defaultPath: exportFileName(documentState.title, 'docx'),
      filters: [{ name: 'Word Document', extensions: ['docx'] }],
    });
    if (!filePath) return;
    await callHostCommand('export_docx_file', { filePath, docxBytes: Array.from(bytes) });
    showMessage('Word 文档已成功导出到：' + filePath);
  } catch (error) {
    showMessage(wordExportFailureText(error));
  }
}
