import test from 'node:test';
import assert from 'node:assert/strict';

import { EditorState } from '@codemirror/state';

import { editorTextOf, inputTypeOf } from '../../src/editor-text-view.js';

test('the editor text counts line breaks as a text area does: each kind becomes one line feed', () => {
  const text = editorTextOf('a\r\nb\rc\nd😀');
  assert.equal(text.toString(), 'a\nb\nc\nd😀');
  assert.equal(text.length, 9);
});

test('the view\'s changes carry the input types of a text area\'s input events; the page\'s own carry none', () => {
  const state = EditorState.create({ doc: 'abc' });
  const cases = [
    ['input.type', 'insertText'],
    ['input.type.compose', 'insertCompositionText'],
    ['input.paste', 'insertFromPaste'],
    ['input.drop', 'insertFromDrop'],
    ['delete.backward', 'deleteContentBackward'],
    ['delete.forward', 'deleteContentForward'],
    ['delete.cut', 'deleteByCut'],
    ['delete.selection', 'deleteContent'],
    ['input', 'input'],
    ['select.pointer', 'input'],
  ];
  for (const [userEvent, inputType] of cases) {
    const transaction = state.update({ changes: { from: 1, to: 2, insert: 'x' }, userEvent });
    assert.equal(inputTypeOf(transaction), inputType, userEvent);
  }
  assert.equal(inputTypeOf(state.update({ changes: { from: 0, insert: 'x' } })), null);
});
