import test from 'node:test';
import assert from 'node:assert/strict';

import { SHOWN_MARKS_PER_CHARACTER, hasLongMarkRun, hiddenMarkRanges } from '../../src/rules/combining-marks.js';

const acute = '\u0301';
const astralMark = '\u{1D167}'; // a combining mark outside the Basic Multilingual Plane
const shown = SHOWN_MARKS_PER_CHARACTER;

test('marks past the shown ones of each run are hidden, the rest of the text is not', () => {
  const cases = [
    { name: 'plain text', input: 'café naïve', expected: [] },
    { name: 'a run at the limit stays whole', input: 'a' + acute.repeat(shown) + 'b', expected: [] },
    { name: 'one mark past the limit', input: 'a' + acute.repeat(shown + 1), expected: [[1 + shown, 2 + shown]] },
    {
      name: 'half a million marks on one letter',
      input: 'x a' + acute.repeat(500000) + ' end',
      expected: [[3 + shown, 3 + 500000]],
    },
    {
      name: 'two runs in one text',
      input: 'a' + acute.repeat(40) + ' b' + acute.repeat(35),
      expected: [[1 + shown, 41], [43 + shown, 43 + 35]],
    },
    {
      name: 'marks outside the Basic Multilingual Plane count one each',
      input: 'a' + astralMark.repeat(shown + 2),
      expected: [[1 + 2 * shown, 1 + 2 * (shown + 2)]],
    },
    { name: 'a run at the start of the text', input: acute.repeat(shown + 5), expected: [[shown, shown + 5]] },
  ];
  for (const c of cases) {
    assert.deepEqual(hiddenMarkRanges(c.input), c.expected, c.name);
    assert.equal(hasLongMarkRun(c.input), c.expected.length > 0, c.name);
  }
});
