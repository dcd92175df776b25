// Quillmere's page: one document per window, rendered by the host and shown here.
// Sections follow the order in which the page starts.

import { hasLongMarkRun, hiddenMarkRanges } from '/combining-marks.js';
import { isWorthColouring } from '/code-colouring-limits.js';
import { pageTitle, titleFromPath } from '/document-title.js';
import {
  DEFAULT_EDITOR_SPLIT,
  MAX_EDITOR_SPLIT,
  MIN_EDITOR_SPLIT,
  createScrollPairSynchronizer,
  historySnapshotBytes,
  normalizeEditorSplit,
  previewRenderDelay,
  shouldMergeHistory,
  splitFromPointer,
  storedEditorSplit,
  trimHistoryToLimits,
  LARGE_DOCUMENT_THRESHOLD,
} from '/editor-safety.js';
import { exportDocumentText, exportFileName, isDarkSchemeRule } from '/export-document.js';
import { linkClickAction } from '/external-links.js';
import {
  MARKDOWN_EXTENSIONS, conflictCopyDefaultPath, firstMarkdownPath, firstSaveName, hasMarkdownEnding,
  isSameFilePath, launchArgumentPath, withoutMarkdownEnding,
} from '/file-paths.js';
import { cleanSearchInput, matchRanges } from '/find-in-page.js';
import { textToSave } from '/line-breaks.js';
import { applyMarkdownFormat } from '/markdown-formatting.js';
import { changedRange, chunksOfBlocks } from '/preview-blocks.js';
import {
  parseRecentFiles, unexpiredRecentFiles, withRecentFile, withoutRecentFile,
} from '/recent-files.js';
import { isTabKey, shortcutActions } from '/keyboard-shortcuts.js';
import { MAX_ZOOM, MIN_ZOOM, ZOOM_STEP, clampZoomLevel, zoomedContentStyle } from '/zoom-level.js';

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
const chooseOpenPath = hostBridge.chooseOpenPath.bind(hostBridge);
const chooseSavePath = hostBridge.chooseSavePath.bind(hostBridge);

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

// A global that a script defined, or undefined. An element with that id in a document is a
// named property of the window too, so a plain read would take the element for the library:
// only the window's own properties count.
function scriptGlobal(name) {
  return Object.hasOwn(window, name) ? window[name] : undefined;
}

const scriptLoads = new Map();

// isReady gives what the script provides (the library) once it has run, else a false value;
// the load resolves to that, and callers keep it rather than reading the window again.
export function loadLocalScript(path, isReady) {
  const ready = isReady();
  if (ready) return Promise.resolve(ready);
  const known = scriptLoads.get(path);
  if (known) return known;
  const load = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = path;
    script.async = true;
    script.addEventListener('load', () => {
      const provided = isReady();
      if (provided) resolve(provided);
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

// How to finish each dialog on screen; each one asks about the document being shown.
const openDialogFinishers = new Set();

// Answers every open question "cancel": it was about a document that is being replaced.
function dismissThreeChoiceDialogs() {
  for (const finish of [...openDialogFinishers]) finish('cancel');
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
      openDialogFinishers.delete(finish);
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
    openDialogFinishers.add(finish);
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
  const state = { isEditMode, isSearchDialogVisible };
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

const MERMAID_SCRIPT = '/vendor/mermaid.min.js';
const UNSAVED_EDITS_QUESTION = '当前修改尚未保存，确定要打开另一份文档吗？';

let mermaidInitialized = false;
// The diagram library as its script defined it; null until the first document with a diagram.
let mermaid = null;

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
  const purifier = scriptGlobal('DOMPurify');
  if (!purifier) {
    console.warn('DOMPurify not available, using safe fallback');
    return escapeHtml(html);
  }
  return purifier.sanitize(html, SANITIZER_CONFIG);
}

// A separate instance, so that its hook never touches the document sanitiser.
let diagramPurifier = null;

function sanitizeDiagram(svg) {
  const purifier = scriptGlobal('DOMPurify');
  if (!purifier) return '';
  if (!diagramPurifier) {
    diagramPurifier = purifier(window);
    diagramPurifier.addHook('uponSanitizeAttribute', (node, data) => {
      if (/^on/i.test(data.attrName)) data.keepAttr = false;
    });
  }
  return diagramPurifier.sanitize(svg, DIAGRAM_SANITIZER_CONFIG);
}

// -- Drawing in slices -------------------------------------------------------------

// A long document goes into its view a slice at a time: its HTML is parsed a chunk at a
// time, and each slice of whole top-level nodes is sanitised, bounded, decorated and put
// in place on its own, so that the page answers between slices. The parse and the
// sanitiser pass run once over the document, as one sanitising call would run them.
const HTML_CHUNK_LENGTH = 64 * 1024;
const SLICE_BUDGET_MS = 6;
const NODES_PER_SANITIZER_CALL = 32;

// Drawings still going on, by the container they fill.
const drawingsByContainer = new Map();

// The same configuration as sanitizeHTML, on nodes that it cleans where they are.
let slicePurifier = null;

function sanitizeInPlace(box) {
  if (!slicePurifier) {
    slicePurifier = scriptGlobal('DOMPurify')(window);
    slicePurifier.setConfig({ ...SANITIZER_CONFIG, IN_PLACE: true });
  }
  slicePurifier.sanitize(box);
}

function nextTask() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// The top-level nodes of the HTML in document order, parsed as the one-piece sanitiser
// parses them (a whole document's body). While input remains, the body's last node may
// still grow, so only the nodes before it are handed out.
function htmlNodeSource(html) {
  const parser = document.implementation.createHTMLDocument('');
  parser.open();
  // A frameset start tag can still replace the whole body: such HTML is parsed at once.
  let offset = /<frameset/i.test(html) ? html.length : 0;
  if (offset > 0) parser.write(html);
  let leadingWhitespace = /^[\r\n\t ]+/.exec(html)?.[0] ?? '';
  function parseMore() {
    if (offset >= html.length) return false;
    parser.write(html.slice(offset, offset + HTML_CHUNK_LENGTH));
    offset += HTML_CHUNK_LENGTH;
    if (offset >= html.length) parser.close();
    return true;
  }
  return {
    hasMore() {
      return offset < html.length || Boolean(parser.body?.firstChild);
    },
    // Moves up to `count` finished nodes into `box`; gives how many it moved.
    moveNodes(box, count) {
      let moved = 0;
      if (leadingWhitespace) {
        box.append(leadingWhitespace);
        leadingWhitespace = '';
      }
      while (moved < count) {
        const body = parser.body;
        const finished = body ? body.childNodes.length - (offset < html.length ? 1 : 0) : 0;
        if (finished <= 0) {
          if (parseMore()) continue;
          break;
        }
        const take = Math.min(finished, count - moved);
        for (let index = 0; index < take; index += 1) box.appendChild(body.firstChild);
        moved += take;
      }
      return moved;
    },
  };
}

// Text of one node past which the view hides the excess of each run of combining marks.
function hideExcessMarks(textNode) {
  const text = textNode.nodeValue;
  const pieces = [];
  let position = 0;
  for (const [start, end] of hiddenMarkRanges(text)) {
    const hidden = document.createElement('span');
    hidden.hidden = true;
    hidden.textContent = text.slice(start, end);
    pieces.push(text.slice(position, start), hidden);
    position = end;
  }
  pieces.push(text.slice(position));
  textNode.replaceWith(...pieces);
}

export function boundCombiningMarks(root) {
  if (!hasLongMarkRun(root.textContent)) return;
  // The parser splits a long text into nodes of 65,536 characters: one run may go on
  // from node to node.
  root.normalize();
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const long = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (hasLongMarkRun(node.nodeValue)) long.push(node);
  }
  for (const node of long) hideExcessMarks(node);
}

// Sanitised nodes until the deadline, as a fragment of the page's document; null when
// the source has no nodes left.
function nextSanitizedSlice(source, deadline) {
  const fragment = document.createDocumentFragment();
  let total = 0;
  do {
    const box = document.createElement('div');
    const moved = source.moveNodes(box, NODES_PER_SANITIZER_CALL);
    if (moved === 0) break;
    total += moved;
    sanitizeInPlace(box);
    fragment.append(...box.childNodes);
  } while (performance.now() < deadline);
  return total === 0 ? null : fragment;
}

function fillsScreen(container) {
  if (container.getClientRects().length === 0) return true;
  return container.getBoundingClientRect().bottom >= window.innerHeight;
}

async function runDrawing(drawing, container, html, decoration, reachFirstScreen) {
  const source = htmlNodeSource(html);
  let isFirstSlice = true;
  let hasFirstScreen = false;
  while (!drawing.cancelled) {
    const slice = nextSanitizedSlice(source, performance.now() + SLICE_BUDGET_MS);
    if (slice) {
      boundCombiningMarks(slice);
      const nodes = [...slice.childNodes];
      // Each slice in a box of its own: a new slice then costs layout for itself only,
      // where appending to one box with all the document's nodes costs layout for all.
      const box = document.createElement('div');
      box.className = 'content-slice';
      box.append(slice);
      if (isFirstSlice) container.replaceChildren(box);
      else container.append(box);
      isFirstSlice = false;
      decoration?.addSlice(nodes);
      await decoration?.drawDiagrams(() => !drawing.cancelled);
      if (drawing.cancelled) break;
    }
    const decorating = decoration?.workUntil(performance.now() + SLICE_BUDGET_MS) ?? false;
    if (!slice && !decorating) break;
    // A document that ends within its first slices is complete on screen in the same
    // task as the loader's own changes (title, controls), so nothing sees it half shown.
    if (slice && !hasFirstScreen && (!source.hasMore() || fillsScreen(container))) {
      hasFirstScreen = true;
      reachFirstScreen();
    }
    await nextTask();
  }
  if (drawing.cancelled) return false;
  if (isFirstSlice) container.replaceChildren();
  return true;
}

// Puts sanitised host HTML into a container, replacing what it held, a slice at a time.
// A `decoration` gets each slice's top-level nodes once they are in place (`addSlice`),
// then waits for its diagrams (`drawDiagrams(isCurrent)`), and has time after each slice
// for the rest of its work (`workUntil(deadline)`, true while work is left). Gives
// `firstScreen`, settled once the container's visible part is drawn and decorated, and
// `done`, settled when the whole document is in (true) or a later drawing into the
// container took over (false).
export function drawSanitizedHtml(container, html, decoration = null) {
  cancelDrawing(container);
  const drawing = { cancelled: false };
  if (!scriptGlobal('DOMPurify')) {
    container.innerHTML = sanitizeHTML(html);
    drawing.firstScreen = drawing.done = Promise.resolve(true);
    return drawing;
  }
  let reachFirstScreen;
  const firstScreen = new Promise((resolve) => { reachFirstScreen = resolve; });
  drawing.done = runDrawing(drawing, container, html, decoration, reachFirstScreen).finally(() => {
    if (drawingsByContainer.get(container) === drawing) drawingsByContainer.delete(container);
  });
  drawing.firstScreen = Promise.race([firstScreen, drawing.done]);
  drawingsByContainer.set(container, drawing);
  return drawing;
}

export function cancelDrawing(container) {
  const drawing = drawingsByContainer.get(container);
  if (!drawing) return;
  drawing.cancelled = true;
  drawingsByContainer.delete(container);
}

// Settles once the container holds its whole document (at once when nothing is drawing).
export async function whenDrawn(container) {
  for (let drawing = drawingsByContainer.get(container); drawing; drawing = drawingsByContainer.get(container)) {
    await drawing.done;
  }
}

// -- Link routing ------------------------------------------------------------------

export function setupExternalLinkHandling(container) {
  if (!container || container.dataset.externalLinkHandling === 'enabled') return;
  container.dataset.externalLinkHandling = 'enabled';
  container.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !container.contains(link)) return;
    const action = linkClickAction(link.getAttribute('href'), window.location.href);
    if (action.keep) return;
    event.preventDefault();
    if (!action.open) return;
    callHostCommand('open_external_url', { url: action.open }).catch((error) => {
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

// -- Diagrams ----------------------------------------------------------------------

function configureMermaid() {
  if (mermaidInitialized) return;
  try {
    mermaid.initialize({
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
    const { svg } = await mermaid.render(id, source);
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

// One diagram at a time, each in a task of its own, so that many diagrams never hold the
// page; `isCurrent` turns false once another document has taken the view. Indexes count
// from `firstIndex`, so that the blocks of later slices get ids of their own.
async function processMermaidDiagrams(blocks, firstIndex, isCurrent) {
  // Drawing one SVG per diagram costs too much on large documents; the code stays.
  if (currentRawMarkdown.length >= LARGE_DOCUMENT_THRESHOLD) return;
  if (blocks.length === 0) return;
  try {
    mermaid = await loadLocalScript(MERMAID_SCRIPT, () => scriptGlobal('mermaid'));
  } catch (error) {
    console.error('Mermaid could not be loaded:', error);
    return;
  }
  configureMermaid();
  for (const [index, block] of blocks.entries()) {
    if (!isCurrent()) return;
    await drawDiagram(block, firstIndex + index);
    await nextTask();
  }
}

// -- Code colouring ----------------------------------------------------------------

function declaredLanguage(code) {
  const languageClass = [...code.classList].find((name) => name.startsWith('language-'));
  return languageClass ? languageClass.slice('language-'.length) : null;
}

function colourCodeBlock(code) {
  const hljs = scriptGlobal('hljs');
  if (code.closest('.mermaid-diagram-container, .mermaid-error')) return;
  const language = declaredLanguage(code);
  if (language !== null && !hljs.getLanguage(language)) return;
  if (!isWorthColouring(code.textContent, language !== null)) return;
  try {
    hljs.highlightElement(code);
    boundCombiningMarks(code);
  } catch (error) {
    console.error('Code block colouring failed:', error);
  }
}

function codeBlocksIn(root) {
  if (!(root instanceof Element)) return [];
  const blocks = [...root.querySelectorAll('pre code:not(.hljs)')];
  if (root.matches('code:not(.hljs)') && root.parentElement?.closest('pre')) blocks.push(root);
  return blocks;
}

// -- Loading -----------------------------------------------------------------------

function diagramBlocksIn(root) {
  const blocks = [...root.querySelectorAll('code.language-mermaid')];
  if (root.matches('code.language-mermaid')) blocks.push(root);
  return blocks;
}

// What a load adds to the drawn document as its slices come in: image notices, the
// diagrams of each slice before the next, and code colouring in the time between.
function readingViewDecoration() {
  const uncoloured = [];
  let next = 0;
  let diagramBlocks = [];
  let diagramsSeen = 0;
  const colouring = scriptGlobal('highlightJsReady') === true && Boolean(scriptGlobal('hljs'));
  return {
    addSlice(nodes) {
      for (const node of nodes) {
        if (!(node instanceof Element)) continue;
        setupImageErrorHandling(node);
        diagramBlocks.push(...diagramBlocksIn(node));
        if (colouring) uncoloured.push(...codeBlocksIn(node));
      }
    },
    async drawDiagrams(isCurrent) {
      const blocks = diagramBlocks;
      diagramBlocks = [];
      await processMermaidDiagrams(blocks, diagramsSeen, isCurrent);
      diagramsSeen += blocks.length;
    },
    workUntil(deadline) {
      while (next < uncoloured.length && performance.now() < deadline) colourCodeBlock(uncoloured[next++]);
      return next < uncoloured.length;
    },
  };
}

function drawReadingView(html, decoration = readingViewDecoration()) {
  return drawSanitizedHtml(markdownContent, html, decoration);
}

// Settles once the reading view holds its whole document, diagrams and colours included:
// find, print and the exports act on all of it.
export function whenReadingViewDrawn() {
  return whenDrawn(markdownContent);
}

function showDocumentControls() {
  exportButtonGroup.style.display = 'inline-flex';
  editButton.style.display = 'inline-flex';
  showZoomControls();
}

async function mayDropUnsavedEdits() {
  if (!(isEditMode && isDirty)) return true;
  return Boolean(await hostBridge.showConfirmDialog(UNSAVED_EDITS_QUESTION));
}

// Gives true when the document is shown, false when the user kept the unsaved edits or
// the load failed; never rejects.
// `onFirstScreen` is called once the document's first screen is drawn, before the rest
// of a long document is in.
export async function loadMarkdownFile(filePath, { skipDirtyPrompt = false, onFirstScreen = () => {} } = {}) {
  if (!skipDirtyPrompt && !(await mayDropUnsavedEdits())) return false;
  dismissThreeChoiceDialogs();
  if (isEditMode) leaveEditMode();
  if (currentFilePath) await stopWatchingFile();
  if (isSearchDialogVisible) hideSearchDialog();
  showLoadingView();
  try {
    const { raw, html } = await callHostCommand('read_markdown_document', { filePath });
    currentRawMarkdown = raw;
    currentMarkdownContent = html;
    currentTitle = titleFromPath(filePath);
    isDirty = false;
    hasExternalFileConflict = false;
    const drawing = drawReadingView(html);
    currentFilePath = filePath;
    restoreZoomForFile(filePath);
    await drawing.firstScreen;
    showDocumentControls();
    setPageTitle(currentTitle);
    addToRecentFiles(filePath, currentTitle);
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
  dismissThreeChoiceDialogs();
  if (isEditMode) leaveEditMode();
  if (currentFilePath) {
    await stopWatchingFile();
    currentFilePath = null;
  }
  if (isSearchDialogVisible) hideSearchDialog();
  showLoadingView();
  try {
    const html = await callHostCommand('parse_markdown', { markdownContent: markdownText });
    currentMarkdownContent = html;
    currentRawMarkdown = markdownText;
    currentTitle = fileName;
    isDirty = false;
    hasExternalFileConflict = false;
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

// ===================================================================================
// Editor
// ===================================================================================

const EDITOR_SPLIT_STORAGE_KEY = 'quillmere_editorSplit';
const EDITOR_SCROLL_SYNC_STORAGE_KEY = 'quillmere_editorScrollSync';
const LEAVE_EDITOR_QUESTION = '离开编辑器前要先保存修改吗？';
const SPLIT_KEY_STEP = 2;

// The module runs after the document has been parsed, so the editor's elements exist.
const editModeContainer = document.getElementById('edit-mode-container');
// The editor's text pane, its element that stands for a text area and its scroll box; made
// once the window shows (or on an earlier entry into the editor), since its modules are as
// large as the rest of the page together and would hold up the window's first showing.
let editorText = null;
let editorTextarea = null;
let editorScroller = null;
let editorTextOf = null;
let editorTextLoad = null;
const editorPreview = document.getElementById('editor-preview');
const editorPreviewScroll = editModeContainer.querySelector('.editor-preview-scroll');
const editorWorkspace = document.getElementById('editor-workspace');
const editorResizer = document.getElementById('editor-resizer');
const scrollSyncButton = document.getElementById('scroll-sync-btn');
const undoEditButton = document.getElementById('undo-edit-btn');
const redoEditButton = document.getElementById('redo-edit-btn');

let previewRenderTimer = null;
let previewRenderRequestId = 0;
let scrollSyncController = null;
let lastScrollSource = null;
// The clean text in the editor's form, made once per clean text: the editor's text is
// derived from it and shares its unchanged parts, so telling them apart is quick.
let cleanEditorText = null;
let cleanEditorTextSource = null;

// -- Undo history ------------------------------------------------------------------

let editorHistory = [];
let editorHistoryIndex = -1;
let editorHistoryBytes = 0;
let lastHistoryInputAt = 0;
let lastHistoryInputType = null;

// Snapshots hold the editor's text tree, not a copy of the text: successive snapshots
// share everything but the lines that changed.
function editorSnapshot() {
  const { start, end } = editorText.selection();
  return { value: editorText.doc(), selectionStart: start, selectionEnd: end };
}

export function updateEditorHistoryButtons() {
  undoEditButton.disabled = editorHistoryIndex <= 0;
  redoEditButton.disabled = editorHistoryIndex < 0 || editorHistoryIndex >= editorHistory.length - 1;
}

export function resetEditorHistory() {
  const snapshot = editorSnapshot();
  editorHistory = [snapshot];
  editorHistoryIndex = 0;
  editorHistoryBytes = historySnapshotBytes(snapshot);
  lastHistoryInputAt = 0;
  lastHistoryInputType = null;
  updateEditorHistoryButtons();
}

// Records the text area's state after a change: a quick run of typing replaces the
// current step, anything else drops the redo branch and appends a step.
export function recordEditorHistory({ inputType = '', forceBoundary = false } = {}) {
  const current = editorHistory[editorHistoryIndex];
  if (current && current.value === editorText.doc()) {
    ({ start: current.selectionStart, end: current.selectionEnd } = editorText.selection());
    return;
  }
  const now = performance.now();
  const merge = shouldMergeHistory({
    forceBoundary,
    inputType,
    lastInputType: lastHistoryInputType,
    elapsedMs: now - lastHistoryInputAt,
    historyIndex: editorHistoryIndex,
  });
  const snapshot = editorSnapshot();
  if (merge) {
    editorHistoryBytes += historySnapshotBytes(snapshot) - historySnapshotBytes(current);
    editorHistory[editorHistoryIndex] = snapshot;
  } else {
    for (const dropped of editorHistory.splice(editorHistoryIndex + 1)) {
      editorHistoryBytes -= historySnapshotBytes(dropped);
    }
    editorHistory.push(snapshot);
    editorHistoryIndex += 1;
    editorHistoryBytes += historySnapshotBytes(snapshot);
    ({ history: editorHistory, historyIndex: editorHistoryIndex, historyBytes: editorHistoryBytes } =
      trimHistoryToLimits(editorHistory, editorHistoryIndex, editorHistoryBytes));
  }
  lastHistoryInputAt = now;
  lastHistoryInputType = inputType;
  updateEditorHistoryButtons();
}

// -1 undoes, +1 redoes.
export function restoreEditorHistory(direction) {
  const target = editorHistoryIndex + direction;
  if (target < 0 || target >= editorHistory.length) return;
  editorHistoryIndex = target;
  const snapshot = editorHistory[target];
  editorText.setText(snapshot.value, snapshot.selectionStart, snapshot.selectionEnd);
  updateEditorHistoryButtons();
  // The next change after an undo or redo always starts a step of its own.
  lastHistoryInputAt = 0;
  lastHistoryInputType = null;
  updateEditorState();
  editorText.focus();
}

// -- Editor state ------------------------------------------------------------------

export function updateSaveStatus(text, state = 'saved') {
  const status = document.getElementById('save-status');
  status.textContent = text;
  status.dataset.state = state;
}

function cleanEditorDoc() {
  if (cleanEditorTextSource !== currentRawMarkdown) {
    cleanEditorText = editorTextOf(currentRawMarkdown);
    cleanEditorTextSource = currentRawMarkdown;
  }
  return cleanEditorText;
}

// Runs on every keystroke, so nothing here walks the whole text: the comparison skips
// the parts the two texts share.
export function updateEditorState() {
  const text = editorText.doc();
  isDirty = !text.eq(cleanEditorDoc());
  document.getElementById('editor-character-count').textContent =
    `${text.length.toLocaleString(document.documentElement.lang)} 个字符`;
  // A new document can always be saved, even unchanged.
  document.getElementById('save-markdown-btn').disabled = !isDirty && currentFilePath !== null;
  if (isDirty) updateSaveStatus('有未保存的修改', 'unsaved');
  else if (currentFilePath !== null) updateSaveStatus('已保存');
  else updateSaveStatus('尚未保存到磁盘');
  document.title = pageTitle(currentTitle, isDirty);
  schedulePreviewRender();
}

// -- Live preview ------------------------------------------------------------------

function schedulePreviewRender() {
  clearTimeout(previewRenderTimer);
  const requestId = ++previewRenderRequestId;
  previewRenderTimer = setTimeout(() => {
    previewRenderTimer = null;
    renderEditorPreview(requestId);
  }, previewRenderDelay(editorText.doc().length));
}

// What the preview shows, chunk by chunk: the host's HTML of each chunk and the sanitised
// nodes made from it.
let previewChunks = [];

// The host's HTML is only parsed here, in a document that runs and loads nothing; what
// reaches the page is each changed chunk through the sanitiser.
function hostHtmlChunks(html) {
  const body = new DOMParser().parseFromString(html, 'text/html').body;
  return chunksOfBlocks([...body.childNodes].map((node) => (
    node.nodeType === Node.ELEMENT_NODE ? node.outerHTML : escapeHtml(node.textContent))));
}

function sanitizedChunk(html) {
  const template = document.createElement('template');
  template.innerHTML = sanitizeHTML(html);
  boundCombiningMarks(template.content);
  return { html, nodes: [...template.content.childNodes], content: template.content };
}

// Replaces only the chunks that differ from those shown, so that a keystroke re-lays out
// the block it changed rather than the whole document.
function showPreviewHtml(html) {
  const chunks = hostHtmlChunks(html);
  const { start, beforeEnd, afterEnd } = changedRange(previewChunks.map((chunk) => chunk.html), chunks);
  const following = previewChunks.slice(beforeEnd).find((chunk) => chunk.nodes.length > 0);
  for (const chunk of previewChunks.slice(start, beforeEnd)) {
    for (const node of chunk.nodes) node.remove();
  }
  const fresh = chunks.slice(start, afterEnd).map(sanitizedChunk);
  const inserted = document.createDocumentFragment();
  for (const chunk of fresh) inserted.append(chunk.content);
  editorPreview.insertBefore(inserted, following ? following.nodes[0] : null);
  previewChunks = [...previewChunks.slice(0, start), ...fresh.map(({ html: chunkHtml, nodes }) => ({ html: chunkHtml, nodes })),
    ...previewChunks.slice(beforeEnd)];
}

function alignPreviewToEditor() {
  scrollSyncController.syncFrom(editorScroller);
}

// Replies arrive in any order: only the newest request for the text still in the editor
// is shown, and nothing once the editor has been left.
async function renderEditorPreview(requestId) {
  if (!isEditMode) return;
  setupExternalLinkHandling(editorPreview);
  const doc = editorText.doc();
  try {
    const html = await callHostCommand('parse_markdown', { markdownContent: doc.toString() });
    if (!isEditMode || requestId !== previewRenderRequestId || !editorText.doc().eq(doc)) return;
    showPreviewHtml(html);
    if (scrollSyncController.isLocked()) {
      alignPreviewToEditor();
      requestAnimationFrame(() => {
        if (isEditMode) alignPreviewToEditor();
      });
    }
  } catch (error) {
    if (!isEditMode || requestId !== previewRenderRequestId) return;
    previewChunks = [];
    editorPreview.replaceChildren(document.createTextNode('预览不可用：' + messageOf(error)));
  }
}

// -- Entering and leaving ----------------------------------------------------------

function scrollEditorPanesToTop() {
  editorScroller.scrollTop = 0;
  editorPreviewScroll.scrollTop = 0;
}

function loadEditorText() {
  editorTextLoad ??= import('/editor-text-view.js').then((module) => {
    editorTextOf = module.editorTextOf;
    editorText = module.createEditorTextView(document.getElementById('editor-textarea'), {
      id: 'editor-textarea',
      label: 'Markdown文件',
      placeholderText: '开始编写 Markdown…',
    });
    editorTextarea = editorText.element;
    editorScroller = editorText.scroller;
    initializeEditorScrollSync();
    setupEditorInput();
  });
  return editorTextLoad;
}

// The editor always starts from the clean text of the document.
export async function enterEditMode() {
  if (!editorText) await loadEditorText();
  isEditMode = true;
  lastScrollSource = editorScroller;
  editorText.setText(cleanEditorDoc(), 0, 0);
  editorScroller.scrollTop = 0;
  document.getElementById('editor-file-name').textContent = currentTitle;
  velloquin.style.display = 'none';
  editModeContainer.style.display = 'flex';
  editButton.textContent = '完成';
  resetEditorHistory();
  updateEditorState();
  // The entry renders at once; the delayed render that updateEditorState scheduled would
  // only repeat it.
  clearTimeout(previewRenderTimer);
  previewRenderTimer = null;
  await renderEditorPreview(++previewRenderRequestId);
  editorText.focus();
  editorText.setSelection(0, 0);
  scrollEditorPanesToTop();
  requestAnimationFrame(scrollEditorPanesToTop);
}

export function leaveEditMode() {
  clearTimeout(previewRenderTimer);
  previewRenderTimer = null;
  // A render still waiting for the host sees a newer number and drops its reply.
  previewRenderRequestId += 1;
  isEditMode = false;
  velloquin.style.display = 'block';
  editModeContainer.style.display = 'none';
  editButton.textContent = '编辑';
}

export async function toggleEditMode() {
  if (!isEditMode) {
    await enterEditMode();
    return;
  }
  if (isDirty) {
    if (!(await hostBridge.showConfirmDialog(LEAVE_EDITOR_QUESTION))) return;
    if (isDirty && !(await saveMarkdown())) return;
  }
  leaveEditMode();
}

// -- Input -------------------------------------------------------------------------

// Tab indents instead of moving the focus out of the text area.
function handleEditorTab(event) {
  if (!isTabKey(event)) return;
  event.preventDefault();
  editorTextarea.setRangeText('  ', editorTextarea.selectionStart, editorTextarea.selectionEnd, 'end');
  recordEditorHistory({ inputType: 'insertTab', forceBoundary: true });
  updateEditorState();
}

function setupEditorInput() {
  editorTextarea.addEventListener('input', (event) => {
    // Typing forgets the selection remembered for the format toolbar.
    savedSelection = null;
    recordEditorHistory({ inputType: event.inputType || 'input' });
    updateEditorState();
  });
  editorTextarea.addEventListener('keydown', handleEditorTab);
}

// -- Split -------------------------------------------------------------------------

function setEditorSplit(share, { store = true } = {}) {
  const applied = normalizeEditorSplit(share);
  editorWorkspace.style.setProperty('--editor-split', `${applied}%`);
  editorResizer.setAttribute('aria-valuenow', String(Math.round(applied)));
  if (store) localStorage.setItem(EDITOR_SPLIT_STORAGE_KEY, String(applied));
}

function currentEditorSplit() {
  const share = parseFloat(editorWorkspace.style.getPropertyValue('--editor-split'));
  return Number.isFinite(share) ? share : DEFAULT_EDITOR_SPLIT;
}

function setEditorSplitFromPointer(event) {
  const workspace = editorWorkspace.getBoundingClientRect();
  const share = splitFromPointer({
    pointerX: event.clientX,
    workspaceLeft: workspace.left,
    workspaceWidth: workspace.width,
    dividerWidth: editorResizer.getBoundingClientRect().width,
  });
  if (share !== null) setEditorSplit(share);
}

const SPLIT_KEYS = {
  ArrowLeft: () => currentEditorSplit() - SPLIT_KEY_STEP,
  ArrowRight: () => currentEditorSplit() + SPLIT_KEY_STEP,
  Home: () => MIN_EDITOR_SPLIT,
  End: () => MAX_EDITOR_SPLIT,
};

export function initializeEditorResizer() {
  setEditorSplit(storedEditorSplit(localStorage.getItem(EDITOR_SPLIT_STORAGE_KEY)), { store: false });
  const endDrag = () => editorResizer.classList.remove('is-dragging');
  editorResizer.addEventListener('pointerdown', (event) => {
    // The panes are stacked and the divider hidden in a narrow window.
    if (window.matchMedia('(max-width: 900px)').matches) return;
    editorResizer.setPointerCapture(event.pointerId);
    editorResizer.classList.add('is-dragging');
    setEditorSplitFromPointer(event);
  });
  editorResizer.addEventListener('pointermove', (event) => {
    if (editorResizer.hasPointerCapture(event.pointerId)) setEditorSplitFromPointer(event);
  });
  editorResizer.addEventListener('pointerup', endDrag);
  editorResizer.addEventListener('pointercancel', endDrag);
  editorResizer.addEventListener('lostpointercapture', endDrag);
  editorResizer.addEventListener('keydown', (event) => {
    const shareFor = SPLIT_KEYS[event.key];
    if (!shareFor) return;
    event.preventDefault();
    setEditorSplit(shareFor());
  });
}

// -- Scroll lock -------------------------------------------------------------------

function updateScrollSyncButton() {
  const locked = scrollSyncController.isLocked();
  scrollSyncButton.setAttribute('aria-pressed', String(locked));
  scrollSyncButton.setAttribute('aria-label', locked ? '解除左右同步滚动' : '锁定左右同步滚动');
  scrollSyncButton.title = locked ? '已锁定：左右同步滚动，点击解除' : '未锁定：左右独立滚动，点击锁定';
}

export function initializeEditorScrollSync() {
  scrollSyncController = createScrollPairSynchronizer(editorScroller, editorPreviewScroll);
  scrollSyncController.setLocked(localStorage.getItem(EDITOR_SCROLL_SYNC_STORAGE_KEY) === 'true');
  for (const pane of [editorScroller, editorPreviewScroll]) {
    pane.addEventListener('scroll', () => {
      if (isEditMode && scrollSyncController.handleScroll(pane)) lastScrollSource = pane;
    }, { passive: true });
  }
  scrollSyncButton.addEventListener('click', () => {
    const locked = !scrollSyncController.isLocked();
    // Locking keeps what the user looked at last where it is and moves the other pane.
    scrollSyncController.setLocked(locked, lastScrollSource || editorScroller);
    localStorage.setItem(EDITOR_SCROLL_SYNC_STORAGE_KEY, String(locked));
    updateScrollSyncButton();
  });
  updateScrollSyncButton();
}

// ===================================================================================
// Format toolbar
// ===================================================================================

const formatToolbar = document.getElementById('editor-format-toolbar');
const formatMenuTriggers = [...formatToolbar.querySelectorAll('[aria-haspopup="menu"]')];

// The text area's selection as it was when the user reached for the toolbar, which
// takes the focus away from it.
let savedSelection = null;

// The text is kept as the editor's text tree: the same object while nothing changed.
function currentEditorSelection() {
  const { start, end } = editorText.selection();
  return {
    text: editorText.doc(),
    selectionStart: start,
    selectionEnd: end,
    scrollTop: editorScroller.scrollTop,
    scrollLeft: editorScroller.scrollLeft,
  };
}

function rememberEditorSelection() {
  if (savedSelection && savedSelection.text === editorText.doc()) return;
  savedSelection = currentEditorSelection();
}

function formatMenuOf(trigger) {
  return document.getElementById(trigger.getAttribute('aria-controls'));
}

function closeFormatMenus() {
  for (const trigger of formatMenuTriggers) {
    formatMenuOf(trigger).hidden = true;
    trigger.setAttribute('aria-expanded', 'false');
  }
}

function toggleFormatMenu(trigger) {
  const wasOpen = !formatMenuOf(trigger).hidden;
  closeFormatMenus();
  if (wasOpen) return;
  formatMenuOf(trigger).hidden = false;
  trigger.setAttribute('aria-expanded', 'true');
}

function openFormatMenuTrigger() {
  return formatMenuTriggers.find((trigger) => !formatMenuOf(trigger).hidden) ?? null;
}

function runFormatCommand(command) {
  const source = savedSelection && savedSelection.text === editorText.doc() ? savedSelection : currentEditorSelection();
  savedSelection = null;
  const text = source.text.toString();
  const result = applyMarkdownFormat({
    text,
    selectionStart: source.selectionStart,
    selectionEnd: source.selectionEnd,
    command,
  });
  if (result.text !== text) {
    // Undo gives back the selection the command started from.
    const current = editorHistory[editorHistoryIndex];
    if (current && current.value === editorText.doc()) {
      current.selectionStart = source.selectionStart;
      current.selectionEnd = source.selectionEnd;
    }
    editorText.replaceText(result.text, result.selectionStart, result.selectionEnd);
    recordEditorHistory({ inputType: 'formatToolbar', forceBoundary: true });
    updateEditorState();
  } else {
    editorText.setSelection(result.selectionStart, result.selectionEnd);
  }
  editorText.focus();
  editorScroller.scrollTop = source.scrollTop;
  editorScroller.scrollLeft = source.scrollLeft;
}

export function initializeFormatToolbarMenus() {
  formatToolbar.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) rememberEditorSelection();
  });
  for (const trigger of formatMenuTriggers) {
    trigger.addEventListener('click', () => {
      rememberEditorSelection();
      toggleFormatMenu(trigger);
    });
    // A chosen item closes its menu; the click goes on to the toolbar, which runs it.
    formatMenuOf(trigger).addEventListener('click', (event) => {
      if (event.target.closest('[data-format-command]')) closeFormatMenus();
    });
  }
  formatToolbar.addEventListener('click', (event) => {
    const control = event.target.closest('[data-format-command]');
    if (!control || !isEditMode) return;
    runFormatCommand(control.dataset.formatCommand);
  });
  document.addEventListener('pointerdown', (event) => {
    if (formatToolbar.contains(event.target)) return;
    closeFormatMenus();
    savedSelection = null;
  });
  document.addEventListener('keydown', (event) => {
    const trigger = event.key === 'Escape' ? openFormatMenuTrigger() : null;
    if (!trigger) return;
    event.preventDefault();
    closeFormatMenus();
    trigger.focus();
    savedSelection = null;
  });
}

// ===================================================================================
// Files and recent list
// ===================================================================================

const RECENT_FILES_KEY = 'velloquin_recentFiles';
// The open dialog and both save dialogs offer the same one filter.
const MARKDOWN_FILTERS = [{ name: 'Markdown 文档', extensions: MARKDOWN_EXTENSIONS }];
const DROP_REFUSAL = '请拖入 Markdown 文件（.md、.markdown、.mdown 或 .mkd）。';
const NEW_DOCUMENT_QUESTION = '当前修改尚未保存，确定要新建 Markdown 文档吗？';
const NEW_DOCUMENT_TITLE = '未命名.md';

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

// File names reach the page from outside; they are sanitised and still set as text.
function displayText(text) {
  const value = String(text);
  return scriptGlobal('DOMPurify')?.sanitize(value) ?? value;
}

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
  const name = textElement('div', 'recent-file-name', displayText(entry.name));
  name.title = displayText(entry.path);
  content.append(name, textElement('div', 'recent-file-path', displayText(entry.path)));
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
  if (target instanceof Element && target.closest('#recent-files-btn, .split-button')) return;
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
  const anchor = document.getElementById('recent-files-btn').getBoundingClientRect();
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
    if (isEditMode && isDirty && !(await hostBridge.showConfirmDialog(NEW_DOCUMENT_QUESTION))) return;
    dismissThreeChoiceDialogs();
    if (isEditMode) leaveEditMode();
    if (currentFilePath) await stopWatchingFile();
    if (isSearchDialogVisible) hideSearchDialog();
    currentFilePath = null;
    currentMarkdownContent = '';
    currentRawMarkdown = '';
    currentTitle = NEW_DOCUMENT_TITLE;
    isDirty = false;
    hasExternalFileConflict = false;
    hideDocumentScreens();
    setPageTitle(NEW_DOCUMENT_TITLE);
    await enterEditMode();
  } catch (error) {
    showMessage('新建 Markdown 文档失败：' + messageOf(error));
  }
}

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

// -- Watching ----------------------------------------------------------------------

export async function startWatchingFile(filePath) {
  try {
    await callHostCommand('start_watching_file', { filePath });
    return true;
  } catch (error) {
    console.error('Watching the file failed:', error);
    return false;
  }
}

export async function stopWatchingFile() {
  try {
    await callHostCommand('stop_watching_file');
  } catch (error) {
    console.error('Stopping the watch failed:', error);
  }
}

// -- Saving ------------------------------------------------------------------------

// Only the saved text, without diagrams or colouring: those come back with the next load.
async function refreshReadingViewAfterSave(markdownText) {
  try {
    const html = await callHostCommand('parse_markdown', { markdownContent: markdownText });
    currentMarkdownContent = html;
    const drawing = drawReadingView(html, null);
    drawing.done.catch((error) => console.error('文件已保存，但刷新阅读视图失败：', error));
    await drawing.firstScreen;
  } catch (error) {
    console.error('文件已保存，但刷新阅读视图失败：', error);
  }
}

// The one writer of the document state after a save; never rejects.
export async function persistMarkdownFile(filePath) {
  updateSaveStatus('正在保存…', 'saving');
  const previousPath = currentFilePath;
  const savedDoc = editorText.doc();
  const markdownText = textToSave(savedDoc.toString(), currentRawMarkdown);
  try {
    await callHostCommand('save_markdown_file', { filePath, markdownContent: markdownText });
  } catch (error) {
    updateSaveStatus('保存失败', 'error');
    showMessage('保存文件失败：' + messageOf(error));
    return false;
  }
  currentFilePath = filePath;
  currentTitle = titleFromPath(filePath);
  currentRawMarkdown = markdownText;
  cleanEditorText = savedDoc;
  cleanEditorTextSource = markdownText;
  hasExternalFileConflict = false;
  const isWatched = isSameFilePath(previousPath, filePath) || (await startWatchingFile(filePath));

  document.getElementById('editor-file-name').textContent = currentTitle;
  isDirty = false;
  setPageTitle(currentTitle);
  if (isWatched) updateSaveStatus('刚刚保存', 'saved');
  else updateSaveStatus('已保存，但文件监控启动失败', 'error');
  document.getElementById('save-markdown-btn').disabled = true;
  addToRecentFiles(filePath, currentTitle);
  // The status tells of the file on disk; the hidden reading view catches up after it, which
  // for a large document takes longer than the write itself.
  await refreshReadingViewAfterSave(markdownText);
  // Text typed while the host was writing is not saved yet.
  if (editorText.doc() !== savedDoc) updateEditorState();
  return true;
}

export async function saveMarkdownAsConflictCopy() {
  const filePath = await chooseSavePath({
    title: '将当前修改另存为副本',
    defaultPath: conflictCopyDefaultPath(currentFilePath, new Date()),
    filters: MARKDOWN_FILTERS,
  });
  if (!filePath) return false;
  return persistMarkdownFile(filePath);
}

export async function saveMarkdown() {
  // An outside write still waiting for its quiet window to end is settled first.
  if (hasDeferredExternalChange && currentFilePath && !hasExternalFileConflict && (await isDeferredChangeUnseen())) {
    hasExternalFileConflict = true;
  }
  if (hasExternalFileConflict && currentFilePath) {
    const choice = await showThreeChoiceDialog(SAVE_OVER_CHANGE_QUESTION);
    if (choice === 'copy') return saveMarkdownAsConflictCopy();
    if (choice !== 'overwrite') return false;
  }
  let filePath = currentFilePath;
  if (!filePath) {
    filePath = await chooseSavePath({
      title: '保存 Markdown 文件',
      defaultPath: firstSaveName(currentTitle),
      filters: MARKDOWN_FILTERS,
    });
    if (!filePath) return false;
  }
  return persistMarkdownFile(filePath);
}

// -- Outside changes ---------------------------------------------------------------

async function reloadExternallyChangedFile(filePath) {
  const wasEditing = isEditMode;
  if (wasEditing) {
    isDirty = false;
    leaveEditMode();
  }
  if (!(await loadMarkdownFile(filePath, { skipDirtyPrompt: true }))) return;
  if (wasEditing) await enterEditMode();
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
  hasExternalFileConflict = true;
  updateSaveStatus('检测到外部修改，请选择如何处理', 'error');
  const choice = await showThreeChoiceDialog(OUTSIDE_CHANGE_QUESTION);
  if (choice === 'reload') {
    hasExternalFileConflict = false;
    await reloadExternallyChangedFile(filePath);
    return;
  }
  if (choice === 'copy' && (await saveConflictCopySettled())) return;
  // The flag stays, so the next save asks before it overwrites the outside version.
  updateSaveStatus('外部修改冲突尚未处理', 'error');
}

// Whether the file now differs from the text last loaded or saved, which is what a deferred
// report can stand for; the report is used up either way.
async function isDeferredChangeUnseen() {
  hasDeferredExternalChange = false;
  const filePath = currentFilePath;
  try {
    const text = await callHostCommand('read_file_content', { filePath });
    return filePath === currentFilePath && text !== currentRawMarkdown;
  } catch (error) {
    console.error('Reading the file after a deferred outside change failed:', error);
    return false;
  }
}

async function handleDeferredChange() {
  deferredChangeTimer = null;
  if (!hasDeferredExternalChange || isResolvingExternalChange || !currentFilePath) return;
  // An unsettled conflict already stands for every later write: the next save asks.
  if (hasExternalFileConflict) {
    hasDeferredExternalChange = false;
    return;
  }
  if (Date.now() < ignoreExternalEventsUntil) {
    scheduleDeferredChange();
    return;
  }
  if (await isDeferredChangeUnseen()) await handleFileChange(currentFilePath);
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
  if (!isSameFilePath(filePath, currentFilePath)) return;
  if (Date.now() < ignoreExternalEventsUntil || isResolvingExternalChange) {
    deferExternalChange();
    return;
  }
  if (hasExternalFileConflict) {
    updateSaveStatus('磁盘文件仍存在外部修改冲突', 'error');
    return;
  }
  // Set before the first wait, so that a burst of reports gives one question or one reload.
  isResolvingExternalChange = true;
  try {
    if (isEditMode && isDirty) await askAboutOutsideChange(filePath);
    else await reloadExternallyChangedFile(filePath);
  } finally {
    isResolvingExternalChange = false;
    if (hasDeferredExternalChange) scheduleDeferredChange();
  }
}

// ===================================================================================
// Zoom and find
// ===================================================================================

// -- Zoom --------------------------------------------------------------------------

let currentZoomLevel = 100;
// Keyed by the path text exactly as the page has it; kept for this run only.
const zoomLevelsByFile = new Map();

let zoomControls = null;
let zoomLevelText = null;
let zoomInButton = null;
let zoomOutButton = null;

function updateZoomLevel(level) {
  currentZoomLevel = clampZoomLevel(level);
  Object.assign(markdownContent.style, zoomedContentStyle(currentZoomLevel));
  velloquin.style.overflow = 'auto';
  zoomLevelText.textContent = `${currentZoomLevel}%`;
  zoomInButton.disabled = currentZoomLevel >= MAX_ZOOM;
  zoomOutButton.disabled = currentZoomLevel <= MIN_ZOOM;
  if (currentFilePath) zoomLevelsByFile.set(currentFilePath, currentZoomLevel);
}

function zoomIn() {
  updateZoomLevel(currentZoomLevel + ZOOM_STEP);
}

function zoomOut() {
  updateZoomLevel(currentZoomLevel - ZOOM_STEP);
}

function resetZoom() {
  updateZoomLevel(100);
}

function restoreZoomForFile(filePath) {
  updateZoomLevel((filePath && zoomLevelsByFile.get(filePath)) || 100);
}

function showZoomControls() {
  zoomControls.style.display = 'flex';
}

function hideZoomControls() {
  zoomControls.style.display = 'none';
}

function wireZoomControls() {
  zoomControls = document.getElementById('zoom-controls');
  zoomLevelText = document.getElementById('zoom-level');
  zoomInButton = document.getElementById('zoom-in-btn');
  zoomOutButton = document.getElementById('zoom-out-btn');
  zoomInButton.addEventListener('click', zoomIn);
  zoomOutButton.addEventListener('click', zoomOut);
  document.getElementById('zoom-reset-btn').addEventListener('click', resetZoom);
}

// -- Find bar ----------------------------------------------------------------------

let searchDialog = null;
let searchInput = null;
let searchCounter = null;
let searchResults = [];
let currentResultIndex = -1;
let searchTerm = '';
let isSearchDialogVisible = false;
// A search walks and marks the document in slices, so that typing in the field goes on
// while a large document is searched. Each search or clearing takes the next number;
// a slice that finds a newer number stops.
let searchJob = 0;
let searchMatchCount = 0;
// The text nodes found with matches, each with its ranges, and how many are marked.
let pendingMatches = [];
let markedMatchNodes = 0;
// What marking replaced: each original text node with the pieces now in its place, and
// for each text node among the pieces, the record it belongs to. Records of earlier
// searches are put back in slices while the next search goes on; that search reads a
// marked node's text from its original.
let markedNodes = [];
const markedNodeOfPiece = new Map();
let staleMarkedNodes = [];

const SEARCH_SLICE_MS = 10;

function searchButton(kind, text, tooltip, onClick) {
  const button = textElement('button', `search-btn ${kind}`, text);
  button.type = 'button';
  button.title = tooltip;
  button.addEventListener('click', onClick);
  return button;
}

function buildSearchDialog() {
  searchInput = document.createElement('input');
  searchInput.type = 'text';
  searchInput.className = 'search-input';
  searchInput.placeholder = '在文档中查找…';
  searchInput.addEventListener('input', onSearchInput);
  searchInput.addEventListener('keydown', onSearchKeyDown);
  searchCounter = textElement('span', 'search-counter', '0/0');
  const controls = document.createElement('div');
  controls.className = 'search-controls';
  controls.append(
    searchButton('search-prev', '↑', '上一个（Shift+Enter）', () => navigateResults(-1)),
    searchButton('search-next', '↓', '下一个（Enter）', () => navigateResults(1)),
    searchCounter,
    searchButton('search-close', '×', '关闭（Escape）', hideSearchDialog),
  );
  const row = document.createElement('div');
  row.className = 'search-container';
  row.append(searchInput, controls);
  searchDialog = document.createElement('div');
  searchDialog.className = 'search-dialog';
  searchDialog.appendChild(row);
  document.body.appendChild(searchDialog);
}

function showSearchDialog() {
  if (!markdownContent || markdownContent.style.display === 'none') return;
  if (!searchDialog) buildSearchDialog();
  isSearchDialogVisible = true;
  searchDialog.style.display = 'block';
  searchInput.focus();
  searchInput.select();
}

function hideSearchDialog() {
  if (!searchDialog) return;
  isSearchDialogVisible = false;
  searchDialog.style.display = 'none';
  clearSearchResults();
  searchInput.value = '';
  searchTerm = '';
}

function onSearchInput() {
  const { fieldText, term, warnings } = cleanSearchInput(searchInput.value);
  for (const warning of warnings) console.warn(warning);
  if (fieldText !== searchInput.value) searchInput.value = fieldText;
  if (term === searchTerm) return;
  searchTerm = term;
  searchWholeDocument(term);
}

// A long document may still be drawing: the search waits for all of it.
async function searchWholeDocument(term) {
  if (term) await whenReadingViewDrawn();
  if (term === searchTerm) performSearch(term);
}

function onSearchKeyDown(event) {
  if (event.key === 'Enter') {
    event.preventDefault();
    navigateResults(event.shiftKey ? -1 : 1);
  } else if (event.key === 'Escape') {
    event.preventDefault();
    hideSearchDialog();
  }
}

// Diagrams and the marks of an earlier search hold no document text to find.
function isSearchableText(node) {
  const parent = node.parentElement;
  if (!parent || node.nodeValue.trim() === '') return false;
  if (parent.matches('script, style, .search-highlight, .search-highlight-current')) return false;
  return !parent.closest('.mermaid-diagram-container, svg');
}

function markMatches({ node, ranges, marked }) {
  if (marked) restoreMarkedNode(marked);
  const text = node.nodeValue;
  const pieces = [];
  let position = 0;
  for (const [start, end] of ranges) {
    if (start > position) pieces.push(document.createTextNode(text.slice(position, start)));
    const mark = textElement('span', 'search-highlight', text.slice(start, end));
    mark.setAttribute('data-search-result', String(searchResults.length));
    searchResults.push(mark);
    pieces.push(mark);
    position = end;
  }
  if (position < text.length) pieces.push(document.createTextNode(text.slice(position)));
  node.replaceWith(...pieces);
  const record = { node, pieces, restored: false };
  markedNodes.push(record);
  for (const piece of pieces) markedNodeOfPiece.set(piece.nodeType === Node.TEXT_NODE ? piece : piece.firstChild, record);
}

// Marks the found nodes in order until the match of the given number is marked.
function markMatchesThrough(index) {
  while (searchResults.length <= index && markedMatchNodes < pendingMatches.length) {
    markMatches(pendingMatches[markedMatchNodes]);
    markedMatchNodes += 1;
  }
}

const nextSearchSlice = () => new Promise((resolve) => setTimeout(resolve, 0));

// Gives a function that, once the current slice has run long enough, waits for the
// next one; it answers whether search `job` is still the newest.
function searchSlices(job) {
  let sliceEnd = performance.now() + SEARCH_SLICE_MS;
  return async () => {
    if (performance.now() < sliceEnd) return job === searchJob;
    await nextSearchSlice();
    sliceEnd = performance.now() + SEARCH_SLICE_MS;
    return job === searchJob;
  };
}

// The document's text nodes as they were before any marking, in order: a marked node
// stands for itself once, through its original, however many pieces it was cut into.
function* unmarkedTextNodes() {
  const walker = document.createTreeWalker(markdownContent, NodeFilter.SHOW_TEXT);
  let lastMarked = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const marked = markedNodeOfPiece.get(node);
    if (!marked) {
      if (isSearchableText(node)) yield { node, marked: null };
    } else if (marked !== lastMarked) {
      lastMarked = marked;
      yield { node: marked.node, marked };
    }
  }
}

// Finds and marks the term's matches, and puts back the marks of earlier searches.
async function performSearch(term) {
  const job = startSearchJob();
  const goOn = searchSlices(job);
  if (term && markdownContent) {
    // Found first, marked afterwards: marking splits the nodes that the walk would visit
    // next, and the count can be shown before the marks are all in place.
    const found = [];
    let count = 0;
    for (const { node, marked } of unmarkedTextNodes()) {
      const ranges = matchRanges(node.nodeValue, term);
      if (ranges.length > 0) {
        found.push({ node, ranges, marked });
        count += ranges.length;
      }
      if (!(await goOn())) return;
    }
    pendingMatches = found;
    searchMatchCount = count;
    if (count > 0) {
      markMatchesThrough(0);
      currentResultIndex = 0;
      showCurrentResult();
    }
    updateSearchCounter();
  }
  while (markedMatchNodes < pendingMatches.length || staleMarkedNodes.length > 0) {
    if (!(await goOn())) return;
    if (markedMatchNodes < pendingMatches.length) markMatchesThrough(searchResults.length);
    else restoreMarkedNode(staleMarkedNodes.pop());
  }
}

function showCurrentResult() {
  const mark = searchResults[currentResultIndex];
  mark.classList.add('search-highlight-current');
  mark.scrollIntoView({ behavior: 'smooth', block: 'center' });
}

function navigateResults(direction) {
  const count = searchMatchCount;
  if (count === 0) return;
  searchResults[currentResultIndex]?.classList.remove('search-highlight-current');
  currentResultIndex = (currentResultIndex + direction + count) % count;
  markMatchesThrough(currentResultIndex);
  showCurrentResult();
  updateSearchCounter();
}

function updateSearchCounter() {
  if (!searchCounter) return;
  if (searchMatchCount > 0) {
    searchCounter.textContent = `${currentResultIndex + 1}/${searchMatchCount}`;
  } else {
    searchCounter.textContent = searchTerm ? '0/0' : '';
  }
}

// Forgets the current search's matches and stops its slices; its marks become stale and
// stay until restored.
function startSearchJob() {
  searchJob += 1;
  staleMarkedNodes = staleMarkedNodes.concat(markedNodes);
  markedNodes = [];
  searchResults = [];
  pendingMatches = [];
  markedMatchNodes = 0;
  searchMatchCount = 0;
  currentResultIndex = -1;
  updateSearchCounter();
  return searchJob;
}

// Puts the original text node back in place of its pieces. Marks of a document that has
// been replaced meanwhile are no longer in the page and are only forgotten.
function restoreMarkedNode(record) {
  if (record.restored) return;
  record.restored = true;
  const { node, pieces } = record;
  if (pieces[0].isConnected) {
    pieces[0].before(node);
    for (const piece of pieces) piece.remove();
  }
  for (const piece of pieces) markedNodeOfPiece.delete(piece.nodeType === Node.TEXT_NODE ? piece : piece.firstChild);
}

function clearSearchResults() {
  startSearchJob();
  while (staleMarkedNodes.length > 0) restoreMarkedNode(staleMarkedNodes.pop());
}

// ===================================================================================
// Exports
// ===================================================================================

const NOTHING_TO_EXPORT_TEXT = '没有可导出的内容，请先打开一份 Markdown 文档。';

// -- Export menu -------------------------------------------------------------------

let exportDropdownMenu = null;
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

function wireExportMenu() {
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
  if (!currentMarkdownContent) {
    showMessage(NOTHING_TO_EXPORT_TEXT);
    return;
  }
  try {
    const filePath = await chooseSavePath({
      title: '导出 HTML',
      defaultPath: exportFileName(currentTitle, 'html'),
      filters: [{ name: 'HTML', extensions: ['html'] }],
    });
    if (!filePath) return;
    // The view as rendered: diagrams, colouring and image notices, never unsaved edits.
    await whenReadingViewDrawn();
    const content = markdownContent ? markdownContent.innerHTML : currentMarkdownContent;
    await callHostCommand('export_html_file', { filePath, htmlContent: generateSelfContainedHtml(content, currentTitle) });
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
  if (!currentMarkdownContent) {
    showMessage('没有可打印的内容，请先打开一份 Markdown 文档。');
    return;
  }
  // Paper gets the whole document, also while a long one is still drawing.
  await whenReadingViewDrawn();
  const zoomBeforePrint = currentZoomLevel;
  try {
    if (zoomBeforePrint !== 100) updateZoomLevel(100);
    const printStyles = textElement('style', '', PRINT_STYLES);
    printStyles.id = 'print-styles';
    document.head.appendChild(printStyles);
    window.print();
  } catch (error) {
    showMessage('打印失败：' + messageOf(error));
  } finally {
    // Also after a failed print, so that the reader gets the zoom back.
    setTimeout(() => {
      document.getElementById('print-styles')?.remove();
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
  ['/docx-generator.js', () => scriptGlobal('docxReady') === true && scriptGlobal('generateDocxFromMarkdown')],
];

// Gives the generator's function, the last script's.
async function ensureDocxLoaded() {
  let provided;
  for (const [path, isReady] of DOCX_SCRIPTS) provided = await loadLocalScript(path, isReady);
  return provided;
}

// The text on disk: edits not yet saved are not exported.
async function getOriginalMarkdownContent() {
  if (!currentFilePath) throw new Error(NO_ORIGINAL_MARKDOWN_TEXT);
  let text;
  try {
    text = await callHostCommand('read_file_content', { filePath: currentFilePath });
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
  if (!currentMarkdownContent) {
    showMessage(NOTHING_TO_EXPORT_TEXT);
    return;
  }
  try {
    const generateDocxFromMarkdown = await ensureDocxLoaded();
    const markdownText = await getOriginalMarkdownContent();
    const bytes = await generateDocxFromMarkdown(markdownText, withoutMarkdownEnding(currentTitle));
    if (!bytes || bytes.length === 0) throw new Error('Generated DOCX is empty');
    const filePath = await chooseSavePath({
      title: '导出 Word 文档',
      defaultPath: exportFileName(currentTitle, 'docx'),
      filters: [{ name: 'Word Document', extensions: ['docx'] }],
    });
    if (!filePath) return;
    await callHostCommand('export_docx_file', { filePath, docxBytes: Array.from(bytes) });
    showMessage('Word 文档已成功导出到：' + filePath);
  } catch (error) {
    showMessage(wordExportFailureText(error));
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
  exportDropdownMenu = document.getElementById('export-dropdown-menu');
  editButton = document.getElementById('edit-btn');

  await setupWindowCloseProtection();
  document.getElementById('open-file-btn').addEventListener('click', openFile);
  document.getElementById('recent-files-btn').addEventListener('click', showRecentFiles);
  editButton.addEventListener('click', toggleEditMode);
  document.getElementById('save-markdown-btn').addEventListener('click', saveMarkdown);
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
