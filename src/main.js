// Quillmere's page: one document per window, rendered by the host and shown here.
// Sections follow the order in which the page starts.

import { pageTitle, titleFromPath } from '/document-title.js';
import { externalLinkUrl } from '/external-links.js';
import { shortcutActions } from '/keyboard-shortcuts.js';

// ===================================================================================
// Shell and host bridge
// ===================================================================================

// Without the bridge nothing the page offers can work; stopping here leaves the
// Welcome screen inert until the host's fallback shows the window.
const hostBridge = window.hostBridge;
if (!hostBridge) {
  throw new Error('hostBridge is not available; the page stays inert');
}
const callHostCommand = hostBridge.callHostCommand.bind(hostBridge);

// -- Document state ----------------------------------------------------------------

let currentFilePath = null;
let currentTitle = '未命名';
let currentRawMarkdown = '';
let currentMarkdownContent = '';
let isDirty = false;
let isEditMode = false;
let hasExternalFileConflict = false;
let isSafetyDialogOpen = false;
let allowWindowClose = false;
let isCloseDecisionActive = false;

let welcomeScreen = null;
let velloquin = null;
let markdownContent = null;
let exportButtonGroup = null;
let editButton = null;

// Host refusals arrive as plain texts, other failures as errors.
function messageOf(error) {
  return error?.message || String(error);
}

function showMessage(text) {
  hostBridge.showMessageDialog(text);
}

function setPageTitle(documentTitle) {
  document.title = pageTitle(documentTitle);
}

// -- Lazy script loader ------------------------------------------------------------

const scriptLoads = new Map();

export function loadLocalScript(path, isReady) {
  if (isReady()) return Promise.resolve();
  const known = scriptLoads.get(path);
  if (known) return known;
  const load = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = path;
    script.async = true;
    script.addEventListener('load', () => {
      if (isReady()) resolve();
      else reject(new Error('组件未就绪：' + path));
    });
    script.addEventListener('error', () => reject(new Error('组件加载失败：' + path)));
    document.head.appendChild(script);
  }).catch((error) => {
    // Forget the failure so that the next call tries again.
    scriptLoads.delete(path);
    throw error;
  });
  scriptLoads.set(path, load);
  return load;
}

// -- Main window -------------------------------------------------------------------

async function revealMainWindow() {
  if (typeof hostBridge.showMainWindow !== 'function') {
    throw new Error('窗口显示接口不可用');
  }
  await hostBridge.showMainWindow();
}

// -- Three-choice dialog -----------------------------------------------------------

function buildDialogButton(choice, finish) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = choice.label;
  button.className = `safety-dialog-button ${choice.kind || 'secondary'}`;
  button.addEventListener('click', () => finish(choice.value));
  return button;
}

// Gives the value of the chosen DialogChoice; Escape gives "cancel" whatever the choices.
export function showThreeChoiceDialog({ title, message, choices }) {
  isSafetyDialogOpen = true;
  return new Promise((resolve) => {
    const overlay = document.createElement('div');
    overlay.className = 'safety-dialog-overlay';
    const dialog = document.createElement('section');
    dialog.className = 'safety-dialog';
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    dialog.setAttribute('aria-labelledby', 'safety-dialog-title');
    const heading = document.createElement('h2');
    heading.id = 'safety-dialog-title';
    heading.textContent = title;
    const text = document.createElement('p');
    text.textContent = message;
    const actions = document.createElement('div');
    actions.className = 'safety-dialog-actions';

    const onKeyDown = (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      finish('cancel');
    };
    function finish(value) {
      document.removeEventListener('keydown', onKeyDown, true);
      overlay.remove();
      isSafetyDialogOpen = false;
      resolve(value);
    }

    for (const choice of choices) actions.appendChild(buildDialogButton(choice, finish));
    dialog.append(heading, text, actions);
    overlay.appendChild(dialog);
    document.body.appendChild(overlay);
    document.addEventListener('keydown', onKeyDown, true);
    actions.querySelector('.safety-dialog-button.primary')?.focus();
  });
}

// -- Close guard -------------------------------------------------------------------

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
  if (allowWindowClose || !isDirty) return;
  request.preventDefault();
  if (isCloseDecisionActive || isSafetyDialogOpen) return;
  isCloseDecisionActive = true;
  try {
    const choice = await showThreeChoiceDialog({
      title: '保存对 Markdown 文件的修改吗？',
      message: `“${currentTitle}”包含尚未保存的修改。关闭前可以保存，也可以放弃这些修改。`,
      choices: CLOSE_CHOICES,
    });
    // Until the page can save, "save" keeps the window open like "cancel": closing
    // would lose the edits.
    if (choice !== 'discard') return;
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
const SHORTCUT_HANDLERS = {};

function handleShortcutKey(event) {
  const state = { isEditMode, isSearchDialogVisible: false };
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
// Reading view
// ===================================================================================

const LARGE_DOCUMENT_THRESHOLD = 512 * 1024;
const MERMAID_SCRIPT = '/vendor/mermaid.min.js';
const UNSAVED_EDITS_QUESTION = '当前修改尚未保存，确定要打开另一份文档吗？';

let mermaidInitialized = false;

// -- Sanitiser ---------------------------------------------------------------------

const SANITIZER_CONFIG = {
  ALLOWED_TAGS: [
    'p', 'br', 'strong', 'em', 'b', 'i', 'u', 's', 'del', 'ins', 'ul', 'ol', 'li', 'dl', 'dt', 'dd',
    'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'pre', 'code', 'kbd', 'samp', 'var',
    'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'a', 'img', 'figure', 'figcaption',
    'div', 'span', 'hr', 'sup', 'sub', 'details', 'summary',
    'svg', 'g', 'path', 'text', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon',
  ],
  ALLOWED_ATTR: [
    'href', 'title', 'alt', 'src', 'width', 'height', 'class', 'id', 'style', 'target', 'rel',
    'data-search-result',
    'viewBox', 'xmlns', 'x', 'y', 'cx', 'cy', 'r', 'rx', 'ry', 'fill', 'stroke', 'stroke-width',
    'd', 'transform', 'text-anchor', 'font-family', 'font-size', 'font-weight',
  ],
  ALLOW_DATA_ATTR: false,
  ALLOW_UNKNOWN_PROTOCOLS: false,
  // DOMPurify's own pattern with file: and data:, which the host uses for local images.
  ALLOWED_URI_REGEXP: /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|cid|xmpp|file|data):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i,
  FORBID_TAGS: ['script', 'object', 'embed', 'form', 'input', 'button', 'textarea', 'select', 'iframe'],
  FORBID_ATTR: ['onerror', 'onload', 'onclick', 'onmouseover', 'onfocus', 'onblur', 'onchange', 'onsubmit'],
};

const DIAGRAM_SANITIZER_CONFIG = {
  USE_PROFILES: { svg: true, svgFilters: false },
  FORBID_TAGS: ['script', 'style', 'foreignObject', 'a'],
  FORBID_ATTR: ['href', 'xlink:href', 'style'],
};

function escapeHtml(text) {
  return String(text)
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

export function sanitizeHTML(html) {
  if (!window.DOMPurify) {
    console.warn('DOMPurify not available, using safe fallback');
    return escapeHtml(html);
  }
  return window.DOMPurify.sanitize(html, SANITIZER_CONFIG);
}

// A separate instance, so that its hook never touches the document sanitiser.
let diagramPurifier = null;

function sanitizeDiagram(svg) {
  if (!window.DOMPurify) return '';
  if (!diagramPurifier) {
    diagramPurifier = window.DOMPurify(window);
    diagramPurifier.addHook('uponSanitizeAttribute', (node, data) => {
      if (/^on/i.test(data.attrName)) data.keepAttr = false;
    });
  }
  return diagramPurifier.sanitize(svg, DIAGRAM_SANITIZER_CONFIG);
}

// -- Link routing ------------------------------------------------------------------

export function setupExternalLinkHandling(container) {
  if (!container || container.dataset.externalLinkHandling === 'enabled') return;
  container.dataset.externalLinkHandling = 'enabled';
  container.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !container.contains(link)) return;
    const url = externalLinkUrl(link.getAttribute('href'), window.location.href);
    if (!url) return;
    event.preventDefault();
    callHostCommand('open_external_url', { url }).catch((error) => {
      showMessage('无法打开浏览器链接：' + messageOf(error));
    });
  });
}

// -- Boxes shown in place of content -----------------------------------------------

function textElement(tagName, className, text) {
  const element = document.createElement(tagName);
  if (className) element.className = className;
  element.textContent = text;
  return element;
}

function showLoadingView() {
  markdownContent.replaceChildren(textElement('div', 'loading-notice', '正在加载…'));
  welcomeScreen.style.display = 'none';
  velloquin.style.display = 'block';
}

function showLoadFailure(heading, error) {
  const box = document.createElement('div');
  box.className = 'load-failure';
  box.append(textElement('h3', '', heading), textElement('p', '', messageOf(error)));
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

function setupImageErrorHandling() {
  for (const image of markdownContent.querySelectorAll('img')) {
    image.addEventListener('error', () => image.replaceWith(imageNotice(image)), { once: true });
  }
}

// -- Diagrams ----------------------------------------------------------------------

function configureMermaid() {
  if (mermaidInitialized) return;
  try {
    window.mermaid.initialize({
      startOnLoad: false,
      theme: 'default',
      securityLevel: 'strict',
      htmlLabels: false,
      flowchart: { htmlLabels: false, useMaxWidth: true },
      sequence: { useMaxWidth: true, wrap: true },
      gantt: {
        useMaxWidth: true,
        fontSize: 12,
        sectionFontSize: 13,
        barHeight: 24,
        barGap: 6,
        leftPadding: 100,
        rightPadding: 100,
        topPadding: 50,
        titleTopMargin: 25,
      },
    });
    mermaidInitialized = true;
  } catch (error) {
    console.error('Mermaid configuration failed:', error);
  }
}

function diagramErrorBox(source, error) {
  const box = document.createElement('div');
  box.className = 'mermaid-error';
  const details = document.createElement('details');
  details.className = 'mermaid-error-source';
  const sourceBlock = document.createElement('pre');
  sourceBlock.appendChild(textElement('code', '', source));
  details.append(textElement('summary', '', '显示图表源码'), sourceBlock);
  box.append(
    textElement('strong', 'mermaid-error-title', '📊 Mermaid 图表渲染失败'),
    textElement('div', 'mermaid-error-summary', '无法渲染图表'),
    textElement('div', 'mermaid-error-message', error?.message || '未知错误'),
    details,
  );
  return box;
}

// mermaid leaves its scratch element in the body when a drawing fails.
function removeDiagramScratch(id) {
  document.getElementById(id)?.remove();
  document.getElementById('d' + id)?.remove();
}

// mermaid caps a diagram at its natural width with an inline style that the diagram
// sanitiser removes; without the cap a small diagram grows to the box's full width.
function keepNaturalWidth(svg) {
  const width = svg?.viewBox?.baseVal?.width;
  if (width > 0) svg.style.maxWidth = `${width}px`;
}

async function drawDiagram(block, index) {
  const source = block.textContent;
  const target = block.closest('pre') || block;
  const id = `mermaid-diagram-${Date.now()}-${index}`;
  try {
    const { svg } = await window.mermaid.render(id, source);
    const container = document.createElement('div');
    container.className = 'mermaid-diagram-container';
    container.innerHTML = sanitizeDiagram(svg);
    keepNaturalWidth(container.querySelector('svg'));
    target.replaceWith(container);
  } catch (error) {
    removeDiagramScratch(id);
    console.error('Mermaid diagram failed:', error);
    target.replaceWith(diagramErrorBox(source, error));
  }
}

async function processMermaidDiagrams() {
  // Drawing one SVG per diagram costs too much on large documents; the code stays.
  if (currentRawMarkdown.length >= LARGE_DOCUMENT_THRESHOLD) return;
  const blocks = [...markdownContent.querySelectorAll('code.language-mermaid')];
  if (blocks.length === 0) return;
  try {
    await loadLocalScript(MERMAID_SCRIPT, () => typeof window.mermaid !== 'undefined');
  } catch (error) {
    console.error('Mermaid could not be loaded:', error);
    return;
  }
  configureMermaid();
  for (const [index, block] of blocks.entries()) {
    await drawDiagram(block, index);
  }
}

// -- Code colouring ----------------------------------------------------------------

function declaredLanguage(code) {
  const languageClass = [...code.classList].find((name) => name.startsWith('language-'));
  return languageClass ? languageClass.slice('language-'.length) : null;
}

function applySyntaxHighlighting() {
  const hljs = window.hljs;
  if (!window.highlightJsReady || !hljs) return;
  for (const code of markdownContent.querySelectorAll('pre code:not(.hljs)')) {
    if (code.closest('.mermaid-diagram-container, .mermaid-error')) continue;
    const language = declaredLanguage(code);
    if (language !== null && !hljs.getLanguage(language)) continue;
    try {
      hljs.highlightElement(code);
    } catch (error) {
      console.error('Code block colouring failed:', error);
    }
  }
}

// -- Loading -----------------------------------------------------------------------

async function decorateReadingView() {
  setupImageErrorHandling();
  await processMermaidDiagrams();
  applySyntaxHighlighting();
}

function showDocumentControls() {
  exportButtonGroup.style.display = 'inline-flex';
  editButton.style.display = 'inline-flex';
}

async function mayDropUnsavedEdits() {
  if (!(isEditMode && isDirty)) return true;
  return Boolean(await hostBridge.showConfirmDialog(UNSAVED_EDITS_QUESTION));
}

// Gives true when the document is shown, false when the user kept the unsaved edits or
// the load failed; never rejects.
export async function loadMarkdownFile(filePath, { skipDirtyPrompt = false } = {}) {
  if (!skipDirtyPrompt && !(await mayDropUnsavedEdits())) return false;
  showLoadingView();
  try {
    const { raw, html } = await callHostCommand('read_markdown_document', { filePath });
    currentRawMarkdown = raw;
    currentMarkdownContent = html;
    currentTitle = titleFromPath(filePath);
    isDirty = false;
    hasExternalFileConflict = false;
    markdownContent.innerHTML = sanitizeHTML(html);
    currentFilePath = filePath;
    await decorateReadingView();
    showDocumentControls();
    setPageTitle(currentTitle);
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
  currentFilePath = null;
  showLoadingView();
  try {
    const html = await callHostCommand('parse_markdown', { markdownContent: markdownText });
    currentMarkdownContent = html;
    currentRawMarkdown = markdownText;
    currentTitle = fileName;
    isDirty = false;
    hasExternalFileConflict = false;
    markdownContent.innerHTML = sanitizeHTML(html);
    await decorateReadingView();
    showDocumentControls();
    setPageTitle(fileName);
  } catch (error) {
    console.error('Loading the content failed:', error);
    showLoadFailure('内容加载失败', error);
  }
}

// ===================================================================================
// Start-up
// ===================================================================================

const STARTUP_FAILURE_TEXT = '启动未完成，请重新打开程序；如果问题持续，请联系官方客服。';

async function initializePage() {
  welcomeScreen = document.getElementById('welcome-screen');
  velloquin = document.getElementById('velloquin');
  markdownContent = document.getElementById('markdown-content');
  setupExternalLinkHandling(markdownContent);
  exportButtonGroup = document.getElementById('export-button-group');
  editButton = document.getElementById('edit-btn');

  await setupWindowCloseProtection();
  installKeyboardDispatcher();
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
}

document.addEventListener('DOMContentLoaded', startApplication);
