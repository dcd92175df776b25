// The reading view's zoom levels: percent steps between two bounds.

export const MIN_ZOOM = 50;
export const MAX_ZOOM = 200;
export const ZOOM_STEP = 10;

export function clampZoomLevel(level) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, level));
}

// The scaled box is widened by the inverse factor so that it still fills the view's width.
export function zoomedContentStyle(level) {
  const scale = level / 100;
  return {
    transform: `scale(${scale})`,
    transformOrigin: 'top left',
    width: `${100 / scale}%`,
    height: 'auto',
  };
}
