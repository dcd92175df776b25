import { linkClickAction } from '/rules/external-links.js';
import { callHostCommand, messageOf, showMessage } from '/shell/page-shell.js';
import { elementById } from '/document-view/document-view.js';

// Clicks on links in a view of the document (the reading view, the live preview) do what
// linkClickAction decides: the page keeps them, the host opens them in the browser, or none.
export function setupExternalLinkHandling(container) {
  if (!container || container.dataset.externalLinkHandling === 'enabled') return;
  container.dataset.externalLinkHandling = 'enabled';
  container.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !container.contains(link)) return;
    if (followInPageLink(container, link, event)) return;
    const action = linkClickAction(link.getAttribute('href'), window.location.href);
    if (action.keep) return;
    event.preventDefault();
    if (!action.open) return;
    callHostCommand('open_external_url', { url: action.open }).catch((error) => {
      showMessage('无法打开浏览器链接：' + messageOf(error));
    });
  });
}

// An in-page link goes to the element of the document with its id, drawn first if it lies in
// a part of the document not drawn yet; never to an element of the page's own.
function followInPageLink(container, link, event) {
  const href = link.getAttribute('href').trim();
  if (!href.startsWith('#')) return false;
  event.preventDefault();
  let id = href.slice(1);
  try {
    id = decodeURIComponent(id);
  } catch {
    // Taken as written.
  }
  elementById(container, id)?.scrollIntoView({ block: 'start' });
  return true;
}
