import { scriptGlobal } from '/shell/page-shell.js';

// -- Sanitiser ---------------------------------------------------------------------

export const SANITIZER_CONFIG = {
  ALLOWED_TAGS: [
    'p', 'br', 'strong', 'em', 'b', 'i', 'u', 's', 'del', 'ins', 'ul', 'ol', 'li', 'dl', 'dt', 'dd',
    'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'pre', 'code', 'kbd', 'samp', 'var',
    'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'a', 'img', 'figure', 'figcaption',
    'div', 'span', 'hr', 'sup', 'sub', 'details', 'summary',
    'svg', 'g', 'path', 'text', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon',
  ],
  ALLOWED_ATTR: [
    'href', 'title', 'alt', 'src', 'width', 'height', 'class', 'id', 'style', 'target', 'rel',
    'data-search-result',
    'viewBox', 'xmlns', 'x', 'y', 'cx', 'cy', 'r', 'rx', 'ry', 'fill', 'stroke', 'stroke-width',
    'd', 'transform', 'text-anchor', 'font-family', 'font-size', 'font-weight',
  ],
  ALLOW_DATA_ATTR: false,
  ALLOW_UNKNOWN_PROTOCOLS: false,
  // DOMPurify's own pattern with file: and data:, which the host uses for local images.
  ALLOWED_URI_REGEXP: /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|cid|xmpp|file|data):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i,
  FORBID_TAGS: ['script', 'object', 'embed', 'form', 'input', 'button', 'textarea', 'select', 'iframe'],
  FORBID_ATTR: ['onerror', 'onload', 'onclick', 'onmouseover', 'onfocus', 'onblur', 'onchange', 'onsubmit'],
};

const DIAGRAM_SANITIZER_CONFIG = {
  USE_PROFILES: { svg: true, svgFilters: false },
  FORBID_TAGS: ['script', 'style', 'foreignObject', 'a'],
  FORBID_ATTR: ['href', 'xlink:href', 'style'],
};

export function escapeHtml(text) {
  return String(text)
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

export function sanitizeHTML(html) {
  const purifier = scriptGlobal('DOMPurify');
  if (!purifier) {
    console.warn('DOMPurify not available, using safe fallback');
    return escapeHtml(html);
  }
  return purifier.sanitize(html, SANITIZER_CONFIG);
}

// Its own instance, since a configuration set on one stays with it.
let inPlacePurifier = null;

// Cleans what `box` holds where it is, by the rules of sanitizeHTML, so that parsed HTML is
// not written out and parsed again; without the sanitiser its content becomes the escaped
// text of its HTML, as sanitizeHTML gives it.
export function sanitizeInPlace(box) {
  const purifier = scriptGlobal('DOMPurify');
  if (!purifier) {
    box.textContent = box.innerHTML;
    return;
  }
  if (!inPlacePurifier) {
    inPlacePurifier = purifier(window);
    inPlacePurifier.setConfig({ ...SANITIZER_CONFIG, IN_PLACE: true });
  }
  // A box whose top level holds text and comments but no element is, as a whole, the shape of
  // a mutation attack when its text holds markup, and the sanitiser throws on a root it cannot
  // remove where the one-piece sanitiser only drops the comment: an empty element avoids that.
  const guard = box.firstElementChild ? null : box.appendChild(document.createElement('span'));
  inPlacePurifier.sanitize(box);
  guard?.remove();
}

// A separate instance, so that its hook never touches the document sanitiser.
let diagramPurifier = null;

export function sanitizeDiagram(svg) {
  const purifier = scriptGlobal('DOMPurify');
  if (!purifier) return '';
  if (!diagramPurifier) {
    diagramPurifier = purifier(window);
    diagramPurifier.addHook('uponSanitizeAttribute', (node, data) => {
      if (/^on/i.test(data.attrName)) data.keepAttr = false;
    });
  }
  return diagramPurifier.sanitize(svg, DIAGRAM_SANITIZER_CONFIG);
}
