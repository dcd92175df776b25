// highlight.js cannot be interrupted, and its time grows out of proportion on some texts:
// automatic detection runs every candidate grammar, and some grammars take time that grows
// with the square of a word's length (3,000 characters of one word: 0.8 s in Java, 1 s in
// automatic detection). Blocks past these limits stay uncoloured, so that colouring one
// block stays well inside what the page may spend in one go.
export const MAX_DETECTED_BLOCK_LENGTH = 4096;
export const MAX_DECLARED_BLOCK_LENGTH = 32768;
export const MAX_WORD_LENGTH = 256;

const LONG_WORD = new RegExp(`\\S{${MAX_WORD_LENGTH + 1}}`);

export function isWorthColouring(text, hasDeclaredLanguage) {
  const limit = hasDeclaredLanguage ? MAX_DECLARED_BLOCK_LENGTH : MAX_DETECTED_BLOCK_LENGTH;
  return text.length <= limit && !LONG_WORD.test(text);
}
