// -- Parsing the host's HTML a piece at a time ------------------------------------------

const HTML_PIECE_LENGTH = 64 * 1024;

// The top-level nodes of the HTML in document order, parsed as the one-piece sanitiser
// parses them (a whole document's body), in a document that runs and loads nothing. While
// input remains the body's last two nodes are held back: the last may still grow, and the
// one before an open table still takes what the parser moves out of the table, even once it
// has been taken out of this document.
export function htmlPieceParser(html) {
  const parser = document.implementation.createHTMLDocument('');
  parser.open();
  let offset = 0;
  // A frameset start tag can still replace the whole body: such HTML is parsed at once.
  if (/<frameset/i.test(html)) {
    parser.write(html);
    offset = html.length;
    parser.close();
  }
  return {
    // The next finished top-level node, or null when `parseMore` has to come first.
    next() {
      const body = parser.body;
      const heldBack = offset < html.length ? 2 : 0;
      return body && body.childNodes.length > heldBack ? body.removeChild(body.firstChild) : null;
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
      return offset < html.length || Boolean(parser.body?.firstChild);
    },
  };
}
