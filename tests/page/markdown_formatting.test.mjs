import test from 'node:test';
import assert from 'node:assert/strict';

import { applyMarkdownFormat, MARKDOWN_FORMAT_COMMANDS } from '../../src/rules/markdown-formatting.js';

// Cases write the selection into the text: "⟨" starts it and "⟩" ends it, so "a⟨⟩b" is a
// caret between a and b.
function parse(marked) {
  const selectionStart = marked.indexOf('⟨');
  const withoutStart = marked.replace('⟨', '');
  const selectionEnd = withoutStart.indexOf('⟩');
  return { text: withoutStart.replace('⟩', ''), selectionStart, selectionEnd };
}

function mark({ text, selectionStart, selectionEnd }) {
  return text.slice(0, selectionStart) + '⟨' + text.slice(selectionStart, selectionEnd) + '⟩' + text.slice(selectionEnd);
}

function runCases(cases) {
  for (const c of cases) {
    const result = applyMarkdownFormat({ ...parse(c.input), command: c.command });
    assert.equal(mark(result), c.expected, c.name);
  }
}

test('bold, italic and inline code wrap and unwrap the selection', () => {
  runCases([
    { name: 'bold on an empty text inserts the selected placeholder', command: 'bold', input: '⟨⟩', expected: '**⟨重点内容⟩**' },
    { name: 'italic placeholder', command: 'italic', input: 'a ⟨⟩b', expected: 'a *⟨斜体内容⟩*b' },
    { name: 'code placeholder', command: 'inline-code', input: '⟨⟩', expected: '`⟨代码⟩`' },
    { name: 'bold wraps a word and keeps it selected', command: 'bold', input: 'say ⟨hello⟩ now', expected: 'say **⟨hello⟩** now' },
    { name: 'bold again on the word removes the asterisks', command: 'bold', input: 'say **⟨hello⟩** now', expected: 'say ⟨hello⟩ now' },
    { name: 'bold on the word with its asterisks removes them', command: 'bold', input: 'say ⟨**hello**⟩ now', expected: 'say ⟨hello⟩ now' },
    { name: 'spaces around the word stay outside', command: 'bold', input: 'a⟨  word \t⟩b', expected: 'a  **⟨word⟩** \tb' },
    { name: 'only spaces change nothing', command: 'bold', input: 'a⟨   ⟩b', expected: 'a⟨   ⟩b' },
    { name: 'only a tab changes nothing for italic', command: 'italic', input: 'a⟨\t⟩b', expected: 'a⟨\t⟩b' },
    { name: 'a line break inside changes nothing', command: 'bold', input: '⟨a\nb⟩', expected: '⟨a\nb⟩' },
    { name: 'italic on the inner word of bold leaves single asterisks', command: 'italic', input: '**⟨word⟩**', expected: '*⟨word⟩*' },
    { name: 'italic on a bold word turns it into italic', command: 'italic', input: '⟨**word**⟩', expected: '⟨*word*⟩' },
    { name: 'bold on exactly four asterisks wraps them', command: 'bold', input: '⟨****⟩', expected: '**⟨****⟩**' },
    { name: 'a delimiter before offset 0 is not looked for at the end', command: 'italic', input: '⟨word⟩*', expected: '*⟨word⟩**' },
    { name: 'code wraps a word in backticks', command: 'inline-code', input: 'run ⟨ls⟩', expected: 'run `⟨ls⟩`' },
    { name: 'an emoji counts as two units', command: 'bold', input: '😀⟨x⟩', expected: '😀**⟨x⟩**' },
  ]);
});

test('line commands change markers after the indent', () => {
  runCases([
    { name: 'heading on an empty line', command: 'heading-1', input: '⟨⟩', expected: '# ⟨⟩' },
    { name: 'heading-2 replaces an indented level-1 marker and moves the caret', command: 'heading-2', input: '  # Ti⟨⟩tle', expected: '  ## Ti⟨⟩tle' },
    { name: 'a caret inside the old marker lands after the new one', command: 'heading-3', input: '#⟨⟩# x', expected: '### ⟨⟩x' },
    { name: 'the same heading level changes nothing', command: 'heading-1', input: '# ⟨a⟩', expected: '# ⟨a⟩' },
    { name: 'paragraph removes the marker', command: 'paragraph', input: '### ⟨Title⟩', expected: '⟨Title⟩' },
    { name: 'paragraph on a plain line changes nothing', command: 'paragraph', input: 'pl⟨⟩ain', expected: 'pl⟨⟩ain' },
    { name: 'a hash without a space is no heading marker', command: 'heading-1', input: '#tag⟨⟩', expected: '# #tag⟨⟩' },
    {
      name: 'ordered list numbers target lines across a blank one',
      command: 'ordered-list', input: '⟨one\ntwo\n\nthree⟩', expected: '1. ⟨one\n2. two\n\n3. three⟩',
    },
    {
      name: 'ordered list on numbered lines removes the numbers',
      command: 'ordered-list', input: '⟨1. one\n2) two⟩', expected: '⟨one\ntwo⟩',
    },
    {
      name: 'unordered list turns a bullet and a number into dashes',
      command: 'unordered-list', input: '⟨* a\n1. b⟩', expected: '- ⟨a\n- b⟩',
    },
    { name: 'unordered list on bulleted lines removes them', command: 'unordered-list', input: '⟨- a\n+ b⟩', expected: '⟨a\nb⟩' },
    { name: 'ordered list replaces bullets by numbers', command: 'ordered-list', input: '⟨- a\n- b⟩', expected: '1. ⟨a\n2. b⟩' },
    {
      name: 'quote on a quoted and an unquoted line adds a level to each',
      command: 'quote', input: '⟨> a\nb⟩', expected: '> > ⟨a\n> b⟩',
    },
    { name: 'quote on two quoted lines removes one level', command: 'quote', input: '⟨> > a\n>b⟩', expected: '⟨> a\nb⟩' },
    {
      name: 'a selection ending at a line start leaves that line out',
      command: 'quote', input: '⟨a\n⟩b', expected: '> ⟨a\n⟩b',
    },
    { name: 'a selection of only line breaks changes nothing', command: 'quote', input: 'a⟨\r\n⟩b', expected: 'a⟨\r\n⟩b' },
    { name: 'a selection over blank lines only changes nothing', command: 'unordered-list', input: '⟨  \n\t⟩', expected: '⟨  \n\t⟩' },
    {
      name: 'carriage returns stay and markers go after each indent',
      command: 'unordered-list', input: '⟨  a\r\n\tb⟩\r\n', expected: '⟨  - a\r\n\t- b⟩\r\n',
    },
    { name: 'a selection start at the line start moves after the prefix', command: 'heading-1', input: 'x\n⟨y⟩', expected: 'x\n# ⟨y⟩' },
  ]);
});

test('code blocks, links and tables', () => {
  runCases([
    { name: 'code across two lines fences them', command: 'inline-code', input: 'a⟨b\nc⟩d', expected: '```\n⟨ab\ncd⟩\n```' },
    {
      name: 'a run of three backticks inside makes the fence four long',
      command: 'inline-code', input: '⟨x\n```⟩', expected: '````\n⟨x\n```⟩\n````',
    },
    { name: 'code on exactly a fenced block removes the fence', command: 'inline-code', input: '⟨```\na\nb\n```⟩', expected: '⟨a\nb⟩' },
    {
      name: 'a fence with a language name is content, not ours to remove',
      command: 'inline-code', input: '⟨```js\na\n```⟩', expected: '````\n⟨```js\na\n```⟩\n````',
    },
    { name: 'code on blank lines changes nothing', command: 'inline-code', input: '⟨ \n ⟩', expected: '⟨ \n ⟩' },
    { name: 'the fence uses the document line break', command: 'inline-code', input: '⟨a\r\nb⟩', expected: '```\r\n⟨a\r\nb⟩\r\n```' },
    { name: 'link on an empty text selects the address', command: 'link', input: '⟨⟩', expected: '[链接文字](⟨https://⟩)' },
    { name: 'link takes the selection as its label', command: 'link', input: 'see ⟨docs⟩.', expected: 'see [docs](⟨https://⟩).' },
    { name: 'link across a line break changes nothing', command: 'link', input: '⟨a\nb⟩', expected: '⟨a\nb⟩' },
    {
      name: 'table after a one-line text adds two line feeds before it, none after',
      command: 'table', input: 'intro⟨⟩',
      expected: 'intro\n\n| 列1 | 列2 |\n| --- | --- |\n| ⟨内容⟩ | 内容 |\n| 内容 | 内容 |',
    },
    {
      name: 'table in an empty text adds no line breaks',
      command: 'table', input: '⟨⟩', expected: '| 列1 | 列2 |\n| --- | --- |\n| ⟨内容⟩ | 内容 |\n| 内容 | 内容 |',
    },
    {
      name: 'table between lines keeps a blank line on each side',
      command: 'table', input: 'a⟨⟩\nb',
      expected: 'a\n\n| 列1 | 列2 |\n| --- | --- |\n| ⟨内容⟩ | 内容 |\n| 内容 | 内容 |\n\nb',
    },
    {
      name: 'table counts the blank line that is already there and uses CRLF',
      command: 'table', input: '⟨a⟩\r\n\r\nb',
      expected: 'a\r\n\r\n| 列1 | 列2 |\r\n| --- | --- |\r\n| ⟨内容⟩ | 内容 |\r\n| 内容 | 内容 |\r\n\r\nb',
    },
  ]);
});

test('offsets are whole numbers within the text, and bad calls fail', () => {
  const clamped = applyMarkdownFormat({ text: 'ab', selectionStart: -3.7, selectionEnd: 9.9, command: 'bold' });
  assert.deepEqual(clamped, { text: '**ab**', selectionStart: 2, selectionEnd: 4 });
  const reversed = applyMarkdownFormat({ text: 'ab', selectionStart: 1.9, selectionEnd: 0, command: 'bold' });
  assert.deepEqual(reversed, { text: 'a**重点内容**b', selectionStart: 3, selectionEnd: 7 });
  assert.throws(() => applyMarkdownFormat({ text: 5, selectionStart: 0, selectionEnd: 0, command: 'bold' }),
    { name: 'TypeError', message: 'text must be a string' });
  assert.throws(() => applyMarkdownFormat({ text: '', selectionStart: 0, selectionEnd: 0, command: 'strike' }),
    { name: 'RangeError', message: 'Unknown format command: strike' });
  assert.equal(Object.isFrozen(MARKDOWN_FORMAT_COMMANDS), true);
  assert.equal(MARKDOWN_FORMAT_COMMANDS.length, 12);
});
