// Rules about document paths and names: the Markdown ending, which dropped or launch path
// to open, the proposals of the save dialogs, and when two paths name the open file.

export const MARKDOWN_EXTENSIONS = ['md', 'markdown', 'mdown', 'mkd'];

const MARKDOWN_ENDING = /\.(md|markdown|mdown|mkd)$/i;
const UNTITLED_NAME = '未命名';

export function hasMarkdownEnding(text) {
  return typeof text === 'string' && MARKDOWN_ENDING.test(text);
}

// The first non-empty Markdown path in the order the system gave them, or null.
export function firstMarkdownPath(paths) {
  return paths.find((path) => path !== '' && hasMarkdownEnding(path)) ?? null;
}

// The first process argument after the program path that names a Markdown file, or null.
export function launchArgumentPath(args) {
  return firstMarkdownPath(args.slice(1));
}

// Exact texts, as the host compares them: on a case-sensitive file system notes.md and
// Notes.md are two files.
export function isSameFilePath(left, right) {
  if (!left || !right) return false;
  return left === right;
}

// The exports propose their names from this, with their own ending and no fallback name.
export function withoutMarkdownEnding(title) {
  return String(title).replace(MARKDOWN_ENDING, '');
}

export function firstSaveName(title) {
  return (withoutMarkdownEnding(title) || UNTITLED_NAME) + '.md';
}

// Beside the open file, keeping its ending as written, so the save dialog opens in its folder.
export function conflictCopyDefaultPath(filePath, now) {
  if (!filePath) return 'Markdown-冲突副本.md';
  const stamp = now.toISOString().replace(/[:.]/g, '-').slice(0, 19);
  return filePath.replace(MARKDOWN_ENDING, (ending, extension) => `-冲突副本-${stamp}.${extension}`);
}
