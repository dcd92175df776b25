import { LARGE_DOCUMENT_THRESHOLD, VERY_LARGE_DOCUMENT_THRESHOLD } from './large-documents.js';

// How long the live preview waits after typing before it renders: rendering a large
// document on every pause would make typing stutter.
export function previewRenderDelay(length) {
  if (length >= VERY_LARGE_DOCUMENT_THRESHOLD) return 1200;
  if (length >= LARGE_DOCUMENT_THRESHOLD) return 600;
  return 180;
}
