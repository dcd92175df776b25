// -- How tall a block of the host's HTML will be, before it is laid out ----------------------

// A block's weight in units that lay out at about the same height whatever the block holds:
// a unit is a character of wrapped text; a line, however short (a list item, a table row, a
// line of code, which never wraps), counts as a whole line of them; a block's margins add half
// a line. The view learns the height of a unit from the blocks it has drawn, so only the weights
// of text and code against each other matter here. Tags and attributes weigh nothing: a first
// screen of prose full of links and badges holds far more markup for its height than the code
// further on, which the length of the HTML alone could not tell.
export const LINE_UNITS = 80;
const MARGIN_UNITS = LINE_UNITS / 2;
// A character reference ("&lt;", "&#x27;") is one character: counted as this many units less,
// without reading it.
const REFERENCE_UNITS = 4;

// Elements that end a line of text, and those among them with margins around them.
const LINE_ENDS = new Set([
  'p', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'tr', 'dt', 'dd', 'pre', 'blockquote', 'div', 'figcaption',
  'summary', 'br', 'hr', 'table', 'ul', 'ol', 'dl', 'details', 'section',
]);
const WITH_MARGINS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'blockquote', 'table', 'ul', 'ol', 'dl', 'hr']);

const VISIBLE = /[^\t\n\r ]/;

function count(text, character) {
  let found = 0;
  for (let at = text.indexOf(character); at >= 0; at = text.indexOf(character, at + 1)) found += 1;
  return found;
}

// The weight of `html` from `from` to `to`; `inCode` when that starts inside a <pre>.
export function heightUnits(html, from = 0, to = html.length, inCode = false) {
  let units = 0;
  let lineChars = 0;
  let codeDepth = inCode ? 1 : 0;
  const endLine = () => {
    if (lineChars > 0) units += Math.ceil(lineChars / LINE_UNITS) * LINE_UNITS;
    lineChars = 0;
  };
  // The text from `from` to `to`, between tags.
  const addText = (from, to) => {
    const text = html.slice(from, to);
    if (codeDepth > 0) {
      // Each line of code is a whole line; the last one may lack its line feed.
      const lines = count(text, '\n');
      units += lines * LINE_UNITS;
      if (lines > 0) lineChars = VISIBLE.test(text.slice(text.lastIndexOf('\n') + 1)) ? 1 : 0;
      else if (VISIBLE.test(text)) lineChars = 1;
    } else if (VISIBLE.test(text)) {
      lineChars += Math.max(1, text.length - REFERENCE_UNITS * count(text, '&'));
    }
  };
  let position = from;
  while (position < to) {
    const found = html.indexOf('<', position);
    const less = found < 0 || found >= to ? -1 : found;
    const textEnd = less < 0 ? to : less;
    if (textEnd > position) addText(position, textEnd);
    if (less < 0) break;
    const closing = html.charCodeAt(less + 1) === 0x2f;
    const nameStart = less + (closing ? 2 : 1);
    let nameEnd = nameStart;
    let upper = false;
    for (; nameEnd < to; nameEnd += 1) {
      const code = html.charCodeAt(nameEnd);
      if (code >= 0x41 && code <= 0x5a) upper = true;
      else if (!((code >= 0x61 && code <= 0x7a) || (code >= 0x30 && code <= 0x39))) break;
    }
    const tagEnd = html.indexOf('>', nameEnd);
    position = tagEnd < 0 ? to : tagEnd + 1;
    const written = html.slice(nameStart, nameEnd);
    const name = upper ? written.toLowerCase() : written;
    if (name === 'pre') codeDepth = Math.max(0, codeDepth + (closing ? -1 : 1));
    if (!LINE_ENDS.has(name)) continue;
    endLine();
    if (!closing && WITH_MARGINS.has(name)) units += MARGIN_UNITS;
  }
  endLine();
  return units;
}

// The weight per character of the HTML from `from` on, read from a few stretches spread over
// it: a document may hold more code or more text further on than at its start.
const SAMPLES = 64;
const SAMPLE_LENGTH = 2048;

export function unitsPerCharacter(html, from) {
  const length = html.length - from;
  if (length <= 0) return 0;
  if (length <= SAMPLES * SAMPLE_LENGTH) return heightUnits(html, from) / length;
  let units = 0;
  for (let sample = 0; sample < SAMPLES; sample += 1) {
    const start = from + Math.floor((sample * (length - SAMPLE_LENGTH)) / (SAMPLES - 1));
    const inCode = html.lastIndexOf('<pre', start) > html.lastIndexOf('</pre>', start);
    units += heightUnits(html, start, start + SAMPLE_LENGTH, inCode);
  }
  return units / (SAMPLES * SAMPLE_LENGTH);
}
