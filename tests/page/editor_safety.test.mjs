import test from 'node:test';
import assert from 'node:assert/strict';

import {
  createScrollPairSynchronizer,
  historySnapshotBytes,
  MAX_EDITOR_HISTORY_BYTES,
  MAX_EDITOR_HISTORY_ENTRIES,
  normalizeEditorSplit,
  previewRenderDelay,
  proportionalScrollTop,
  shouldMergeHistory,
  splitFromPointer,
  storedEditorSplit,
  trimHistoryToLimits,
} from '../../src/rules/editor-safety.js';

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

test('the preview waits longer for large texts', () => {
  const cases = [[0, 180], [524287, 180], [524288, 600], [2097151, 600], [2097152, 1200]];
  for (const [length, delay] of cases) assert.equal(previewRenderDelay(length), delay, `${length} units`);
});

test('split shares: stored text, rounding, clamping and the pointer', () => {
  const stored = [[null, 50], ['', 50], ['abc', 50], ['Infinity', 50], ['37.5', 37.5], ['12', 12]];
  for (const [text, share] of stored) assert.equal(storedEditorSplit(text), share, `stored ${text}`);
  const normalized = [[12, 20], [95, 80], [37.46, 37.5], [50, 50], [80.04, 80]];
  for (const [share, applied] of normalized) assert.equal(normalizeEditorSplit(share), applied, `share ${share}`);

  const workspace = { workspaceLeft: 100, workspaceWidth: 1010, dividerWidth: 10 };
  assert.equal(splitFromPointer({ ...workspace, pointerX: 475 }), 37.5);
  assert.equal(splitFromPointer({ ...workspace, pointerX: 0 }), 26, 'the editor keeps 260px');
  assert.equal(splitFromPointer({ ...workspace, pointerX: 5000 }), 74, 'the preview keeps 260px');
  assert.equal(splitFromPointer({ workspaceLeft: 0, workspaceWidth: 530, dividerWidth: 10, pointerX: 300 }), null);
});

function pane(scrollTop, scrollHeight, clientHeight) {
  return { scrollTop, scrollHeight, clientHeight };
}

test('proportional scroll positions', () => {
  assert.equal(proportionalScrollTop(pane(50, 200, 100), pane(0, 1100, 100)), 500);
  assert.equal(proportionalScrollTop(pane(999, 200, 100), pane(0, 1100, 100)), 1000, 'progress is at most 1');
  assert.equal(proportionalScrollTop(pane(0, 50, 100), pane(300, 1100, 100)), 0, 'a source that cannot scroll');
  assert.equal(proportionalScrollTop(pane(50, 200, 100), pane(0, 80, 100)), 0, 'a target that cannot scroll');
});

test('the scroll pair follows the user and ignores its own echoes', () => {
  const left = pane(0, 1100, 100);
  const right = pane(0, 2100, 100);
  const sync = createScrollPairSynchronizer(left, right);

  left.scrollTop = 500;
  assert.equal(sync.handleScroll(left), true, 'unlocked scrolls are the user\'s too');
  assert.equal(right.scrollTop, 0, 'unlocked panes scroll alone');

  right.scrollTop = 1500;
  sync.setLocked(true, right);
  assert.equal(sync.isLocked(), true);
  assert.equal(left.scrollTop, 750, 'locking aligns the other pane to the source');
  assert.equal(sync.handleScroll(left), false, 'the echo of the synchroniser\'s scroll');

  left.scrollTop = 1000;
  assert.equal(sync.handleScroll(left), true);
  assert.equal(right.scrollTop, 2000);
  assert.equal(sync.handleScroll(right), false);
  assert.equal(sync.handleScroll(pane(0, 0, 0)), false, 'a pane outside the pair');

  sync.setLocked(false);
  left.scrollTop = 0;
  sync.handleScroll(left);
  assert.equal(right.scrollTop, 2000);
});
