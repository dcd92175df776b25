import { pageTitle } from '/rules/document-title.js';
import { MARKDOWN_EXTENSIONS } from '/rules/file-paths.js';

// ===================================================================================
// Shell and host bridge
// ===================================================================================

// Without the bridge nothing the page offers can work; stopping here leaves the
// Welcome screen inert until the host's fallback shows the window.
export const hostBridge = window.hostBridge;
if (!hostBridge) {
  throw new Error('hostBridge is not available; the page stays inert');
}
export const callHostCommand = hostBridge.callHostCommand.bind(hostBridge);
export const chooseOpenPath = hostBridge.chooseOpenPath.bind(hostBridge);
export const chooseSavePath = hostBridge.chooseSavePath.bind(hostBridge);
// The open dialog and both save dialogs offer the same one filter.
export const MARKDOWN_FILTERS = [{ name: 'Markdown 文档', extensions: MARKDOWN_EXTENSIONS }];

export let isSafetyDialogOpen = false;
export let welcomeScreen = null;
export let velloquin = null;
export let markdownContent = null;
export let exportButtonGroup = null;
export let editButton = null;

export function findPageElements() {
  welcomeScreen = document.getElementById('welcome-screen');
  velloquin = document.getElementById('velloquin');
  markdownContent = document.getElementById('markdown-content');
  exportButtonGroup = document.getElementById('export-button-group');
  editButton = document.getElementById('edit-btn');
}

export function textElement(tagName, className, text) {
  const element = document.createElement(tagName);
  if (className) element.className = className;
  element.textContent = text;
  return element;
}

export function messageOf(error) {
  return error?.message || String(error);
}

export function showMessage(text) {
  hostBridge.showMessageDialog(text);
}

export function setPageTitle(documentTitle) {
  document.title = pageTitle(documentTitle);
}

// -- Lazy script loader ------------------------------------------------------------

// A global that a script defined, or undefined. An element with that id in a document is a
// named property of the window too, so a plain read would take the element for the library:
// only the window's own properties count.
export function scriptGlobal(name) {
  return Object.hasOwn(window, name) ? window[name] : undefined;
}

const scriptLoads = new Map();

// isReady gives what the script provides (the library) once it has run, else a false value;
// the load resolves to that, and callers keep it rather than reading the window again. The
// script runs in `into`, the page's document unless a frame's is given.
export function loadLocalScript(path, isReady, into = document) {
  const ready = isReady();
  if (ready) return Promise.resolve(ready);
  const known = scriptLoads.get(path);
  if (known) return known;
  const load = new Promise((resolve, reject) => {
    const script = into.createElement('script');
    script.src = path;
    script.async = true;
    script.addEventListener('load', () => {
      const provided = isReady();
      if (provided) resolve(provided);
      else reject(new Error('组件未就绪：' + path));
    });
    script.addEventListener('error', () => reject(new Error('组件加载失败：' + path)));
    into.head.appendChild(script);
  }).catch((error) => {
    // Forget the failure so that the next call tries again.
    scriptLoads.delete(path);
    throw error;
  });
  scriptLoads.set(path, load);
  return load;
}

// -- Main window -------------------------------------------------------------------

export async function revealMainWindow() {
  if (typeof hostBridge.showMainWindow !== 'function') {
    throw new Error('窗口显示接口不可用');
  }
  await hostBridge.showMainWindow();
}

// -- Three-choice dialog -----------------------------------------------------------

function buildDialogButton(choice, finish) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = choice.label;
  button.className = `safety-dialog-button ${choice.kind || 'secondary'}`;
  button.addEventListener('click', () => finish(choice.value));
  return button;
}

// How to finish each dialog on screen; each one asks about the document being shown.
const openDialogFinishers = new Set();

// Answers every open question "cancel": it was about a document that is being replaced.
export function dismissThreeChoiceDialogs() {
  for (const finish of [...openDialogFinishers]) finish('cancel');
}

// Gives the value of the chosen DialogChoice; Escape gives "cancel" whatever the choices.
export function showThreeChoiceDialog({ title, message, choices }) {
  isSafetyDialogOpen = true;
  return new Promise((resolve) => {
    const overlay = document.createElement('div');
    overlay.className = 'safety-dialog-overlay';
    const dialog = document.createElement('section');
    dialog.className = 'safety-dialog';
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    dialog.setAttribute('aria-labelledby', 'safety-dialog-title');
    const heading = document.createElement('h2');
    heading.id = 'safety-dialog-title';
    heading.textContent = title;
    const text = document.createElement('p');
    text.textContent = message;
    const actions = document.createElement('div');
    actions.className = 'safety-dialog-actions';

    const onKeyDown = (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      finish('cancel');
    };
    function finish(value) {
      openDialogFinishers.delete(finish);
      document.removeEventListener('keydown', onKeyDown, true);
      overlay.remove();
      isSafetyDialogOpen = false;
      resolve(value);
    }

    for (const choice of choices) actions.appendChild(buildDialogButton(choice, finish));
    dialog.append(heading, text, actions);
    overlay.appendChild(dialog);
    document.body.appendChild(overlay);
    document.addEventListener('keydown', onKeyDown, true);
    openDialogFinishers.add(finish);
    actions.querySelector('.safety-dialog-button.primary')?.focus();
  });
}
