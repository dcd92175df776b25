// A long document of real Markdown with much code: the READMEs under node_modules, each whole
// (so that their fences pair up), in sorted path order, repeated until the document reaches
// `bytes`, then a closing heading. Its first screen is prose, its far parts are code in many
// languages as much as text, which is where an estimate of their heights goes wrong.
import fs from 'node:fs';
import path from 'node:path';

export const END_HEADING = 'End of the READMEs';
const ROOT = path.join(import.meta.dirname, '..', 'node_modules');

function readmes(folder) {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...readmes(file));
    else if (entry.isFile() && entry.name.toLowerCase() === 'readme.md') found.push(file);
  }
  return found;
}

export function writeReadmeDocument(folder, bytes) {
  const files = readmes(ROOT).sort();
  if (files.length === 0) throw new Error(`no README.md under ${ROOT}`);
  const parts = [];
  let size = 0;
  for (let index = 0; size < bytes; index = (index + 1) % files.length) {
    const text = `${fs.readFileSync(files[index], 'utf8').replace(/\r\n?/g, '\n')}\n\n`;
    parts.push(text);
    size += Buffer.byteLength(text);
  }
  parts.push(`## ${END_HEADING}\n\nThe last line.\n`);
  const file = path.join(folder, `readmes-${bytes}.md`);
  fs.writeFileSync(file, parts.join(''));
  return { file, lastHeading: END_HEADING };
}
