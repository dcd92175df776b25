// The reading view's zoom levels: percent steps between two bounds.

export const MIN_ZOOM = 50;
export const MAX_ZOOM = 200;
export const ZOOM_STEP = 10;

// The content box's widest layout width (its max-width in styles.css).
const CONTENT_MAX_WIDTH = '900px';

export function clampZoomLevel(level) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, level));
}

// The scaled box is widened by the inverse factor so that it still fills the view's width,
// and scaled from its top centre. Its left margin centres it, also when its layout is wider
// than the view (low levels in a narrow window) where auto margins would stop at zero. The
// right margin is 0, not auto: the web view counts an auto right margin, scaled with the box,
// as overflow and would scroll past the right edge.
export function zoomedContentStyle(level) {
  const scale = level / 100;
  const width = `${100 / scale}%`;
  return {
    transform: `scale(${scale})`,
    transformOrigin: 'top center',
    width,
    height: 'auto',
    marginLeft: `calc((100% - min(${width}, ${CONTENT_MAX_WIDTH})) / 2)`,
    marginRight: '0px',
  };
}
