// The format toolbar's commands as pure text transforms: whole text and selection in,
// new text and selection out, offsets in UTF-16 code units as a text area counts them.
// A command that cannot use the selection gives text and selection back unchanged.

import { documentLineBreak } from './line-breaks.js';

export const MARKDOWN_FORMAT_COMMANDS = Object.freeze([
  'heading-1', 'heading-2', 'heading-3', 'paragraph',
  'bold', 'italic', 'quote', 'unordered-list', 'ordered-list',
  'inline-code', 'link', 'table',
]);

const BOLD_PLACEHOLDER = '重点内容';
const ITALIC_PLACEHOLDER = '斜体内容';
const CODE_PLACEHOLDER = '代码';
const LINK_PLACEHOLDER = '链接文字';
const LINK_TARGET = 'https://';
const TABLE_LINES = ['| 列1 | 列2 |', '| --- | --- |', '| 内容 | 内容 |', '| 内容 | 内容 |'];
const TABLE_CELL = '内容';

const HEADING_MARKER = /^#{1,6}[ \t]+/;
const QUOTE_MARKER = /^>[ \t]?/;
const BULLET_MARKER = /^[-+*][ \t]+/;
const NUMBER_MARKER = /^\d+[.)][ \t]+/;
const INDENT = /^[ \t]*/;

// -- Lines -------------------------------------------------------------------------

function lineStartAt(text, offset) {
  return offset === 0 ? 0 : text.lastIndexOf('\n', offset - 1) + 1;
}

// A carriage return before the line feed belongs to the line break, not the line.
function lineEndAt(text, offset) {
  const feed = text.indexOf('\n', offset);
  if (feed === -1) return text.length;
  return feed > 0 && text[feed - 1] === '\r' ? feed - 1 : feed;
}

// The lines that hold the selection; a selection ending right at a line's start leaves
// that line out.
function selectedLineRange(text, start, end) {
  const last = end > start ? end - 1 : start;
  return { from: lineStartAt(text, start), to: lineEndAt(text, last) };
}

function linesBetween(text, from, to) {
  const lines = [];
  let start = from;
  for (;;) {
    const end = lineEndAt(text, start);
    lines.push({ start, text: text.slice(start, end) });
    const feed = text.indexOf('\n', start);
    if (feed === -1 || end >= to) return lines;
    start = feed + 1;
  }
}

const isOnlyLineBreaks = (value) => /^[\r\n]+$/.test(value);
const isBlank = (value) => !/\S/.test(value);
const hasLineBreak = (value) => /[\r\n]/.test(value);

function unchanged(text, selectionStart, selectionEnd) {
  return { text, selectionStart, selectionEnd };
}

// -- Line commands -----------------------------------------------------------------

function markerAfterIndent(line, pattern) {
  const indent = line.match(INDENT)[0];
  return { indent, marker: line.slice(indent.length).match(pattern)?.[0] ?? '' };
}

// Gives, for each target line, the prefix to replace after the indent and its successor.
function prefixPlanner(command, targets) {
  const every = (pattern) => targets.every((line) => markerAfterIndent(line.text, pattern).marker !== '');
  switch (command) {
    case 'heading-1':
    case 'heading-2':
    case 'heading-3': {
      const hashes = '#'.repeat(Number(command.slice(-1))) + ' ';
      return (line) => ({ old: markerAfterIndent(line, HEADING_MARKER).marker, replacement: hashes });
    }
    case 'paragraph':
      return (line) => ({ old: markerAfterIndent(line, HEADING_MARKER).marker, replacement: '' });
    case 'quote': {
      const removing = every(QUOTE_MARKER);
      return (line) => {
        const old = markerAfterIndent(line, QUOTE_MARKER).marker;
        return { old, replacement: removing ? '' : '> ' + old };
      };
    }
    case 'unordered-list': {
      const removing = every(BULLET_MARKER);
      return (line) => ({
        old: markerAfterIndent(line, BULLET_MARKER).marker || markerAfterIndent(line, NUMBER_MARKER).marker,
        replacement: removing ? '' : '- ',
      });
    }
    case 'ordered-list': {
      const removing = every(NUMBER_MARKER);
      let number = 0;
      return (line) => {
        number += 1;
        return {
          old: markerAfterIndent(line, NUMBER_MARKER).marker || markerAfterIndent(line, BULLET_MARKER).marker,
          replacement: removing ? '' : `${number}. `,
        };
      };
    }
  }
}

// An offset inside a replaced prefix (both ends included) lands after the new prefix.
function mapOffset(offset, edits) {
  let shift = 0;
  for (const edit of edits) {
    if (offset < edit.at) break;
    if (offset <= edit.at + edit.old.length) return edit.at + shift + edit.replacement.length;
    shift += edit.replacement.length - edit.old.length;
  }
  return offset + shift;
}

function applyEdits(text, edits) {
  let result = '';
  let position = 0;
  for (const edit of edits) {
    result += text.slice(position, edit.at) + edit.replacement;
    position = edit.at + edit.old.length;
  }
  return result + text.slice(position);
}

function formatLines(text, start, end, command) {
  if (end > start && isOnlyLineBreaks(text.slice(start, end))) return unchanged(text, start, end);
  const { from, to } = selectedLineRange(text, start, end);
  const lines = linesBetween(text, from, to);
  // An empty selection formats the caret's line even when it is empty.
  const targets = start === end ? lines : lines.filter((line) => !isBlank(line.text));
  if (targets.length === 0) return unchanged(text, start, end);
  const plan = prefixPlanner(command, targets);
  const edits = [];
  for (const line of targets) {
    const { old, replacement } = plan(line.text);
    if (old === replacement) continue;
    edits.push({ at: line.start + line.text.match(INDENT)[0].length, old, replacement });
  }
  if (edits.length === 0) return unchanged(text, start, end);
  return {
    text: applyEdits(text, edits),
    selectionStart: mapOffset(start, edits),
    selectionEnd: mapOffset(end, edits),
  };
}

// -- Inline wrapping ---------------------------------------------------------------

function replaceRange(text, from, to, insert) {
  return text.slice(0, from) + insert + text.slice(to);
}

function wrapInline(text, start, end, delimiter, placeholder) {
  const size = delimiter.length;
  if (start === end) {
    return {
      text: replaceRange(text, start, start, delimiter + placeholder + delimiter),
      selectionStart: start + size,
      selectionEnd: start + size + placeholder.length,
    };
  }
  // The spaces around a selected word stay outside the delimiters.
  let from = start;
  let to = end;
  while (from < to && (text[from] === ' ' || text[from] === '\t')) from += 1;
  while (to > from && (text[to - 1] === ' ' || text[to - 1] === '\t')) to -= 1;
  const content = text.slice(from, to);
  if (content === '' || hasLineBreak(content)) return unchanged(text, start, end);

  if (content.length > 2 * size && content.startsWith(delimiter) && content.endsWith(delimiter)) {
    return {
      text: replaceRange(text, from, to, content.slice(size, -size)),
      selectionStart: from,
      selectionEnd: to - 2 * size,
    };
  }
  if (from >= size && text.slice(from - size, from) === delimiter && text.slice(to, to + size) === delimiter) {
    return {
      text: replaceRange(text, from - size, to + size, content),
      selectionStart: from - size,
      selectionEnd: to - size,
    };
  }
  return {
    text: replaceRange(text, from, to, delimiter + content + delimiter),
    selectionStart: from + size,
    selectionEnd: to + size,
  };
}

// -- Code --------------------------------------------------------------------------

function longestBacktickRun(value) {
  return Math.max(0, ...(value.match(/`+/g) ?? []).map((run) => run.length));
}

function formatCode(text, start, end) {
  const selected = text.slice(start, end);
  if (selected !== '' && isOnlyLineBreaks(selected)) return unchanged(text, start, end);
  if (!hasLineBreak(selected)) return wrapInline(text, start, end, '`', CODE_PLACEHOLDER);

  const { from, to } = selectedLineRange(text, start, end);
  const lines = text.slice(from, to);
  if (isBlank(lines)) return unchanged(text, start, end);
  const lineBreak = documentLineBreak(text);

  // Only a bare fence is taken as ours to remove: one with a language name is content.
  const opening = lines.match(/^(`{3,})(\r\n|\n|\r)/);
  if (opening) {
    const closing = lineBreak + opening[1];
    const innerEnd = lines.length - closing.length;
    if (lines.endsWith(closing) && innerEnd >= opening[0].length) {
      const inner = lines.slice(opening[0].length, innerEnd);
      return { text: replaceRange(text, from, to, inner), selectionStart: from, selectionEnd: from + inner.length };
    }
  }
  // The fence must be longer than any run inside, or the block would end early.
  const fence = '`'.repeat(Math.max(3, longestBacktickRun(lines) + 1));
  const wrapped = fence + lineBreak + lines + lineBreak + fence;
  const inside = from + fence.length + lineBreak.length;
  return { text: replaceRange(text, from, to, wrapped), selectionStart: inside, selectionEnd: inside + lines.length };
}

// -- Link and table ----------------------------------------------------------------

function formatLink(text, start, end) {
  const label = start === end ? LINK_PLACEHOLDER : text.slice(start, end);
  if (hasLineBreak(label)) return unchanged(text, start, end);
  const targetStart = start + 1 + label.length + 2;
  return {
    text: replaceRange(text, start, end, `[${label}](${LINK_TARGET})`),
    selectionStart: targetStart,
    selectionEnd: targetStart + LINK_TARGET.length,
  };
}

function trailingLineBreaks(value) {
  let count = 0;
  let end = value.length;
  while (count < 2 && end > 0) {
    if (value.endsWith('\r\n', end)) end -= 2;
    else if (value[end - 1] === '\n' || value[end - 1] === '\r') end -= 1;
    else break;
    count += 1;
  }
  return count;
}

function leadingLineBreaks(value) {
  let count = 0;
  let start = 0;
  while (count < 2 && start < value.length) {
    if (value.startsWith('\r\n', start)) start += 2;
    else if (value[start] === '\n' || value[start] === '\r') start += 1;
    else break;
    count += 1;
  }
  return count;
}

// The table goes below the selected lines with one blank line on each side.
function formatTable(text, start, end) {
  const at = selectedLineRange(text, start, end).to;
  const lineBreak = documentLineBreak(text);
  const before = text.slice(0, at);
  const after = text.slice(at);
  const leading = before === '' ? '' : lineBreak.repeat(2 - trailingLineBreaks(before));
  const trailing = after === '' ? '' : lineBreak.repeat(2 - leadingLineBreaks(after));
  const template = TABLE_LINES.join(lineBreak);
  const cell = at + leading.length + TABLE_LINES[0].length + TABLE_LINES[1].length + 2 * lineBreak.length + 2;
  return {
    text: before + leading + template + trailing + after,
    selectionStart: cell,
    selectionEnd: cell + TABLE_CELL.length,
  };
}

// -- Entry -------------------------------------------------------------------------

function wholeOffset(value) {
  return Math.trunc(Number(value)) || 0;
}

export function applyMarkdownFormat({ text, selectionStart, selectionEnd, command }) {
  if (typeof text !== 'string') throw new TypeError('text must be a string');
  if (!MARKDOWN_FORMAT_COMMANDS.includes(command)) throw new RangeError('Unknown format command: ' + command);
  const start = Math.min(text.length, Math.max(0, wholeOffset(selectionStart)));
  const end = Math.min(text.length, Math.max(start, wholeOffset(selectionEnd)));
  switch (command) {
    case 'bold': return wrapInline(text, start, end, '**', BOLD_PLACEHOLDER);
    case 'italic': return wrapInline(text, start, end, '*', ITALIC_PLACEHOLDER);
    case 'inline-code': return formatCode(text, start, end);
    case 'link': return formatLink(text, start, end);
    case 'table': return formatTable(text, start, end);
    default: return formatLines(text, start, end, command);
  }
}
