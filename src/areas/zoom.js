import { clampZoomLevel, MAX_ZOOM, MIN_ZOOM, ZOOM_STEP, zoomedContentStyle } from '/rules/zoom-level.js';
import { documentState } from '/shell/document-state.js';
import { markdownContent, velloquin } from '/shell/page-shell.js';

// ===================================================================================
// Zoom
// ===================================================================================

export let currentZoomLevel = 100;
// Keyed by the path text exactly as the page has it; kept for this run only.
const zoomLevelsByFile = new Map();

let zoomControls = null;
let zoomLevelText = null;
let zoomInButton = null;
let zoomOutButton = null;

export function updateZoomLevel(level) {
  currentZoomLevel = clampZoomLevel(level);
  Object.assign(markdownContent.style, zoomedContentStyle(currentZoomLevel));
  velloquin.style.overflow = 'auto';
  zoomLevelText.textContent = `${currentZoomLevel}%`;
  zoomInButton.disabled = currentZoomLevel >= MAX_ZOOM;
  zoomOutButton.disabled = currentZoomLevel <= MIN_ZOOM;
  if (documentState.filePath) zoomLevelsByFile.set(documentState.filePath, currentZoomLevel);
}

export function zoomIn() {
  updateZoomLevel(currentZoomLevel + ZOOM_STEP);
}

export function zoomOut() {
  updateZoomLevel(currentZoomLevel - ZOOM_STEP);
}

export function resetZoom() {
  updateZoomLevel(100);
}

export function restoreZoomForFile(filePath) {
  updateZoomLevel((filePath && zoomLevelsByFile.get(filePath)) || 100);
}

export function showZoomControls() {
  zoomControls.style.display = 'flex';
}

export function hideZoomControls() {
  zoomControls.style.display = 'none';
}

export function wireZoomControls() {
  zoomControls = document.getElementById('zoom-controls');
  zoomLevelText = document.getElementById('zoom-level');
  zoomInButton = document.getElementById('zoom-in-btn');
  zoomOutButton = document.getElementById('zoom-out-btn');
  zoomInButton.addEventListener('click', zoomIn);
  zoomOutButton.addEventListener('click', zoomOut);
  document.getElementById('zoom-reset-btn').addEventListener('click', resetZoom);
}
