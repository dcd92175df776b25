// -- Parsing the host's HTML a piece at a time ------------------------------------------

const HTML_PIECE_LENGTH = 64 * 1024;
const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';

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
