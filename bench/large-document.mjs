// Long Markdown documents made of real text: the READMEs, NEWS files and change logs under
// /usr/share/doc, in a fixed order, with a code block and a table after every few pieces, and
// a closing heading that tells a reader it has reached the end. Every "<" is written as an
// entity, and a fence line of the text is escaped: a raw "<style>" or an unpaired fence in a
// change log would otherwise turn the rest of the document into one element.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

export const END_HEADING = 'End of the long document';
const DOC_ROOT = '/usr/share/doc';
const PIECE_BYTES = 16 * 1024;

function textFiles(folder) {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...textFiles(file));
    else if (entry.isFile() && /^(README|NEWS|changelog)/i.test(entry.name)) found.push(file);
  }
  return found;
}

function readText(file) {
  try {
    const bytes = fs.readFileSync(file);
    return (file.endsWith('.gz') ? zlib.gunzipSync(bytes) : bytes).toString('utf8');
  } catch {
    return '';
  }
}

function codeBlock(index) {
  return `\`\`\`javascript
function piece${index}(items) {
  const totals = new Map();
  for (const { name, size } of items) totals.set(name, (totals.get(name) ?? 0) + size);
  return [...totals].sort((a, b) => b[1] - a[1]).slice(0, ${index % 50 + 1});
}
\`\`\`
`;
}

function table(index) {
  const rows = Array.from({ length: 6 }, (_, row) => `| item ${index}.${row} | ${index * 7 + row} | ${row % 2 ? 'odd' : 'even'} |`);
  return `| Name | Count | Kind |\n|:-----|------:|:----:|\n${rows.join('\n')}\n`;
}

// Real text in pieces of about PIECE_BYTES, cut at blank lines, repeated when the files run out.
function* realTextPieces() {
  const files = textFiles(DOC_ROOT);
  if (files.length === 0) throw new Error(`no text files under ${DOC_ROOT}`);
  for (;;) {
    for (const file of files) {
      const text = readText(file).replace(/\r\n?/g, '\n').replaceAll('<', '&lt;').replace(/^( *)([`~]{3})/gm, '$1\\$2');
      for (let start = 0; start < text.length;) {
        let end = text.indexOf('\n\n', start + PIECE_BYTES);
        if (end < 0) end = text.length;
        yield text.slice(start, end);
        start = end;
      }
    }
  }
}

export function longDocumentText(bytes) {
  const parts = [];
  let size = 0;
  let index = 0;
  for (const piece of realTextPieces()) {
    if (size >= bytes) break;
    index += 1;
    const part = `${piece}\n\n${index % 3 === 0 ? codeBlock(index) : ''}${index % 4 === 0 ? table(index) : ''}\n`;
    parts.push(part);
    size += Buffer.byteLength(part);
  }
  parts.push(`\n\n# ${END_HEADING}\n`);
  return parts.join('');
}

export function writeLongDocument(folder, bytes) {
  const file = path.join(folder, `long-${bytes}.md`);
  fs.writeFileSync(file, longDocumentText(bytes));
  return file;
}
