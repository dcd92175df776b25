// -- Where HTML can be cut and each part parsed on its own ---------------------------------

// A place in HTML where the parser, having read everything before it, holds nothing open: no
// element but the body, no formatting element to carry into what follows, no form, nothing in
// a table or in foreign content. From such a place on, the HTML parses to the same nodes
// whether it follows what came before or stands alone in a body, so a long document can be
// parsed a part at a time and a change parsed again only in its part.
//
// The parser's state is read from the tags alone, and only while they are of a kind whose
// effect is plain: elements from the list below, each closed by its own end tag in order,
// comments, and text. The first tag outside that (a raw-text element such as <style>, a form,
// foreign content, a misnested or missing end tag, markup the tokenizer reads another way than
// these patterns) leaves the state unknown for the rest of the HTML, which then has no further
// place to cut. The host's own HTML is all of the plain kind; raw HTML in a document may not be.

const CONTAINERS = new Set([
  'p', 'div', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'dl', 'dt', 'dd',
  'blockquote', 'pre', 'code', 'em', 'strong', 'b', 'i', 'u', 's', 'del', 'ins', 'sup', 'sub',
  'kbd', 'samp', 'var', 'a', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'section',
  'details', 'summary', 'figure', 'figcaption', 'center', 'small', 'mark', 'abbr', 'cite', 'q',
  'dfn', 'time', 'article', 'aside', 'header', 'footer', 'nav', 'main', 'address', 'picture',
]);
const VOIDS = new Set(['br', 'hr', 'img', 'input', 'wbr', 'source']);
// Elements that an end tag of an element around them closes with it, as the parser does with
// any element that neither formats text nor has rules of its own. Custom elements (a name with
// a hyphen: "<declaration-value>" in a README's text) are among them.
const ORDINARY = new Set(['span', 'sup', 'sub', 'kbd', 'samp', 'var', 'del', 'ins', 'mark', 'abbr', 'cite', 'q', 'dfn', 'time']);
const isOrdinary = (name) => ORDINARY.has(name) || name.includes('-');
// Start tags that close an open paragraph first: READMEs often write "<p>" where "</p>" was
// meant. Only a paragraph that is the innermost open element is followed here; a deeper one
// may close elements that the parser carries on (formatting), so it leaves the state unknown.
const CLOSE_PARAGRAPH = new Set([
  'address', 'article', 'aside', 'blockquote', 'center', 'details', 'div', 'dl', 'figcaption', 'figure', 'footer',
  'header', 'main', 'nav', 'ol', 'p', 'section', 'summary', 'ul', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'hr',
]);
const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
// Inside an <svg> (badges and logos in READMEs) elements of any name nest until their own end
// tags, and "/>" closes one, but these start tags break out of it into HTML, and inside these
// elements start tags are read as HTML's: both are left unknown.
const SVG_BREAKOUTS = new Set([
  'b', 'big', 'blockquote', 'body', 'br', 'center', 'code', 'dd', 'div', 'dl', 'dt', 'em', 'embed', 'h1', 'h2', 'h3',
  'h4', 'h5', 'h6', 'head', 'hr', 'i', 'img', 'li', 'listing', 'menu', 'meta', 'nobr', 'ol', 'p', 'pre', 'ruby', 's',
  'small', 'span', 'strong', 'strike', 'sub', 'sup', 'table', 'tt', 'u', 'ul', 'var', 'font', 'script',
]);
const SVG_HTML_INSIDE = new Set(['foreignobject', 'desc', 'title']);

const SPACE = '[\\t\\n\\f\\r ]';
// A tag as the tokenizer reads it when it is well formed: an ASCII name (which the tokenizer
// lower-cases as this does), then attribute names with optional values, quoted or plain.
// Anything looser (another character in the name, a quote or "<" inside an attribute's name or
// plain value, a stray "/") is read by the tokenizer in ways this does not follow.
const TAG = new RegExp(
  `<(/?)([A-Za-z][A-Za-z0-9-]*)((?:${SPACE}+[^\\t\\n\\f\\r "'>/=<\`]+`
  + `(?:${SPACE}*=${SPACE}*(?:"[^"]*"|'[^']*'|[^\\t\\n\\f\\r "'=<>\`]+))?)*)${SPACE}*/?>`,
  'y',
);
// What follows "<" when it is text, not markup.
const TEXT_AFTER_LESS_THAN = /[^A-Za-z/!?]/y;

// Tags scanned in one call of `next` at most, so that a long stretch with no place to cut
// (one huge table) is scanned across several slices of work.
const TAGS_PER_CALL = 4096;

const SPACES = /[\t\n\f\r ]*/y;

// Reads `html` from `from`, where the parser must hold nothing open. `next()` gives the next
// place to cut after `from`: before a start tag with nothing open before it, once a tag or
// comment has been read since `from`, and before the white space between the two, so that a
// part never ends in a node of white space alone (a box of its own for it would keep the
// margins around it apart);
// -1 when there is none (the end, or a tag that leaves the state unknown); null when it
// stopped after a number of tags, to be called again.
export function cutPointScanner(html, from) {
  const open = [];
  let position = from;
  // Where the last tag or comment read in the body ends: before the body, as after a comment
  // that opens the HTML, the parser drops white space that the body would keep.
  let markupEnd = from;
  let isInBody = from > 0;
  let isKnown = true;
  // A start tag given out as a place to cut is read on the next call.
  let pendingTag = -1;
  // How many of the innermost open elements are inside an <svg>, that one included.
  let inSvg = 0;
  const lose = () => {
    isKnown = false;
    return -1;
  };
  // Closes the innermost open `name` and the ordinary elements inside it; false when it is not
  // open or something else is open inside it.
  const closeThrough = (name) => {
    if (open.at(-1) === name) return Boolean(open.pop());
    const at = open.lastIndexOf(name);
    if (at < 0 || !open.slice(at + 1).every(isOrdinary)) return false;
    open.length = at;
    return true;
  };
  // Reads the tag at `at`; false when it leaves the state unknown.
  const readTag = (at) => {
    TAG.lastIndex = at;
    const tag = TAG.exec(html);
    if (!tag) return false;
    const name = tag[2].toLowerCase();
    position = TAG.lastIndex;
    markupEnd = position;
    isInBody = true;
    // "/>" ends a tag that closes itself, unless it ends a plain attribute value ("x=1/>").
    const closesItself = () => tag[0].endsWith('/>') && !tag[3].endsWith('/');
    if (inSvg > 0) return readSvgTag(name, Boolean(tag[1]), closesItself());
    if (name === 'svg' && !tag[1]) {
      if (!closesItself()) {
        open.push(name);
        inSvg = 1;
      }
      return true;
    }
    if (tag[1]) {
      // With no paragraph open, "</p>" stands for an empty one.
      if (name === 'p' && !open.includes('p')) return true;
      return closeThrough(name);
    }
    if (CLOSE_PARAGRAPH.has(name) && open.includes('p')) {
      if (!closeThrough('p')) return false;
      // A heading inside a heading closes it, which a paragraph between them hid.
      if (HEADINGS.has(name) && HEADINGS.has(open.at(-1))) return false;
    }
    // A link inside a link closes the outer one, which the parser does by itself only when
    // nothing but ordinary elements is open inside the outer link.
    if (name === 'a' && open.includes('a') && !closeThrough('a')) return false;
    if (VOIDS.has(name)) return true;
    if (isOrdinary(name)) {
      open.push(name);
      return true;
    }
    if (!CONTAINERS.has(name)) return false;
    open.push(name);
    return true;
  };
  const readSvgTag = (name, isEnd, closesItself) => {
    if (isEnd) {
      if (open.at(-1) !== name) return false;
      open.pop();
      inSvg -= 1;
      return true;
    }
    if (SVG_BREAKOUTS.has(name) || SVG_HTML_INSIDE.has(open.at(-1))) return false;
    if (!closesItself) {
      open.push(name);
      inSvg += 1;
    }
    return true;
  };
  const readComment = (at) => {
    const end = html.indexOf('-->', at + 4);
    if (end < 0) return false;
    const text = html.slice(at + 4, end);
    // "<!-->" and "<!--->" end at once, and "--!>" ends a comment too.
    if (text.startsWith('>') || text.startsWith('->') || text.includes('--!>')) return false;
    position = end + 3;
    if (isInBody) markupEnd = position;
    return true;
  };
  const cutBefore = (tagStart) => {
    SPACES.lastIndex = markupEnd;
    SPACES.test(html);
    return SPACES.lastIndex === tagStart ? markupEnd : tagStart;
  };
  return {
    next() {
      if (!isKnown) return -1;
      for (let tags = 0; tags < TAGS_PER_CALL; tags += 1) {
        const at = pendingTag >= 0 ? pendingTag : html.indexOf('<', position);
        if (at < 0) return lose();
        if (pendingTag < 0 && open.length === 0 && markupEnd > from && html.charCodeAt(at + 1) !== 0x2f) {
          TAG.lastIndex = at;
          if (TAG.test(html)) {
            pendingTag = at;
            return cutBefore(at);
          }
        }
        pendingTag = -1;
        if (html.startsWith('<!--', at)) {
          if (!readComment(at)) return lose();
          continue;
        }
        TEXT_AFTER_LESS_THAN.lastIndex = at + 1;
        if (at + 1 >= html.length || TEXT_AFTER_LESS_THAN.test(html)) {
          position = at + 1;
          continue;
        }
        if (!readTag(at)) return lose();
      }
      return null;
    },
  };
}
