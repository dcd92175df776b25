// Which clicked links leave the page for the system browser.

// Gives the address to hand to the browser, or null when the page keeps the click:
// in-page anchors scroll as usual, and schemes other than http and https meet the
// host's own link rule.
export function externalLinkUrl(href, pageAddress) {
  const value = String(href ?? '').trim();
  if (value === '' || value.startsWith('#')) return null;
  let resolved;
  try {
    resolved = new URL(value, pageAddress);
  } catch {
    return null;
  }
  return resolved.protocol === 'http:' || resolved.protocol === 'https:' ? resolved.href : null;
}
