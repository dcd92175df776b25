import test from 'node:test';
import assert from 'node:assert/strict';

import { titleFromPath, pageTitle } from '../../src/document-title.js';
import { externalLinkUrl } from '../../src/external-links.js';
import { shortcutActions } from '../../src/keyboard-shortcuts.js';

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

test('links that go to the system browser', () => {
  const page = 'http://quillmere.localhost/index.html';
  const cases = [
    { name: 'https link', href: 'https://example.com/a?b=1', expected: 'https://example.com/a?b=1' },
    { name: 'http link is serialised', href: ' HTTP://Example.COM ', expected: 'http://example.com/' },
    { name: 'relative link resolves against the page', href: 'other.md', expected: 'http://quillmere.localhost/other.md' },
    { name: 'in-page anchor stays', href: '#section-2', expected: null },
    { name: 'anchor after spaces stays', href: '  #fn1', expected: null },
    { name: 'empty href stays', href: '   ', expected: null },
    { name: 'missing href stays', href: null, expected: null },
    { name: 'mailto is left to the host rule', href: 'mailto:a@b.c', expected: null },
    { name: 'file link stays', href: 'file:///etc/passwd', expected: null },
    { name: 'javascript link stays', href: 'javascript:alert(1)', expected: null },
    { name: 'unparsable address stays', href: 'http://exa mple.com', expected: null },
  ];
  for (const c of cases) assert.equal(externalLinkUrl(c.href, page), c.expected, c.name);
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
