import test from 'node:test';
import assert from 'node:assert/strict';

import {
  historySnapshotBytes,
  MAX_EDITOR_HISTORY_BYTES,
  MAX_EDITOR_HISTORY_ENTRIES,
  shouldMergeHistory,
  trimHistoryToLimits,
} from '../../src/rules/editor-history.js';

const snapshot = (value) => ({ value, selectionStart: 0, selectionEnd: 0 });

test('history snapshots cost two bytes per code unit plus 16', () => {
  assert.equal(historySnapshotBytes(snapshot('')), 16);
  assert.equal(historySnapshotBytes(snapshot('😀a')), 22);
});

test('only quick runs of the same typing or deleting merge', () => {
  const typing = { inputType: 'insertText', lastInputType: 'insertText', elapsedMs: 100, historyIndex: 2 };
  const cases = [
    { name: 'typing within the window merges', input: typing, expected: true },
    { name: '750 ms still merges', input: { ...typing, elapsedMs: 750 }, expected: true },
    { name: '751 ms starts a step', input: { ...typing, elapsedMs: 751 }, expected: false },
    { name: 'a forced boundary starts a step', input: { ...typing, forceBoundary: true }, expected: false },
    { name: 'the entry snapshot is never replaced', input: { ...typing, historyIndex: 0 }, expected: false },
    { name: 'typing after deleting starts a step', input: { ...typing, lastInputType: 'deleteContentBackward' }, expected: false },
    {
      name: 'deleting forward merges',
      input: { ...typing, inputType: 'deleteContentForward', lastInputType: 'deleteContentForward' },
      expected: true,
    },
    {
      name: 'pasting twice is two steps',
      input: { ...typing, inputType: 'insertFromPaste', lastInputType: 'insertFromPaste' },
      expected: false,
    },
    { name: 'tab is a step of its own', input: { ...typing, inputType: 'insertTab', lastInputType: 'insertTab' }, expected: false },
    { name: 'after an undo nothing merges', input: { ...typing, lastInputType: null }, expected: false },
    { name: 'the defaults never merge', input: {}, expected: false },
  ];
  for (const c of cases) assert.equal(shouldMergeHistory(c.input), c.expected, c.name);
});

test('trimming drops the oldest snapshots beyond the count and size limits', () => {
  const many = Array.from({ length: MAX_EDITOR_HISTORY_ENTRIES + 1 }, (_, i) => snapshot(String(i % 10)));
  const byCount = trimHistoryToLimits(many, MAX_EDITOR_HISTORY_ENTRIES, many.length * 18);
  assert.equal(byCount.history.length, MAX_EDITOR_HISTORY_ENTRIES);
  assert.equal(byCount.history[0], many[1]);
  assert.equal(byCount.historyIndex, MAX_EDITOR_HISTORY_ENTRIES - 1);
  assert.equal(byCount.historyBytes, MAX_EDITOR_HISTORY_ENTRIES * 18);

  // 4,194,297 units are the least for which two snapshots exceed 16 MiB together.
  for (const [length, kept] of [[4194296, 2], [4194297, 1]]) {
    const big = snapshot('x'.repeat(length));
    const bytes = 2 * historySnapshotBytes(big);
    const trimmed = trimHistoryToLimits([big, big], 1, bytes);
    assert.equal(trimmed.history.length, kept, `${length} units`);
    assert.equal(trimmed.historyIndex, kept - 1);
    assert.ok(trimmed.historyBytes <= MAX_EDITOR_HISTORY_BYTES);
  }

  const huge = snapshot('x'.repeat(MAX_EDITOR_HISTORY_BYTES));
  const alone = trimHistoryToLimits([huge], 0, historySnapshotBytes(huge));
  assert.equal(alone.history.length, 1, 'the newest snapshot always stays');
  assert.equal(trimHistoryToLimits([snapshot('a')], 0, -5).historyBytes, 0);
});
