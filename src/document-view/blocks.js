import { MAX_DECLARED_BLOCK_LENGTH } from '/rules/code-colouring-limits.js';
import { codeBlockParts } from '/rules/preview-blocks.js';
import { boundCombiningMarks } from '/document-view/bounded-marks.js';
import { CODE_PIECE_CLASS, codeBlockPieces } from '/document-view/code-pieces.js';
import { htmlPieceParser } from '/document-view/html-pieces.js';
import { sanitizeInPlace } from '/document-view/sanitiser.js';

// -- The blocks of a document view ---------------------------------------------------

// Each block has a box in the view; its content is in the box while it is drawn, else out of
// the page, as nodes in a holder or as markup. A box not yet measured has an estimated height.

export const BLOCK_CLASS = 'content-block';
// Until a block has been measured, each unit of its weight counts for this many pixels.
export const FIRST_PIXELS_PER_UNIT = 0.35;

// The box of the block whose nodes each holder keeps out of the page.
const boxOfHolder = new WeakMap();

export function setHolder(block, holder) {
  block.holder = holder;
  boxOfHolder.set(holder, block.box);
}

export function boxHoldingRoot(root) {
  return boxOfHolder.get(root) ?? null;
}

// The container's scale on screen (the reading view's zoom), by which rects differ from layout.
export function scaleOf(container) {
  const width = container.offsetWidth;
  return width > 0 ? container.getBoundingClientRect().width / width : 1;
}

export function isShown(view) {
  return view.scroller.getClientRects().length > 0 && view.container.getClientRects().length > 0;
}

// `html` is the host's HTML of the block, `start` where it begins in the document, `piece` set
// for a part of a long code block ('first', 'last', 'middle'). `holder`: the block's sanitised
// nodes while they are out of the page; `markup`: the same written out.
export function newBlock(view, html, start, end, piece = null) {
  const box = document.createElement('div');
  box.className = BLOCK_CLASS;
  const block = {
    html, start, end, piece, box, holder: null, markup: null, drawn: false, decorated: false, place: null,
  };
  view.blockOfBox.set(box, block);
  setEstimate(view, block);
  return block;
}

export function keyOf(block) {
  return block.piece ? `${block.piece}\u0000${block.html}` : block.html;
}

export function setEstimate(view, block) {
  block.box.style.height = `${Math.round(block.html.length * view.unitsPerCharacter * view.pixelsPerUnit)}px`;
}

// The blocks of the HTML from `start` to `end`: one, or the pieces of a long code block.
export function blocksOf(view, html, start, end) {
  const text = html.slice(start, end);
  const parts = codeBlockParts(text, MAX_DECLARED_BLOCK_LENGTH);
  if (!parts) return [newBlock(view, text, start, end)];
  return parts.map((part) => newBlock(view, part.html, start, end, part.first ? 'first' : part.last ? 'last' : 'middle'));
}

const inertDocument = document.implementation.createHTMLDocument('');

// The block's sanitised nodes, in a holder outside the page: parsed as they would be in the
// whole document (a block begins where the parser holds nothing open), and sanitised where an
// image's sources are never fetched.
export function parkedHolder(block) {
  if (block.holder) return block.holder;
  const holder = inertDocument.createElement('div');
  if (block.markup !== null) {
    holder.innerHTML = block.markup;
    block.markup = null;
  } else {
    const source = htmlPieceParser(block.html, { inBody: block.start > 0 });
    const nodes = [];
    for (let node = source.next(); node || source.parseMore(); node = source.next()) {
      if (node) nodes.push(...codeBlockPieces(node));
    }
    // The one-piece sanitiser keeps the white space that opens the document.
    const leading = block.start === 0 ? /^[\t\n\f\r ]+/.exec(block.html)?.[0] : null;
    if (leading) holder.append(leading);
    holder.append(...nodes);
    sanitizeInPlace(holder);
    if (block.piece) markCodePiece(holder, block.piece);
    boundCombiningMarks(holder);
  }
  setHolder(block, holder);
  return holder;
}

function markCodePiece(holder, piece) {
  const pre = holder.querySelector('pre');
  if (!pre) return;
  pre.classList.add(CODE_PIECE_CLASS);
  if (piece === 'first') pre.classList.add('code-piece-first');
  if (piece === 'last') pre.classList.add('code-piece-last');
}

export function drawBlock(view, block) {
  const holder = parkedHolder(block);
  block.box.removeAttribute('style');
  block.box.append(...holder.childNodes);
  block.drawn = true;
  view.newlyDrawn.push(block);
  view.toDecorate.push({ box: block.box, first: !block.decorated });
  block.decorated = true;
}

// A block's place: its height and the gaps to its neighbours, which hold the margins of its
// first and last elements as they collapse with the neighbours' ones; in layout pixels.
export function placeOf(view, box, scale) {
  const rect = box.getBoundingClientRect();
  let above = box.previousElementSibling?.getBoundingClientRect().bottom;
  let below = box.nextElementSibling?.getBoundingClientRect().top;
  if (above === undefined || below === undefined) {
    const content = view.container.getBoundingClientRect();
    const padding = getComputedStyle(view.container);
    above ??= content.top + parseFloat(padding.paddingTop) * scale;
    below ??= content.bottom - parseFloat(padding.paddingBottom) * scale;
  }
  return {
    height: rect.height / scale,
    marginTop: (rect.top - above) / scale,
    marginBottom: (below - rect.bottom) / scale,
  };
}

export function undrawBlock(view, block, place) {
  const { box } = block;
  if (view.keepsFarNodes) {
    if (!block.holder) setHolder(block, inertDocument.createElement('div'));
    block.holder.append(...box.childNodes);
  } else {
    block.markup = box.innerHTML;
    block.holder = null;
    box.replaceChildren();
  }
  box.style.height = `${place.height}px`;
  box.style.marginTop = `${place.marginTop}px`;
  box.style.marginBottom = `${place.marginBottom}px`;
  block.drawn = false;
}
