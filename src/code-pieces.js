import { codePieceEnds } from '/preview-blocks.js';

// The preview's long code blocks as pieces of their own (see `codePieceEnds`).
const LONG_CODE = 32 * 1024;

// The blocks that stand for one top-level node of the preview: the node itself, or the pieces of
// a long code block (host code blocks only: a `pre` holding one `code` of text).
export function previewBlocksOf(node) {
  const code = node.firstChild;
  if (node.nodeName !== 'PRE' || node.childNodes.length !== 1 || code.nodeName !== 'CODE'
    || code.firstElementChild !== null || code.textContent.length < LONG_CODE) return [node];
  const text = code.textContent;
  const ends = codePieceEnds(text);
  if (ends.length === 1) return [node];
  let start = 0;
  return ends.map((end, index) => {
    const piece = node.cloneNode(false);
    piece.classList.add('code-piece');
    if (index === 0) piece.classList.add('code-piece-first');
    if (index === ends.length - 1) piece.classList.add('code-piece-last');
    const pieceCode = code.cloneNode(false);
    pieceCode.textContent = text.slice(start, end);
    piece.append(pieceCode);
    start = end;
    return piece;
  });
}
