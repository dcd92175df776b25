import { MAX_DECLARED_BLOCK_LENGTH } from '/rules/code-colouring-limits.js';
import { isCodeBlock } from '/document-view/html-pieces.js';
import { codePieceEnds } from '/rules/preview-blocks.js';

// A code block too long to colour is shown as pieces of whole lines (see `codePieceEnds`), each
// a `pre` of its own that looks like a part of the one block: laid out whole it held the page
// for seconds. Pieces are never coloured or drawn as diagrams, which need the whole text.
export const CODE_PIECE_CLASS = 'code-piece';

// A host code block of text only, and not a diagram.
function isLongCodeBlock(node) {
  if (!isCodeBlock(node)) return false;
  const code = node.firstChild;
  return code.firstElementChild === null && !code.classList.contains('language-mermaid')
    && code.textContent.length > MAX_DECLARED_BLOCK_LENGTH;
}

// The node itself, or the pieces of a long code block.
export function codeBlockPieces(node) {
  if (!isLongCodeBlock(node)) return [node];
  const code = node.firstChild;
  const text = code.textContent;
  const ends = codePieceEnds(text);
  if (ends.length === 1) return [node];
  let start = 0;
  return ends.map((end, index) => {
    const piece = node.cloneNode(false);
    piece.classList.add(CODE_PIECE_CLASS);
    if (index === 0) piece.classList.add('code-piece-first');
    if (index === ends.length - 1) piece.classList.add('code-piece-last');
    const pieceCode = code.cloneNode(false);
    pieceCode.textContent = text.slice(start, end);
    piece.append(pieceCode);
    start = end;
    return piece;
  });
}
