// The editor's text pane. A plain text area lays out and repaints its whole text on
// every keystroke, which costs tenths of a second from 64 KiB on; CodeMirror keeps the
// text in a tree and draws only the lines in sight, so a keystroke costs the same at any
// size. The pane keeps a text area's model: one text whose line breaks are line feeds,
// one selection, offsets in UTF-16 code units. Its undo stays the page's own, so the
// view brings none.
import { EditorSelection, EditorState, Text, Transaction } from '/vendor/codemirror-state.js';
import { EditorView, keymap, placeholder } from '/vendor/codemirror-view.js';
import { deleteCharBackwardStrict, insertNewline, standardKeymap } from '/vendor/codemirror-commands.js';
import { inputTypeOfUserEvent } from '/rules/editor-input-types.js';
import { withLineFeeds } from '/rules/line-breaks.js';

// A text in the view's form; line breaks of any kind become line feeds, as in a text area.
export function editorTextOf(text) {
  return Text.of(text.split(/\r\n?|\n/));
}

// Creates the pane in place of `placeholderElement`. Like a text area, the element with
// the given id fires an input event, with its input type, after each change the user
// makes (typing, deleting, pasting, dropping); the browser's own input events, which
// come before the view has read the change, are kept inside the view.
export function createEditorTextView(placeholderElement, { id, label, placeholderText }) {
  const extensions = [
    EditorView.lineWrapping,
    EditorState.tabSize.of(2),
    placeholder(placeholderText),
    EditorView.editorAttributes.of({ class: placeholderElement.className }),
    EditorView.contentAttributes.of({ id, 'aria-label': label, spellcheck: 'true' }),
    // A text area's Enter and Backspace: a bare line feed, one character.
    keymap.of([
      { key: 'Enter', run: insertNewline, shift: insertNewline },
      { key: 'Backspace', run: deleteCharBackwardStrict, shift: deleteCharBackwardStrict },
    ]),
    keymap.of(standardKeymap),
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      for (const transaction of update.transactions) {
        const inputType = inputTypeOfUserEvent(transaction.annotation(Transaction.userEvent));
        if (inputType !== null) view.contentDOM.dispatchEvent(new InputEvent('input', { inputType, bubbles: true }));
      }
    }),
  ];
  const view = new EditorView({ state: EditorState.create({ extensions }) });
  placeholderElement.replaceWith(view.dom);
  view.dom.addEventListener('input', (event) => {
    if (event.isTrusted) event.stopPropagation();
  }, { capture: true });

  function selection() {
    const { from, to } = view.state.selection.main;
    return { start: from, end: to };
  }

  function clampedRange(start, end) {
    const length = view.state.doc.length;
    const from = Math.min(Math.max(0, Math.trunc(start) || 0), length);
    return EditorSelection.single(from, Math.min(Math.max(from, Math.trunc(end) || 0), length));
  }

  // Puts a whole text in with the given selection (the page's change, not the user's).
  // A text of the view's form is taken as it is, so that it stays the same object.
  function setText(text, start = 0, end = start) {
    const doc = typeof text === 'string' ? editorTextOf(text) : text;
    const from = Math.min(start, doc.length);
    view.setState(EditorState.create({
      doc,
      selection: EditorSelection.single(from, Math.min(Math.max(from, end), doc.length)),
      extensions,
    }));
    view.dispatch({ effects: EditorView.scrollIntoView(from, { y: 'nearest' }) });
  }

  // Changes only what differs between the text shown and `text`, so the lines around
  // keep their place on screen; the selection is set afterwards.
  function replaceText(text, start, end) {
    const next = withLineFeeds(text);
    const old = view.state.doc.toString();
    const shorter = Math.min(old.length, next.length);
    let prefix = 0;
    while (prefix < shorter && old.charCodeAt(prefix) === next.charCodeAt(prefix)) prefix += 1;
    let suffix = 0;
    while (suffix < shorter - prefix
      && old.charCodeAt(old.length - 1 - suffix) === next.charCodeAt(next.length - 1 - suffix)) suffix += 1;
    view.dispatch({ changes: { from: prefix, to: old.length - suffix, insert: next.slice(prefix, next.length - suffix) } });
    setSelection(start ?? next.length, end ?? start ?? next.length);
  }

  function setSelection(start, end) {
    view.dispatch({ selection: clampedRange(start, end), scrollIntoView: view.hasFocus });
  }

  // Replaces a range the way a text area's setRangeText does, leaving the caret after the
  // new text for "end" and selecting it for "select".
  function replaceRange(text, start, end, mode = 'preserve') {
    const { from, to } = clampedRange(start, end).main;
    const inserted = editorTextOf(text);
    const after = from + inserted.length;
    let range = selection();
    if (mode === 'end') range = { start: after, end: after };
    else if (mode === 'select') range = { start: from, end: after };
    else if (mode === 'start') range = { start: from, end: from };
    else range = preservedSelection(range, from, to, after);
    view.dispatch({
      changes: { from, to, insert: inserted },
      selection: EditorSelection.single(range.start, range.end),
      scrollIntoView: true,
    });
  }

  // The text area's properties on the element that stands for it, for the page's code
  // that reads the editor's text by its id.
  Object.defineProperties(view.contentDOM, {
    value: {
      get: () => view.state.doc.toString(),
      set: (text) => replaceText(String(text)),
    },
    selectionStart: { get: () => selection().start },
    selectionEnd: { get: () => selection().end },
    setSelectionRange: { value: setSelection },
    setRangeText: { value: replaceRange },
  });

  return {
    view,
    element: view.contentDOM,
    scroller: view.scrollDOM,
    doc: () => view.state.doc,
    text: () => view.state.doc.toString(),
    selection,
    setText,
    replaceText,
    setSelection,
    replaceRange,
    focus: () => view.contentDOM.focus({ preventScroll: true }),
  };
}

// A text area's selection after [from, to) became text ending at `after`: ends behind
// the range move with it, a start inside it goes to its start, an end inside to its end.
function preservedSelection({ start, end }, from, to, after) {
  const delta = after - to;
  return {
    start: start > to ? start + delta : Math.min(start, from),
    end: end > to ? end + delta : (end > from ? after : end),
  };
}
