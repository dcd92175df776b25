import test from 'node:test';
import assert from 'node:assert/strict';

import { documentLineBreak, textToSave, withLineFeeds } from '../../src/rules/line-breaks.js';

test("a document's line break is its first one", () => {
  const cases = [
    { name: 'carriage return and line feed', text: 'a\r\nb\nc', expected: '\r\n' },
    { name: 'line feed first', text: 'a\nb\r\nc', expected: '\n' },
    { name: 'carriage return alone', text: 'a\rb\r\n', expected: '\r' },
    { name: 'none', text: 'one line', expected: '\n' },
  ];
  for (const c of cases) assert.equal(documentLineBreak(c.text), c.expected, c.name);
  assert.equal(withLineFeeds('a\r\nb\rc\n\r\n'), 'a\nb\nc\n\n');
});

test('what is saved for the editor text', () => {
  const cases = [
    { name: 'unedited CRLF text is saved as read', editor: 'a\nb\n', clean: 'a\r\nb\r\n', expected: 'a\r\nb\r\n' },
    { name: 'unedited mixed text is saved byte for byte', editor: 'a\nb\nc', clean: 'a\r\nb\nc', expected: 'a\r\nb\nc' },
    { name: 'an edit takes the first line break throughout', editor: 'a\nb\nc!\n', clean: 'a\r\nb\nc', expected: 'a\r\nb\r\nc!\r\n' },
    { name: 'carriage returns alone', editor: 'x\ny\n', clean: 'x\r', expected: 'x\ry\r' },
    { name: 'line feed documents are left as typed', editor: 'a\nb', clean: 'a\n', expected: 'a\nb' },
    { name: 'a new document', editor: 'new\ntext', clean: '', expected: 'new\ntext' },
  ];
  for (const c of cases) assert.equal(textToSave(c.editor, c.clean), c.expected, c.name);
});
