import test from 'node:test';
import assert from 'node:assert/strict';

import {
  conflictCopyDefaultPath, firstMarkdownPath, firstSaveName, isSameFilePath, launchArgumentPath,
} from '../../src/rules/file-paths.js';
import {
  RECENT_FILE_MAX_AGE_MS, parseRecentFiles, unexpiredRecentFiles, withRecentFile, withoutRecentFile,
} from '../../src/rules/recent-files.js';

test('which dropped path opens', () => {
  const cases = [
    { name: 'a Markdown file among others', paths: ['/a/notes.txt', '/a/b.MD'], expected: '/a/b.MD' },
    { name: 'the first of two Markdown files', paths: ['/a/a.md', '/a/b.md'], expected: '/a/a.md' },
    { name: 'every ending in any case', paths: ['x.Markdown', 'y.mkd'], expected: 'x.Markdown' },
    { name: 'mdown', paths: ['/x/y.MDOWN'], expected: '/x/y.MDOWN' },
    { name: 'empty text is skipped', paths: ['', '/a/c.md'], expected: '/a/c.md' },
    { name: 'a folder', paths: ['/a/folder'], expected: null },
    { name: 'the ending must be at the end', paths: ['/a/x.md.txt', '/a/md'], expected: null },
    { name: 'nothing dropped', paths: [], expected: null },
  ];
  for (const c of cases) assert.equal(firstMarkdownPath(c.paths), c.expected, c.name);
});

test('the launch argument skips the program path and takes any letter case', () => {
  assert.equal(launchArgumentPath(['/usr/bin/x.md', '--flag', '/d/X.MD', '/d/y.md']), '/d/X.MD');
  assert.equal(launchArgumentPath(['/usr/bin/quillmere', '--automation']), null);
  assert.equal(launchArgumentPath([]), null);
});

test('paths name the open file only when their texts are equal', () => {
  const cases = [
    { name: 'same text', left: '/home/a/notes.md', right: '/home/a/notes.md', expected: true },
    { name: 'other letter case is another file', left: '/home/a/notes.md', right: '/home/a/Notes.md', expected: false },
    { name: 'other separator', left: 'D:\\a.md', right: 'D:/a.md', expected: false },
    { name: 'relative part', left: 'D:\\x\\..\\a.md', right: 'D:\\a.md', expected: false },
    { name: 'no open file', left: 'D:\\a.md', right: null, expected: false },
    { name: 'two empty texts', left: '', right: '', expected: false },
  ];
  for (const c of cases) assert.equal(isSameFilePath(c.left, c.right), c.expected, c.name);
});

test('first-save proposals drop the Markdown ending and add .md', () => {
  const cases = [
    { name: 'new document', title: '未命名.md', expected: '未命名.md' },
    { name: 'dropped without a path', title: 'Notes.MARKDOWN', expected: 'Notes.md' },
    { name: 'nothing left', title: '.md', expected: '未命名.md' },
    { name: 'no ending', title: 'plan', expected: 'plan.md' },
    { name: 'only the last ending', title: 'a.md.mkd', expected: 'a.md.md' },
  ];
  for (const c of cases) assert.equal(firstSaveName(c.title), c.expected, c.name);
});

test('conflict copies are proposed beside the open file', () => {
  const now = new Date('2024-05-06T07:08:09.123Z');
  const cases = [
    { name: 'ending kept as written', path: 'D:\\notes\\plan.MD', expected: 'D:\\notes\\plan-冲突副本-2024-05-06T07-08-09.MD' },
    { name: 'long ending', path: '/n/a.b.markdown', expected: '/n/a.b-冲突副本-2024-05-06T07-08-09.markdown' },
    { name: 'no ending', path: '/n/readme', expected: '/n/readme' },
    { name: 'no open file', path: null, expected: 'Markdown-冲突副本.md' },
  ];
  for (const c of cases) assert.equal(conflictCopyDefaultPath(c.path, now), c.expected, c.name);
});

test('opening a file puts one entry for its exact path at the head', () => {
  let list = [];
  for (let time = 1; time <= 10; time++) list = withRecentFile(list, '/d/same.md', 'same.md', time);
  assert.deepEqual(list, [{ path: '/d/same.md', name: 'same.md', timestamp: 10 }]);

  list = withRecentFile(list, 'D:\\Docs\\A.md', 'A.md', 11);
  list = withRecentFile(list, 'd:\\docs\\a.md', '', 12);
  assert.deepEqual(list.map((entry) => [entry.path, entry.name]),
    [['d:\\docs\\a.md', 'a.md'], ['D:\\Docs\\A.md', 'A.md'], ['/d/same.md', 'same.md']]);
  assert.deepEqual(withoutRecentFile(list, 'D:\\Docs\\A.md').map((entry) => entry.path),
    ['d:\\docs\\a.md', '/d/same.md']);
});

test('the eleventh different file pushes the oldest out', () => {
  let list = [];
  for (let n = 1; n <= 11; n++) list = withRecentFile(list, `/d/${n}.md`, `${n}.md`, n);
  assert.equal(list.length, 10);
  assert.equal(list[0].path, '/d/11.md');
  assert.equal(list.at(-1).path, '/d/2.md');
});

test('entries expire seven days after their last use', () => {
  const now = 1_700_000_000_000;
  const list = [
    { path: 'exactly seven days', timestamp: now - RECENT_FILE_MAX_AGE_MS },
    { path: 'a millisecond younger', timestamp: now - RECENT_FILE_MAX_AGE_MS + 1 },
    { path: 'no number', timestamp: String(now) },
    { path: 'no timestamp' },
  ];
  assert.deepEqual(unexpiredRecentFiles(list, now).map((entry) => entry.path), ['a millisecond younger']);
});

test('stored text that is absent or not a list reads as empty', () => {
  assert.deepEqual(parseRecentFiles(null), []);
  assert.deepEqual(parseRecentFiles('{"path":"/a.md"}'), []);
  assert.deepEqual(parseRecentFiles('[{"path":"/a.md","name":"a.md","timestamp":1}]'),
    [{ path: '/a.md', name: 'a.md', timestamp: 1 }]);
  assert.throws(() => parseRecentFiles('[not json'), SyntaxError);
});

test('stored entries that are not files are dropped', () => {
  const kept = { path: '/a.md', name: 'a.md', timestamp: 1 };
  const stored = JSON.stringify([null, kept, 7, 'text', [], { path: 3, timestamp: 1 }, { path: '/b.md' },
    { path: '/c.md', timestamp: '1' }]);
  assert.deepEqual(parseRecentFiles(stored), [kept]);
  assert.deepEqual(withRecentFile(parseRecentFiles(stored), '/d.md', 'd.md', 2).map((entry) => entry.path), ['/d.md', '/a.md']);
});

test('a stored entry without a text name is named after its file', () => {
  const stored = JSON.stringify([{ path: '/n/a.md', timestamp: 1 }, { path: 'C:\\n\\b.md', name: 5, timestamp: 1 }]);
  assert.deepEqual(parseRecentFiles(stored).map((entry) => entry.name), ['a.md', 'b.md']);
});
