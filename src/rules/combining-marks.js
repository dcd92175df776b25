// A character carrying a long run of combining marks costs the text engine work that
// grows with the run while all it can show is a pile of marks on one spot. The view
// shows the first marks of such a run and hides the rest, so the text stays whole.

// The Stream-Safe Text Format (Unicode UAX #15) allows 30 combining marks in a row.
export const SHOWN_MARKS_PER_CHARACTER = 30;

const LONG_MARK_RUN = new RegExp(`\\p{M}{${SHOWN_MARKS_PER_CHARACTER + 1},}`, 'u');
const LONG_MARK_RUNS = new RegExp(LONG_MARK_RUN.source, 'gu');

export function hasLongMarkRun(text) {
  return LONG_MARK_RUN.test(text);
}

// Gives the [start, end) UTF-16 ranges of the marks past the shown ones, in text order.
export function hiddenMarkRanges(text) {
  const ranges = [];
  for (const run of text.matchAll(LONG_MARK_RUNS)) {
    let shownLength = 0;
    let shown = 0;
    for (const mark of run[0]) {
      if (shown === SHOWN_MARKS_PER_CHARACTER) break;
      shownLength += mark.length;
      shown += 1;
    }
    ranges.push([run.index + shownLength, run.index + run[0].length]);
  }
  return ranges;
}
