import test from 'node:test';
import assert from 'node:assert/strict';

import {
  MAX_DECLARED_BLOCK_LENGTH, MAX_DETECTED_BLOCK_LENGTH, MAX_WORD_LENGTH, isWorthColouring,
} from '../../src/rules/code-colouring-limits.js';

const line = 'const value = compute(1, 2);\n';
const lines = (length) => line.repeat(Math.ceil(length / line.length)).slice(0, length);

test('blocks that highlight.js would take too long over stay uncoloured', () => {
  const cases = [
    { name: 'a short block', text: line, declared: false, expected: true },
    { name: 'detection at its length limit', text: lines(MAX_DETECTED_BLOCK_LENGTH), declared: false, expected: true },
    { name: 'detection past its length limit', text: lines(MAX_DETECTED_BLOCK_LENGTH + 1), declared: false, expected: false },
    { name: 'a declared language past the detection limit', text: lines(MAX_DETECTED_BLOCK_LENGTH + 1), declared: true, expected: true },
    { name: 'a declared language past its own limit', text: lines(MAX_DECLARED_BLOCK_LENGTH + 1), declared: true, expected: false },
    { name: 'a word at the word limit', text: 'x'.repeat(MAX_WORD_LENGTH), declared: true, expected: true },
    { name: 'one word past the word limit', text: `a ${'x'.repeat(MAX_WORD_LENGTH + 1)} b`, declared: true, expected: false },
    { name: 'twenty thousand letters of one word', text: 'x'.repeat(20000), declared: false, expected: false },
  ];
  for (const c of cases) assert.equal(isWorthColouring(c.text, c.declared), c.expected, c.name);
});
