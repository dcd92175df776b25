// Text lengths, in UTF-16 code units, from which a document counts as large: the preview
// waits longer for it, and its diagrams are not drawn.
export const LARGE_DOCUMENT_THRESHOLD = 512 * 1024;
export const VERY_LARGE_DOCUMENT_THRESHOLD = 2 * 1024 * 1024;
