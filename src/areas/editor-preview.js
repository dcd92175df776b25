import { cancelDrawing, drawDocument, whenDrawn } from '/document-view/document-view.js';

// -- Drawing the live preview ------------------------------------------------------

// The preview is a document view (document-view.js) that an update keeps: a keystroke
// re-lays out only the block it changed. Far from sight a block keeps its markup, not its
// nodes: a 50 MB document's preview took 1 GB as nodes that were not laid out.
const preview = document.getElementById('editor-preview');
// Whether the preview holds a document that the next update changes, rather than replaces.
let holdsDocument = false;

// Shows the host's HTML in the preview. Gives `firstScreen`, settled once the preview's
// visible part is drawn, and `done`, settled when the whole update is in (true) or a later
// update or leaving the editor took over (false).
export function drawPreviewHtml(html) {
  const drawing = drawDocument(preview, html, { replace: !holdsDocument, keepsFarNodes: false });
  holdsDocument = true;
  return drawing;
}

// A hidden preview keeps no boxes, so showing it again costs no layout of a whole long
// document in one go; the next entry draws it anew.
export function clearPreview() {
  cancelDrawing(preview);
  holdsDocument = false;
  preview.replaceChildren();
}

// In place of the document: a message such as a failed render's.
export function showPreviewText(text) {
  clearPreview();
  preview.append(document.createTextNode(text));
}

// Settles once no update of the preview is going on.
export function whenEditorPreviewDrawn() {
  return whenDrawn(preview);
}
