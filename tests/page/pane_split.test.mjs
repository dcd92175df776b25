import test from 'node:test';
import assert from 'node:assert/strict';

import { normalizeEditorSplit, splitFromPointer, storedEditorSplit } from '../../src/rules/pane-split.js';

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
