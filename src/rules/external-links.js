// What a click on a link in the document does.

// The host's own link rule hands these to the system's handler; the page never loads them.
const HOST_HANDLED_SCHEMES = new Set(['mailto:', 'tel:']);

// Gives { open: url } for an address the system browser opens, { keep: true } when the web
// view's own behaviour is wanted (in-page anchors scroll; mail and phone links meet the host's
// link rule), and { ignore: true } for every other link: following it would navigate the page
// away from itself, restarting it and losing unsaved edits.
export function linkClickAction(href, pageAddress) {
  const value = String(href ?? '').trim();
  if (value.startsWith('#')) return { keep: true };
  let resolved;
  try {
    resolved = new URL(value, pageAddress);
  } catch {
    return { ignore: true };
  }
  if (resolved.protocol === 'http:' || resolved.protocol === 'https:') return { open: resolved.href };
  if (HOST_HANDLED_SCHEMES.has(resolved.protocol)) return { keep: true };
  return { ignore: true };
}
