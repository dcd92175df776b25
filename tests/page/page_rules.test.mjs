import test from 'node:test';
import assert from 'node:assert/strict';

import { titleFromPath, pageTitle } from '../../src/rules/document-title.js';
import { linkClickAction } from '../../src/rules/external-links.js';
import { isTabKey, shortcutActions } from '../../src/rules/keyboard-shortcuts.js';

test('document title is the last path segment at either separator', () => {
  const cases = [
    { name: 'windows path', input: 'C:\\docs\\notes.md', expected: 'notes.md' },
    { name: 'posix path', input: '/home/a/readme.markdown', expected: 'readme.markdown' },
    { name: 'mixed separators', input: 'C:\\docs/sub\\x.md', expected: 'x.md' },
    { name: 'bare name', input: 'plain.md', expected: 'plain.md' },
    { name: 'trailing separator gives empty', input: '/tmp/', expected: '' },
  ];
  for (const c of cases) assert.equal(titleFromPath(c.input), c.expected, c.name);
});

test('page title marks unsaved edits with a leading star', () => {
  assert.equal(pageTitle('a.md'), 'Quillmere - a.md');
  assert.equal(pageTitle('a.md', true), '* Quillmere - a.md');
});

test('what a click on a link does', () => {
  const page = 'quillmere://app/index.html';
  const open = (url) => ({ open: url });
  const keep = { keep: true };
  const ignore = { ignore: true };
  const cases = [
    { name: 'https link', href: 'https://example.com/a?b=1', expected: open('https://example.com/a?b=1') },
    { name: 'http link is serialised', href: ' HTTP://Example.COM ', expected: open('http://example.com/') },
    { name: 'in-page anchor scrolls', href: '#section-2', expected: keep },
    { name: 'anchor after spaces scrolls', href: '  #fn1', expected: keep },
    { name: 'mailto is left to the host rule', href: 'mailto:a@b.c', expected: keep },
    { name: 'tel is left to the host rule', href: 'TEL:+123', expected: keep },
    // Each of these would navigate the page away from itself and restart it.
    { name: 'relative link', href: 'CONTRIBUTING.md', expected: ignore },
    { name: 'file without an ending', href: 'LICENSE', expected: ignore },
    { name: "one of the page's own files", href: '/main.js', expected: ignore },
    { name: 'another file with an anchor', href: 'docs/a.md#part', expected: ignore },
    { name: 'empty href reloads the page', href: '   ', expected: ignore },
    { name: 'missing href', href: null, expected: ignore },
    { name: 'file link', href: 'file:///etc/passwd', expected: ignore },
    { name: 'javascript link', href: 'javascript:alert(1)', expected: ignore },
    { name: 'unparsable address', href: 'http://exa mple.com', expected: ignore },
  ];
  for (const c of cases) assert.deepEqual(linkClickAction(c.href, page), c.expected, c.name);
});

test('Tab is known by its key or, as WebKitGTK gives Shift+Tab, by its code', () => {
  const cases = [
    { name: 'Tab', event: { key: 'Tab', code: 'Tab' }, expected: true },
    { name: 'Shift+Tab in WebKitGTK', event: { key: 'Unidentified', code: 'Tab' }, expected: true },
    { name: 'another key', event: { key: 'a', code: 'KeyA' }, expected: false },
    { name: 'an unidentified other key', event: { key: 'Unidentified', code: '' }, expected: false },
  ];
  for (const c of cases) assert.equal(isTabKey(c.event), c.expected, c.name);
});

test('keyboard shortcuts in both chains', () => {
  const reading = { isEditMode: false, isSearchDialogVisible: false };
  const editing = { isEditMode: true, isSearchDialogVisible: false };
  const findOpen = { isEditMode: false, isSearchDialogVisible: true };
  const key = (k, mods = {}) => ({ key: k, ctrlKey: false, shiftKey: false, ...mods });
  const ctrl = (k, mods = {}) => key(k, { ctrlKey: true, ...mods });
  const cases = [
    { name: 'Ctrl+Z undoes in the editor', event: ctrl('z'), state: editing, expected: ['undo'] },
    { name: 'Ctrl+Shift+Z redoes in the editor', event: ctrl('Z', { shiftKey: true }), state: editing, expected: ['redo'] },
    { name: 'Ctrl+Y redoes in the editor', event: ctrl('Y'), state: editing, expected: ['redo'] },
    { name: 'Ctrl+Z does nothing outside the editor', event: ctrl('z'), state: reading, expected: [] },
    { name: 'Ctrl+f opens find when reading', event: ctrl('f'), state: reading, expected: ['showSearchDialog'] },
    { name: 'Ctrl+Shift+F opens nothing', event: ctrl('F', { shiftKey: true }), state: reading, expected: [] },
    { name: 'Ctrl+f opens nothing in the editor', event: ctrl('f'), state: editing, expected: [] },
    { name: 'Escape closes an open find bar', event: key('Escape'), state: findOpen, expected: ['hideSearchDialog'] },
    { name: 'Escape alone does nothing', event: key('Escape'), state: reading, expected: [] },
    { name: 'Ctrl+= zooms in', event: ctrl('='), state: reading, expected: ['zoomIn'] },
    { name: 'Ctrl++ zooms in in the editor', event: ctrl('+', { shiftKey: true }), state: editing, expected: ['zoomIn'] },
    { name: 'Ctrl+- zooms out', event: ctrl('-'), state: reading, expected: ['zoomOut'] },
    { name: 'Ctrl+0 resets zoom', event: ctrl('0'), state: editing, expected: ['resetZoom'] },
    { name: 'plain 0 is typing', event: key('0'), state: reading, expected: [] },
    { name: 'Ctrl+S saves in the editor', event: ctrl('S'), state: editing, expected: ['saveMarkdown'] },
    { name: 'Ctrl+S outside the editor does nothing', event: ctrl('s'), state: reading, expected: [] },
  ];
  for (const c of cases) assert.deepEqual(shortcutActions(c.event, c.state), c.expected, c.name);
});
