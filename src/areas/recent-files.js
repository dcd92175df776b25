import {
  parseRecentFiles, unexpiredRecentFiles, withoutRecentFile, withRecentFile,
} from '/rules/recent-files.js';
import { textElement } from '/shell/page-shell.js';

// ===================================================================================
// Recent files
// ===================================================================================

const RECENT_FILES_KEY = 'velloquin_recentFiles';

// The page's own, found before any document is shown.
const recentFilesButton = document.getElementById('recent-files-btn');
const pageSplitButtons = [...document.querySelectorAll('.split-button')];

let recentFilesDropdown = null;
let isRecentFilesVisible = false;
// Opening a document is above this list: main.js hands it in.
let openRecentFile = () => {};

export function setRecentFileOpener(open) {
  openRecentFile = open;
}

// -- Recent list -------------------------------------------------------------------

function getRecentFiles() {
  try {
    return parseRecentFiles(localStorage.getItem(RECENT_FILES_KEY));
  } catch (error) {
    console.warn('The recent-files list cannot be read and counts as empty:', error);
    return [];
  }
}

function storeRecentFiles(update) {
  try {
    localStorage.setItem(RECENT_FILES_KEY, JSON.stringify(update(getRecentFiles())));
  } catch (error) {
    console.warn('The recent-files list could not be stored:', error);
  }
  updateRecentFilesUI();
}

export function addToRecentFiles(filePath, fileName) {
  storeRecentFiles((list) => withRecentFile(list, filePath, fileName, Date.now()));
}

export function removeFromRecentFiles(filePath) {
  storeRecentFiles((list) => withoutRecentFile(list, filePath));
}

// Only age counts: a file that is gone shows when the user picks it.
export function validateRecentFiles() {
  storeRecentFiles((list) => unexpiredRecentFiles(list, Date.now()));
}

function clearRecentFiles() {
  try {
    localStorage.removeItem(RECENT_FILES_KEY);
  } catch (error) {
    console.warn('The recent-files list could not be cleared:', error);
  }
  updateRecentFilesUI();
  hideRecentFiles();
}

// -- Recent-files drop-down --------------------------------------------------------

function dropdownButton(className, text, tooltip, onClick) {
  const button = textElement('button', className, text);
  button.type = 'button';
  button.title = tooltip;
  button.addEventListener('click', onClick);
  return button;
}

function recentFileRow(entry) {
  const row = document.createElement('div');
  row.className = 'recent-file-item';
  row.dataset.path = encodeURIComponent(entry.path);
  const content = document.createElement('div');
  content.className = 'recent-file-content';
  // Set as text, never parsed: a name shows exactly as it is, "<" and "&" included.
  const name = textElement('div', 'recent-file-name', entry.name);
  name.title = entry.path;
  content.append(name, textElement('div', 'recent-file-path', entry.path));
  const remove = dropdownButton('recent-file-remove', '×', '从列表中移除', (event) => {
    // The row is rebuilt under the click, which must not count as a click elsewhere.
    event.stopPropagation();
    removeFromRecentFiles(entry.path);
  });
  row.append(content, remove);
  row.addEventListener('click', () => openRecentFile(entry.path));
  return row;
}

function updateRecentFilesUI() {
  if (!recentFilesDropdown) return;
  const list = recentFilesDropdown.querySelector('.recent-files-list');
  const entries = getRecentFiles();
  if (entries.length === 0) {
    list.replaceChildren(textElement('div', 'recent-files-empty', '暂无最近打开的文件'));
    return;
  }
  list.replaceChildren(...entries.map(recentFileRow));
}

function hideRecentFilesOnOutsideClick(event) {
  if (!isRecentFilesVisible) return;
  const target = event.target;
  if (recentFilesDropdown.contains(target)) return;
  if ([recentFilesButton, ...pageSplitButtons].some((button) => button.contains(target))) return;
  hideRecentFiles();
}

function buildRecentFilesDropdown() {
  const dropdown = document.createElement('div');
  dropdown.className = 'recent-files-dropdown';
  const header = document.createElement('div');
  header.className = 'recent-files-header';
  header.append(
    textElement('span', 'recent-files-title', '最近打开'),
    dropdownButton('recent-files-close', '×', 'Close', hideRecentFiles),
  );
  const footer = document.createElement('div');
  footer.className = 'recent-files-footer';
  footer.appendChild(dropdownButton('recent-files-clear', '清空记录', '清空记录', clearRecentFiles));
  const list = document.createElement('div');
  list.className = 'recent-files-list';
  dropdown.append(header, list, footer);
  document.body.appendChild(dropdown);
  document.addEventListener('click', hideRecentFilesOnOutsideClick);
  return dropdown;
}

export function showRecentFiles() {
  if (!recentFilesDropdown) recentFilesDropdown = buildRecentFilesDropdown();
  updateRecentFilesUI();
  if (getRecentFiles().length === 0) return;
  const dropdown = recentFilesDropdown;
  isRecentFilesVisible = true;
  dropdown.style.display = 'block';
  const anchor = recentFilesButton.getBoundingClientRect();
  dropdown.style.top = `${anchor.bottom + 5}px`;
  dropdown.style.left = `${anchor.right}px`;
  // Its width is known only after layout; then its right edge meets the button's.
  setTimeout(() => {
    dropdown.style.left = `${anchor.right - dropdown.offsetWidth}px`;
  }, 0);
}

export function hideRecentFiles() {
  if (!recentFilesDropdown) return;
  recentFilesDropdown.style.display = 'none';
  isRecentFilesVisible = false;
}
