import { hasLongMarkRun, hiddenMarkRanges } from '/rules/combining-marks.js';

// -- Runs of combining marks ------------------------------------------------------------

// Text of one node past which the view hides the excess of each run of combining marks.
function hideExcessMarks(textNode) {
  const text = textNode.nodeValue;
  const pieces = [];
  let position = 0;
  for (const [start, end] of hiddenMarkRanges(text)) {
    const hidden = document.createElement('span');
    hidden.hidden = true;
    hidden.textContent = text.slice(start, end);
    pieces.push(text.slice(position, start), hidden);
    position = end;
  }
  pieces.push(text.slice(position));
  textNode.replaceWith(...pieces);
}

export function boundCombiningMarks(root) {
  if (!hasLongMarkRun(root.textContent)) return;
  // The parser splits a long text into nodes of 65,536 characters: one run may go on
  // from node to node.
  root.normalize();
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const long = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (hasLongMarkRun(node.nodeValue)) long.push(node);
  }
  for (const node of long) hideExcessMarks(node);
}
