// The scroll lock between the editor and its preview.

function scrollRange(pane) {
  return Math.max(0, pane.scrollHeight - pane.clientHeight);
}

// The target's position at the source's relative progress; 0 when either cannot scroll.
export function proportionalScrollTop(source, target) {
  const sourceRange = scrollRange(source);
  const targetRange = scrollRange(target);
  if (sourceRange === 0 || targetRange === 0) return 0;
  const progress = Math.min(1, Math.max(0, source.scrollTop / sourceRange));
  return Math.round(progress * targetRange);
}

// Keeps two panes (anything with scrollTop, scrollHeight and clientHeight) at the same
// relative position while locked, and tells the user's scrolls from its own echoes.
export function createScrollPairSynchronizer(left, right) {
  let locked = false;
  const expected = new Map();
  const otherPane = (pane) => (pane === left ? right : pane === right ? left : null);

  function syncFrom(source) {
    const target = otherPane(source);
    if (!locked || !target) return;
    const position = proportionalScrollTop(source, target);
    if (Math.abs(position - target.scrollTop) < 1) return;
    expected.set(target, position);
    target.scrollTop = position;
  }

  return {
    isLocked: () => locked,
    syncFrom,
    setLocked(value, source = left) {
      locked = Boolean(value);
      expected.clear();
      if (locked) syncFrom(source);
    },
    // True when the scroll was the user's; false for an echo or a pane outside the pair.
    handleScroll(source) {
      if (!otherPane(source)) return false;
      const position = expected.get(source);
      expected.delete(source);
      if (position !== undefined && Math.abs(source.scrollTop - position) <= 1) return false;
      syncFrom(source);
      return true;
    },
  };
}
