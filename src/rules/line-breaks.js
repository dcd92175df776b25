// Line breaks of a document: a text area (and any editor view of it) hands its text back with
// line feeds only, while the file may use carriage returns as well.

const LINE_BREAK = /\r\n|\n|\r/;
const OTHER_LINE_BREAKS = /\r\n?/g;

// The first line break of the text, or a line feed when it has none.
export function documentLineBreak(text) {
  return text.match(LINE_BREAK)?.[0] ?? '\n';
}

export function withLineFeeds(text) {
  return text.replace(OTHER_LINE_BREAKS, '\n');
}

// What to write for the editor's text: the clean text itself, byte for byte, when only its
// line breaks differ; otherwise the editor's text with the document's own line break.
export function textToSave(editorText, cleanText) {
  const edited = withLineFeeds(editorText);
  if (edited === withLineFeeds(cleanText)) return cleanText;
  const lineBreak = documentLineBreak(cleanText);
  return lineBreak === '\n' ? edited : edited.replaceAll('\n', lineBreak);
}
