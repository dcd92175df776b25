// The recent-files list as stored: newest first, at most ten entries, one per exact path.

import { titleFromPath } from './document-title.js';

export const MAX_RECENT_FILES = 10;
export const RECENT_FILE_MAX_AGE_MS = 7 * 24 * 60 * 60 * 1000;

function isRecentFileEntry(entry) {
  return typeof entry === 'object' && entry !== null
    && typeof entry.path === 'string' && typeof entry.timestamp === 'number';
}

// An absent value is an empty list; text that is not JSON throws for the caller to report.
export function parseRecentFiles(storedText) {
  if (storedText === null) return [];
  const list = JSON.parse(storedText);
  // Anything but a list of entries cannot be updated or shown; the next write drops the rest.
  if (!Array.isArray(list)) return [];
  // An entry stored without a text name is shown, like any other, by its file's name.
  return list.filter(isRecentFileEntry)
    .map((entry) => (typeof entry.name === 'string' ? entry : { ...entry, name: titleFromPath(entry.path) }));
}

// Paths are compared exactly: D:\a.md and d:\A.md stay two entries.
export function withoutRecentFile(list, filePath) {
  return list.filter((entry) => entry.path !== filePath);
}

export function withRecentFile(list, filePath, fileName, now) {
  const entry = { path: filePath, name: fileName || titleFromPath(filePath), timestamp: now };
  return [entry, ...withoutRecentFile(list, filePath)].slice(0, MAX_RECENT_FILES);
}

export function unexpiredRecentFiles(list, now) {
  return list.filter((entry) => typeof entry.timestamp === 'number'
    && entry.timestamp > now - RECENT_FILE_MAX_AGE_MS);
}
