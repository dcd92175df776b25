import { LARGE_DOCUMENT_THRESHOLD } from '/rules/large-documents.js';
import { documentState } from '/shell/document-state.js';
import { loadLocalScript, textElement } from '/shell/page-shell.js';
import { escapeHtml, sanitizeDiagram } from '/document-view/sanitiser.js';
import { BACKGROUND, nextSlice } from '/document-view/scheduler.js';

const MERMAID_SCRIPT = '/vendor/mermaid.min.js';

let mermaidInitialized = false;
// The diagram library as its script defined it; null until the first document with a diagram.
let mermaid = null;
// The document mermaid draws in, and its loading; null until the first diagram.
let drawingDocument = null;
let drawingFrameLoad = null;

// mermaid lays a diagram out in its document, labels and theme rules included, before its
// result is cleaned: in the page an image or a style there would be fetched at once. It runs
// in a frame of its own whose policy lets the frame load nothing but the library itself.
function drawingFramePolicy() {
  return `default-src 'none'; script-src ${new URL(MERMAID_SCRIPT, location.href).href}; style-src 'unsafe-inline'`;
}

function openDrawingFrame() {
  if (drawingFrameLoad) return drawingFrameLoad;
  const frame = document.createElement('iframe');
  drawingFrameLoad = new Promise((resolve) => {
    frame.className = 'diagram-drawing-frame';
    frame.tabIndex = -1;
    frame.setAttribute('aria-hidden', 'true');
    const policy = escapeHtml(drawingFramePolicy());
    frame.srcdoc = `<!DOCTYPE html><html><head><meta http-equiv="Content-Security-Policy" content="${policy}"></head><body></body></html>`;
    frame.addEventListener('load', () => resolve(frame.contentWindow), { once: true });
    document.body.appendChild(frame);
  }).then((frameWindow) => {
    drawingDocument = frameWindow.document;
    return loadLocalScript(MERMAID_SCRIPT, () => (Object.hasOwn(frameWindow, 'mermaid') ? frameWindow.mermaid : undefined), drawingDocument);
  }).catch((error) => {
    // The next document with a diagram tries again, in a new frame.
    frame.remove();
    drawingFrameLoad = null;
    throw error;
  });
  return drawingFrameLoad;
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
  drawingDocument.getElementById(id)?.remove();
  drawingDocument.getElementById('d' + id)?.remove();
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
export async function processMermaidDiagrams(blocks, firstIndex, isCurrent) {
  // Drawing one SVG per diagram costs too much on large documents; the code stays.
  if (documentState.rawMarkdown.length >= LARGE_DOCUMENT_THRESHOLD) return;
  if (blocks.length === 0) return;
  try {
    mermaid = await openDrawingFrame();
  } catch (error) {
    console.error('Mermaid could not be loaded:', error);
    return;
  }
  configureMermaid();
  for (const [index, block] of blocks.entries()) {
    if (!isCurrent()) return;
    await drawDiagram(block, firstIndex + index);
    await nextSlice(BACKGROUND, isCurrent);
  }
}
