import test from 'node:test';
import assert from 'node:assert/strict';

import { inputTypeOfUserEvent } from '../../src/rules/editor-input-types.js';

test('the editor view\'s changes carry the input types of a text area\'s input events; the page\'s own carry none', () => {
  const cases = [
    ['input.type', 'insertText'],
    ['input.type.compose.start', 'insertCompositionText'],
    ['input.paste', 'insertFromPaste'],
    ['input.drop', 'insertFromDrop'],
    ['move.drop', 'insertFromDrop'],
    ['delete.backward', 'deleteContentBackward'],
    ['delete.forward', 'deleteContentForward'],
    ['delete.cut', 'deleteByCut'],
    ['delete.selection', 'deleteContent'],
    ['input', 'input'],
    ['input.typed', 'input'],
    [undefined, null],
  ];
  for (const [userEvent, inputType] of cases) assert.equal(inputTypeOfUserEvent(userEvent), inputType, String(userEvent));
});
