// The page's document-title rule and the display name of a path.

export const APP_TITLE = 'Quillmere';

// Paths come from Windows dialogs as well as from POSIX ones, so both separators count.
export function titleFromPath(filePath) {
  const segments = String(filePath).split(/[\\/]/);
  return segments[segments.length - 1];
}

export function pageTitle(documentTitle, hasUnsavedEdits = false) {
  const title = `${APP_TITLE} - ${documentTitle}`;
  return hasUnsavedEdits ? `* ${title}` : title;
}
