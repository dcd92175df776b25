// -- Parsing the host's HTML a piece at a time ------------------------------------------

const HTML_PIECE_LENGTH = 64 * 1024;
const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';

// Elements a reader may hand out as an empty shell while the parser still fills them, their
// children following one by one. Each is kept by the sanitiser as it is, and the parser only
// ever appends to one: no formatting element (the parser moves the children of what lies inside
// one when it closes it), no table part (the parser puts misplaced content before the table),
// no foreign or raw-text element.
const SHELL_TAGS = new Set([
  'div', 'p', 'span', 'blockquote', 'pre', 'ul', 'ol', 'li', 'dl', 'dt', 'dd',
  'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'details', 'summary', 'figure', 'figcaption',
  'del', 'ins', 'sup', 'sub', 'kbd', 'samp', 'var',
]);

function isHtmlElement(node, names) {
  return node?.nodeType === Node.ELEMENT_NODE && node.namespaceURI === HTML_NAMESPACE && names.has(node.localName);
}

const TABLE = new Set(['table']);
const PRE = new Set(['pre']);
const CODE = new Set(['code']);

// A host code block: a `pre` whose one child is a `code`.
export function isCodeBlock(node) {
  return isHtmlElement(node, PRE) && node.childNodes.length === 1 && isHtmlElement(node.firstChild, CODE);
}

// How many of an open element's first children the parser has finished with: not the last, which
// may still grow, nor, before an open table, the one before it, which still takes what the parser
// moves out of the table (even once it has been taken out of this document).
function finishedChildren(parent) {
  const count = parent.childNodes.length;
  return Math.max(0, count - (isHtmlElement(parent.lastChild, TABLE) ? 2 : 1));
}

// The top-level nodes of the HTML in document order, parsed as the one-piece sanitiser
// parses them (a whole document's body), in a document that runs and loads nothing. HTML
// `inBody` is the part of a longer one that follows a place where the parser holds nothing
// open (html-cut-points.js), and parses as it would there.
export function htmlPieceParser(html, { inBody = false } = {}) {
  const parser = document.implementation.createHTMLDocument('');
  parser.open();
  if (inBody) parser.write('<body>');
  let offset = 0;
  // A frameset start tag can still replace the whole body: such HTML is parsed at once.
  if (/<frameset/i.test(html)) {
    parser.write(html);
    offset = html.length;
    parser.close();
  }
  const isParsing = () => offset < html.length;
  return {
    // The next finished top-level node, or null when `parseMore` has to come first.
    next() {
      const body = parser.body;
      if (!body?.firstChild) return null;
      return !isParsing() || finishedChildren(body) > 0 ? body.removeChild(body.firstChild) : null;
    },
    // Parses the next piece; false once all of it has been parsed.
    parseMore() {
      if (offset >= html.length) return false;
      parser.write(html.slice(offset, offset + HTML_PIECE_LENGTH));
      offset += HTML_PIECE_LENGTH;
      if (offset >= html.length) parser.close();
      return true;
    },
    parsedLength() {
      return Math.min(offset, html.length);
    },
    hasMore() {
      return isParsing() || Boolean(parser.body?.firstChild);
    },
    body: () => parser.body,
    isParsing,
  };
}

// The HTML's nodes in document order at every depth, so that an element left open (a raw
// <div> never closed) does not hold the rest of the document back as one node. `next()` gives
// { node, depth }: a finished node, to go at the end of the shell open at that depth (0: the
// top level; opening a shell at depth d closes those deeper than d); { shell, depth }: an empty
// copy of an element the parser is still filling, its children to come at depth + 1; or null
// when `parseMore` has to come first.
export function htmlNodeReader(html) {
  const pieces = htmlPieceParser(html);
  // The elements whose children are being handed out, outermost first, under the body.
  const open = [];
  // The open element that stopped the last call, if any.
  let heldBackBy = null;
  // How many of the open elements the parser may still fill: it has left one once its parent
  // has a later child, and all of them once the input ends.
  const stillOpen = () => {
    if (!pieces.isParsing()) return 0;
    let depth = 0;
    while (depth < open.length && (depth === 0 ? pieces.body() : open[depth - 1]).lastChild === open[depth]) depth += 1;
    return depth;
  };
  return {
    next() {
      const body = pieces.body();
      if (!body) return null;
      for (;;) {
        const depth = open.length;
        const parent = depth === 0 ? body : open[depth - 1];
        const isOpen = depth === 0 ? pieces.isParsing() : stillOpen() === depth;
        if (parent.firstChild && (!isOpen || finishedChildren(parent) > 0)) {
          return { node: parent.removeChild(parent.firstChild), depth };
        }
        if (!isOpen) {
          if (depth === 0) return null;
          // Emptied and left by the parser: the level above goes on.
          open.pop().remove();
          continue;
        }
        // Only an element still open after a whole further piece becomes a shell: a piece ends
        // inside some paragraph all the time, and splitting that would gain nothing. And only
        // with an element child already in it: the sanitiser's one test on an element that looks
        // at its content (markup in its text with no element child) then passes for the whole
        // element as it does for the empty shell.
        // Nor a code block, whose one child only ever grows by text: it is handed out whole, to be
        // shown in pieces if it is long.
        const only = parent.childNodes.length === 1 ? parent.firstChild : null;
        if (only === heldBackBy && isHtmlElement(only, SHELL_TAGS) && only.firstElementChild && !isCodeBlock(only)) {
          open.push(only);
          return { shell: only.cloneNode(false), depth };
        }
        heldBackBy = only;
        return null;
      }
    },
    parseMore: pieces.parseMore,
    parsedLength: pieces.parsedLength,
    hasMore: () => open.length > 0 || pieces.hasMore(),
  };
}
