import test from 'node:test';
import assert from 'node:assert/strict';

import { createScrollPairSynchronizer, proportionalScrollTop } from '../../src/rules/scroll-sync.js';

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
