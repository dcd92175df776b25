// Links that leave the page (target "_blank", or Ctrl or Shift held) open in the system's handler.
(() => {
  'use strict';
  const { framework } = window.__quillmereBridge;
  const allowedSchemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (url.origin === window.location.origin || !allowedSchemes.has(url.protocol)) return;
    event.preventDefault();
    framework('opener.open_url', { url: url.href }).catch((error) => console.error(error));
  });
})();
