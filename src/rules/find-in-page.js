// The find bar's rules: which search texts are taken and where a term occurs in a text.

export const MAX_SEARCH_LENGTH = 1000;

// Texts that look like an attempt to smuggle markup or a script address into the page.
const DANGEROUS_PATTERNS = ['<script', '</script', 'javascript:', 'data:', 'vbscript:', 'onload=', 'onerror='];

// Gives the text the field should hold, the term to search for (trimmed) and the
// warnings about what was cut or refused.
export function cleanSearchInput(text) {
  const warnings = [];
  let kept = text;
  if (kept.length > MAX_SEARCH_LENGTH) {
    kept = kept.slice(0, MAX_SEARCH_LENGTH);
    warnings.push(`Search text cut to ${MAX_SEARCH_LENGTH} characters`);
  }
  const lower = kept.toLowerCase();
  if (DANGEROUS_PATTERNS.some((pattern) => lower.includes(pattern))) {
    kept = '';
    warnings.push('Search text refused: it contains a blocked pattern');
  }
  return { fieldText: kept, term: kept.trim(), warnings };
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The pattern of the term last asked for: a search asks for one term over every text node.
let lastTerm = '';
let lastPattern = null;

function termPattern(term) {
  if (term !== lastTerm || lastPattern === null) {
    lastTerm = term;
    lastPattern = new RegExp(escapeRegExp(term), 'gi');
  }
  lastPattern.lastIndex = 0;
  return lastPattern;
}

// The non-overlapping occurrences of term in text, left to right, ignoring letter case,
// as [start, end) offsets in UTF-16 code units.
export function matchRanges(text, term) {
  if (term === '') return [];
  const pattern = termPattern(term);
  const ranges = [];
  for (let match = pattern.exec(text); match !== null; match = pattern.exec(text)) {
    ranges.push([match.index, match.index + match[0].length]);
  }
  return ranges;
}

// How many ranges matchRanges gives, without building them.
export function countMatches(text, term) {
  if (term === '') return 0;
  const pattern = termPattern(term);
  let count = 0;
  while (pattern.test(text)) count += 1;
  return count;
}
