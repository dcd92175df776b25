import test from 'node:test';
import assert from 'node:assert/strict';

import { previewRenderDelay } from '../../src/rules/preview-wait.js';

test('the preview waits longer for large texts', () => {
  const cases = [[0, 180], [524287, 180], [524288, 600], [2097151, 600], [2097152, 1200]];
  for (const [length, delay] of cases) assert.equal(previewRenderDelay(length), delay, `${length} units`);
});
