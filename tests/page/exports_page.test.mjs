import test from 'node:test';
import assert from 'node:assert/strict';

import fs from 'node:fs';

import { EXPORT_CONTENT_POLICY, exportDocumentText, exportFileName, isDarkSchemeRule } from '../../src/rules/export-document.js';
import { TRUSTED_IMAGE_HOSTS } from '../../src/rules/trusted-image-hosts.js';
import { cleanSearchInput, countMatches, matchRanges } from '../../src/rules/find-in-page.js';
import { clampZoomLevel, zoomedContentStyle } from '../../src/rules/zoom-level.js';

test('zoom levels stay within 50 and 200 and the scaled box keeps the full width, centred', () => {
  const cases = [
    { input: 190 + 10, expected: 200 },
    { input: 210, expected: 200 },
    { input: 60 - 10, expected: 50 },
    { input: 40, expected: 50 },
    { input: 130, expected: 130 },
  ];
  for (const c of cases) assert.equal(clampZoomLevel(c.input), c.expected, String(c.input));
  assert.deepEqual(zoomedContentStyle(110), {
    transform: 'scale(1.1)',
    transformOrigin: 'top center',
    width: '90.9090909090909%',
    height: 'auto',
    marginLeft: 'calc((100% - min(90.9090909090909%, 900px)) / 2)',
    marginRight: '0px',
  });
  assert.equal(zoomedContentStyle(50).width, '200%');
});

test('export names drop the Markdown ending in any case', () => {
  const cases = [
    { title: 'plan.markdown', extension: 'html', expected: 'plan.html' },
    { title: 'Notes.MD', extension: 'docx', expected: 'Notes.docx' },
    { title: 'a.mdown', extension: 'html', expected: 'a.html' },
    { title: 'b.mkd', extension: 'docx', expected: 'b.docx' },
    { title: '.md', extension: 'html', expected: '.html' },
    { title: 'draft.md.txt', extension: 'html', expected: 'draft.md.txt.html' },
    { title: 'dropped', extension: 'docx', expected: 'dropped.docx' },
  ];
  for (const c of cases) assert.equal(exportFileName(c.title, c.extension), c.expected, c.title);
});

test('search input: long texts are cut, texts with a blocked pattern are refused', () => {
  const cases = [
    { name: 'plain text is trimmed for the term only', input: '  foo ', expected: { fieldText: '  foo ', term: 'foo' } },
    { name: 'data: in any case is refused', input: 'see DATA:x', expected: { fieldText: '', term: '' } },
    { name: 'script tag is refused', input: 'a<Script>', expected: { fieldText: '', term: '' } },
    { name: 'an event attribute is refused', input: 'x onerror=y', expected: { fieldText: '', term: '' } },
    { name: 'spaces only give no term', input: '   ', expected: { fieldText: '   ', term: '' } },
  ];
  for (const c of cases) {
    const { fieldText, term } = cleanSearchInput(c.input);
    assert.deepEqual({ fieldText, term }, c.expected, c.name);
  }
  const long = cleanSearchInput('x'.repeat(1500));
  assert.equal(long.fieldText.length, 1000);
  assert.equal(long.warnings.length, 1);
  // The pattern is checked after the cut: one beyond the first 1,000 units does not refuse.
  assert.equal(cleanSearchInput('x'.repeat(1000) + 'data:').fieldText.length, 1000);
});

test('matches are literal, ignore letter case and do not overlap', () => {
  const cases = [
    { name: 'a dot is literal', text: 'axb a.b', term: 'a.b', expected: [[4, 7]] },
    { name: 'letter case is ignored', text: 'foo FOO Foo', term: 'Foo', expected: [[0, 3], [4, 7], [8, 11]] },
    { name: 'pattern characters are literal', text: '(a|b)* [x]\\', term: '(a|b)* [x]\\', expected: [[0, 11]] },
    { name: 'no overlaps', text: 'aaaa', term: 'aa', expected: [[0, 2], [2, 4]] },
    { name: 'offsets count UTF-16 units', text: '😀 hi', term: 'hi', expected: [[3, 5]] },
    { name: 'nothing found', text: 'abc', term: 'd', expected: [] },
  ];
  for (const c of cases) {
    assert.deepEqual(matchRanges(c.text, c.term), c.expected, c.name);
    assert.equal(countMatches(c.text, c.term), c.expected.length, c.name);
  }
});

test('the export document: its lines, the escaped title and the content as given', () => {
  const text = exportDocumentText({
    content: '<h1>A &amp; B</h1>\n<p>x</p>',
    title: 'R&D <draft>\u00a0"1".md',
    copiedRules: '.a { color: red; }\n.b { color: blue; }',
    generatedAt: '12/16/2026, 4:00:00 AM',
  });
  const lines = text.split('\n');
  assert.deepEqual(lines.slice(0, 10), [
    '<!DOCTYPE html>',
    '<html lang="en">',
    '<head>',
    '    <meta charset="UTF-8">',
    `    <meta http-equiv="Content-Security-Policy" content="${EXPORT_CONTENT_POLICY}">`,
    '    <meta name="viewport" content="width=device-width, initial-scale=1.0">',
    '    <title>R&amp;D &lt;draft&gt;&nbsp;"1".md</title>',
    '    <style>',
    '.a { color: red; }',
    '.b { color: blue; }',
  ]);
  assert.equal(lines[10], '', 'the standalone block begins with a line end');
  assert.equal(lines[11], '        /* Enhanced standalone styles */');
  assert.deepEqual(lines.slice(lines.indexOf('    </style>')), [
    '    </style>',
    '</head>',
    '<body>',
    '    <div class="content">',
    '        <h1>A &amp; B</h1>',
    '<p>x</p>',
    '    </div>',
    '    ',
    '    <!-- Footer with generation info -->',
    '    <footer style="margin-top: 3rem; padding-top: 1rem; border-top: 1px solid #eee; font-size: 0.875rem; color: #666; text-align: center;">',
    '        <p>Generated from R&amp;D &lt;draft&gt;&nbsp;"1".md on 12/16/2026, 4:00:00 AM</p>',
    '        <p>Created with <span style="color: #007bff;">Quillmere</span></p>',
    '    </footer>',
    '</body>',
    '</html>',
  ]);
  assert.ok(!text.endsWith('\n'));
});

test('the exported file may fetch images from its disk, data URLs and the trusted hosts only', () => {
  assert.equal(EXPORT_CONTENT_POLICY, "default-src 'none'; img-src data: file: https://i.imgur.com "
    + 'https://raw.githubusercontent.com https://user-images.githubusercontent.com https://upload.wikimedia.org '
    + "https://img.shields.io; style-src 'unsafe-inline'");
  // The host vets images against its own copy of the list.
  const header = fs.readFileSync(new URL('../../host/util/trusted_image_hosts.hpp', import.meta.url), 'utf8');
  assert.deepEqual([...header.matchAll(/^\s+"([^"]+)",$/gm)].map((m) => m[1]), TRUSTED_IMAGE_HOSTS);
});

test('dark-scheme rules are told apart from the rest', () => {
  const cases = [
    { name: 'dark scheme', rule: { media: { mediaText: '(prefers-color-scheme: dark)' } }, expected: true },
    { name: 'dark inside a list', rule: { media: { mediaText: 'screen and (prefers-color-scheme:dark)' } }, expected: true },
    { name: 'light scheme', rule: { media: { mediaText: '(prefers-color-scheme: light)' } }, expected: false },
    { name: 'print', rule: { media: { mediaText: 'print' } }, expected: false },
    { name: 'a style rule', rule: { cssText: '.a { color: red; }' }, expected: false },
  ];
  for (const c of cases) assert.equal(isDarkSchemeRule(c.rule), c.expected, c.name);
});
