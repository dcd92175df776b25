// The page keeps the user's work: links never navigate it away, every outside write is shown
// or raised, line breaks survive a save, paths are compared as the file system does, Shift+Tab
// stays in the editor, a damaged recent list still works, and a question never outlives its
// document.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { By, Key } from 'selenium-webdriver';

import {
  editorState, eventually, inPage, keys, openInEditor as openEditor, openNativeWindow, pressCtrl, readRecordedUrls,
  startVisibleQuillmere, stopUnguarded, typeAtEnd, typeChosenPath, withRecordingBrowser, writeDocuments,
} from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Opens without the unsaved-edits question, so that one case's edits never hold up the next.
const load = (driver, file) => inPage(driver,
  `return (await import('/main.js')).loadMarkdownFile(args[0], { skipDirtyPrompt: true });`, file);

const openInEditor = (driver, file) => openEditor(driver, file, { skipDirtyPrompt: true });


test('links, line breaks, Shift+Tab and the recent list', async (t) => {
  const browser = withRecordingBrowser();
  const files = writeDocuments({
    'readme.md': '# Readme\n\nSee [contributing](CONTRIBUTING.md), [the licence](LICENSE), [a page file](/main.js) '
      + 'and [the site](https://example.com/site).\n',
    'CONTRIBUTING.md': '# Contributing\n',
    'windows.md': '# Windows\r\n\r\nfirst line\r\nsecond line\r\n',
    'mixed.md': '# Mixed\r\n\nunix line\nwindows line\r\n',
  });
  const app = await startVisibleQuillmere({ env: browser.env });
  t.after(async () => {
    await stopUnguarded(app);
    browser.remove();
  });
  const { driver } = app;

  await t.test('a relative link does nothing in the page, in the reading view and the preview', async () => {
    assert.deepEqual(await load(driver, files['readme.md']), { value: true });
    await driver.executeScript(() => { window.pageNeverLeft = true; });
    // A click on the https link after each one is the sentinel: once the browser has it, the
    // click before it has had its turn at the page and at the browser.
    const followedBySentinel = async (container, href) => {
      const handedBefore = readRecordedUrls(browser).length;
      await driver.findElement(By.css(`${container} a[href="${href}"]`)).click();
      await driver.findElement(By.css(`${container} a[href="https://example.com/site"]`)).click();
      await eventually(() => readRecordedUrls(browser).length, (count) => count > handedBefore, 10000);
      assert.deepEqual(readRecordedUrls(browser).slice(handedBefore), ['https://example.com/site'], href);
    };
    for (const href of ['CONTRIBUTING.md', 'LICENSE', '/main.js']) {
      await followedBySentinel('#markdown-content', href);
      const view = await driver.executeScript(() => ({
        kept: window.pageNeverLeft === true,
        heading: document.querySelector('#markdown-content h1')?.textContent ?? null,
      }));
      assert.deepEqual(view, { kept: true, heading: 'Readme' }, href);
    }
    await driver.findElement(By.id('edit-btn')).click();
    await driver.wait(() => driver.executeScript(() => document.querySelector('#editor-preview a') !== null), 5000);
    await typeAtEnd(driver, ' unsaved');
    await driver.wait(() => driver.executeScript(() =>
      document.getElementById('editor-preview').textContent.includes('unsaved')), 5000);
    await followedBySentinel('#editor-preview', 'CONTRIBUTING.md');
    const editor = await driver.executeScript(() => ({
      kept: window.pageNeverLeft === true,
      text: document.getElementById('editor-textarea')?.value ?? null,
    }));
    assert.equal(editor.kept, true);
    assert.match(editor.text, / unsaved$/);
    assert.match(await driver.getCurrentUrl(), /index\.html/);
    assert.deepEqual(readRecordedUrls(browser), Array(4).fill('https://example.com/site'));
  });

  await t.test('a CRLF document is clean in the editor and an unchanged save keeps every byte', async () => {
    for (const name of ['windows.md', 'mixed.md']) {
      const before = fs.readFileSync(files[name]);
      await openInEditor(driver, files[name]);
      const entered = await editorState(driver);
      assert.deepEqual([entered.status, entered.saveDisabled, entered.title], ['已保存', true, `Quillmere - ${name}`], name);
      await pressCtrl(driver, 's');
      await eventually(() => editorState(driver), (state) => state.status === '刚刚保存');
      assert.deepEqual(fs.readFileSync(files[name]), before, name);
    }
  });

  await t.test('an edited CRLF document is saved with CRLF, and undo makes it clean again', async () => {
    await openInEditor(driver, files['windows.md']);
    const textarea = await driver.findElement(By.id('editor-textarea'));
    await driver.executeScript(() => {
      const editor = document.getElementById('editor-textarea');
      editor.setSelectionRange(editor.value.length, editor.value.length);
    });
    await textarea.sendKeys('third line', Key.ENTER);
    assert.equal((await editorState(driver)).status, '有未保存的修改');
    await pressCtrl(driver, 's');
    await eventually(() => editorState(driver), (state) => state.status === '刚刚保存');
    assert.equal(fs.readFileSync(files['windows.md'], 'utf8'), '# Windows\r\n\r\nfirst line\r\nsecond line\r\nthird line\r\n');

    await textarea.sendKeys('more');
    await pressCtrl(driver, 'z');
    const undone = await eventually(() => editorState(driver), (state) => state.status === '已保存');
    assert.deepEqual([undone.status, undone.saveDisabled], ['已保存', true]);
  });

  await t.test('Shift+Tab indents and keeps the focus in the text area', async () => {
    await driver.executeScript(() => {
      const editor = document.getElementById('editor-textarea');
      editor.focus();
      editor.setSelectionRange(0, 0);
    });
    // Real key events from the X server: WebKitGTK gives this one the key "Unidentified".
    const [window] = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Quillmere'], { encoding: 'utf8' })
      .trim().split('\n');
    keys(window, 'shift+Tab');
    const after = await eventually(() => driver.executeScript(() => ({
      focused: document.activeElement.id,
      start: document.getElementById('editor-textarea').value.slice(0, 4),
    })), (state) => state.start === '  # ', 3000);
    assert.deepEqual(after, { focused: 'editor-textarea', start: '  # ' });
  });

  await t.test('a stored recent list with entries that are not files keeps working', async () => {
    const kept = { path: files['CONTRIBUTING.md'], name: 'CONTRIBUTING.md', timestamp: Date.now() };
    await driver.executeScript((entry) => localStorage.setItem('velloquin_recentFiles', JSON.stringify([
      null, entry, 7, 'text', [], { path: 3, name: 'x', timestamp: 1 }, { path: '/x.md', name: 'x.md' },
    ])), kept);
    assert.deepEqual(await load(driver, files['readme.md']), { value: true });
    await driver.findElement(By.id('recent-files-btn')).click();
    const rows = await driver.executeScript(() => ({
      shown: getComputedStyle(document.querySelector('.recent-files-dropdown')).display,
      names: [...document.querySelectorAll('.recent-file-item .recent-file-name')].map((row) => row.textContent),
      stored: JSON.parse(localStorage.getItem('velloquin_recentFiles')).map((entry) => entry.name),
    }));
    assert.deepEqual(rows, { shown: 'block', names: ['readme.md', 'CONTRIBUTING.md'], stored: ['readme.md', 'CONTRIBUTING.md'] });
  });
});

test('outside writes, paths that differ in letter case and stale questions', async (t) => {
  const files = writeDocuments({ 'notes.md': '# Notes\n', 'other.md': '# Other\n', 'editing.md': '# Editing\n' });
  const app = await startVisibleQuillmere();
  t.after(() => stopUnguarded(app));
  const { driver } = app;

  await t.test('a second outside write inside the quiet window is shown when the window ends', async () => {
    assert.deepEqual(await load(driver, files['notes.md']), { value: true });
    fs.writeFileSync(files['notes.md'], '# Draft\n');
    await eventually(() => editorState(driver), (state) => state.heading === 'Draft');
    fs.writeFileSync(files['notes.md'], '# Final\n');
    const shown = await eventually(() => editorState(driver), (state) => state.heading === 'Final', 5000);
    assert.equal(shown.heading, 'Final');
  });

  await t.test('a writer that writes in two parts leaves both parts in the editor', async () => {
    await openInEditor(driver, files['editing.md']);
    fs.writeFileSync(files['editing.md'], '# Part one\n');
    await eventually(() => editorState(driver), (state) => state.text === '# Part one\n');
    await sleep(150);
    fs.appendFileSync(files['editing.md'], '\npart two\n');
    const shown = await eventually(() => editorState(driver), (state) => state.text.includes('part two'), 5000);
    assert.equal(shown.text, '# Part one\n\npart two\n');
  });

  await t.test('a conflict copy differing only in letter case is watched instead of the original', async () => {
    await openInEditor(driver, files['notes.md']);
    await typeAtEnd(driver, ' edited');
    const edited = (await editorState(driver)).text;
    fs.writeFileSync(files['notes.md'], '# Outside\n');
    await eventually(() => editorState(driver), (state) => state.question !== null);
    const copy = path.join(path.dirname(files['notes.md']), 'Notes.md');
    const chooser = await openNativeWindow(() => driver.executeScript(() => [...document.querySelectorAll('.safety-dialog-button')]
      .find((button) => button.textContent === '另存为副本').click()));
    await typeChosenPath(chooser, copy);
    const saved = await eventually(() => editorState(driver), (state) => state.status === '刚刚保存');
    assert.deepEqual([saved.status, saved.title], ['刚刚保存', 'Quillmere - Notes.md']);

    fs.writeFileSync(files['notes.md'], '# Original changed again\n');
    // The copy's change comes through the same folder's watch after the original's: had the
    // original's been taken for the copy, its reload would hold this one back or ask first.
    fs.writeFileSync(copy, '# Copy changed outside\n');
    const reloaded = await eventually(() => editorState(driver), (state) => ['# Copy changed outside\n', '# Original changed again\n'].includes(state.text));
    assert.deepEqual([reloaded.title, reloaded.text, reloaded.question],
      ['Quillmere - Notes.md', '# Copy changed outside\n', null]);
  });

  await t.test('opening another document dismisses the pending outside-change question', async () => {
    await openInEditor(driver, files['editing.md']);
    await typeAtEnd(driver, ' unsaved');
    fs.writeFileSync(files['editing.md'], '# Changed while editing\n');
    await eventually(() => editorState(driver), (state) => state.question === '检测到外部文件修改');
    const confirm = await openNativeWindow(() => driver.executeScript((file) => {
      import('/main.js').then((page) => page.loadMarkdownFile(file));
    }, files['other.md']));
    keys(confirm, 'Return');
    const shown = await eventually(() => editorState(driver), (state) => state.heading === 'Other');
    const overlays = () => driver.executeScript(() => document.querySelectorAll('.safety-dialog-overlay').length);
    assert.deepEqual([shown.heading, shown.question, await overlays()], ['Other', null, 0]);
    // The sentinel: a question about this document, through the same watch. Had the old one come
    // back meanwhile, it would stand beside it, or hold it back and answer for the old file.
    await openInEditor(driver, files['other.md']);
    await typeAtEnd(driver, ' unsaved');
    fs.writeFileSync(files['other.md'], '# Other, changed outside\n');
    await eventually(() => editorState(driver), (state) => state.question === '检测到外部文件修改');
    assert.equal(await overlays(), 1);
    await driver.executeScript(() => [...document.querySelectorAll('.safety-dialog-button')]
      .find((button) => button.textContent === '加载外部版本').click());
    const reloaded = await eventually(() => editorState(driver), (state) => state.text === '# Other, changed outside\n');
    assert.deepEqual([reloaded.text, reloaded.title, await overlays()],
      ['# Other, changed outside\n', 'Quillmere - other.md', 0]);
  });
});
