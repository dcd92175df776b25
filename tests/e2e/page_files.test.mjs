// Getting documents in front of the user: the launch file, the open dialog, outside changes,
// dropped files and the recent list across restarts.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { By, Key } from 'selenium-webdriver';

import {
  afterHostRoundTrip, dragFileOntoPage, eventually, inPage, keys, openNativeWindow, pressUntilClosed, saveThroughDialog,
  startQuillmere, typeAtEnd, typeChosenPath, visibleWindows, writeDocuments,
} from './harness.mjs';

const shownDocument = (driver) => driver.executeScript(() => ({
  heading: document.querySelector('#markdown-content h1')?.textContent ?? null,
  title: document.title,
  recent: JSON.parse(localStorage.getItem('velloquin_recentFiles') ?? '[]').map((entry) => entry.path),
}));

test('the launch document is complete when the window first shows', async (t) => {
  const { 'Launch.MD': file } = writeDocuments({
    'Launch.MD': '# Launched\n\n```mermaid\ngraph TD\n  A --> B\n```\n',
  });
  // An upper-case ending is not the host's pick, so the page finds it in the arguments.
  const app = await startQuillmere({ args: [file] });
  t.after(() => app.stop());
  const sample = () => driver.executeScript(() => ({
    visible: document.visibilityState === 'visible',
    heading: document.querySelector('#markdown-content h1')?.textContent ?? null,
    diagram: document.querySelector('#markdown-content .mermaid-diagram-container svg') !== null,
    title: document.title,
  }));
  const { driver } = app;
  const first = await eventually(sample, (s) => s.visible, 15000);
  assert.deepEqual(first, { visible: true, heading: 'Launched', diagram: true, title: 'Quillmere - Launch.MD' });
  assert.deepEqual((await shownDocument(driver)).recent, [file]);
});

test('open dialog, outside changes and dropped files', async (t) => {
  const files = writeDocuments({ 'picked.md': '# Picked\n', 'dropped.md': '# Dropped\n' });
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  await eventually(() => driver.executeScript(() => document.visibilityState), (state) => state === 'visible', 15000);
  // The main window on screen, so that it is never taken for the dialog that appears next.
  await eventually(visibleWindows, (windows) => windows.length > 0, 15000);

  await t.test('a file chosen in the open dialog is shown', async () => {
    let shown = null;
    // A loaded machine may swallow the first keys while the chooser settles: open it again.
    for (let attempt = 0; attempt < 3 && shown?.heading !== 'Picked'; attempt++) {
      const chooser = await openNativeWindow(() => driver.executeScript(() => document.getElementById('welcome-open-btn').click()));
      await typeChosenPath(chooser, files['picked.md'], { locationField: true });
      shown = await eventually(() => shownDocument(driver), (s) => s.heading === 'Picked', 4000);
      if (shown.heading !== 'Picked' && visibleWindows().includes(chooser)) keys(chooser, 'Escape');
    }
    assert.deepEqual(shown, { heading: 'Picked', title: 'Quillmere - picked.md', recent: [files['picked.md']] });
  });

  await t.test('another program rewriting the open file reloads the view', async () => {
    fs.writeFileSync(files['picked.md'], '# Rewritten outside\n');
    const shown = await eventually(() => shownDocument(driver), (s) => s.heading === 'Rewritten outside');
    assert.equal(shown.heading, 'Rewritten outside');
    assert.equal(shown.title, 'Quillmere - picked.md');
  });

  await t.test('a dropped Markdown file opens', async () => {
    let during = null;
    const source = await dragFileOntoPage(files['dropped.md'], {
      whileOver: async () => {
        during = await driver.executeScript(() => document.querySelector('.app').classList.contains('drag-over'));
      },
    });
    t.after(() => source.kill());
    const shown = await eventually(() => shownDocument(driver), (s) => s.heading === 'Dropped');
    assert.equal(during, true);
    assert.deepEqual(shown, {
      heading: 'Dropped', title: 'Quillmere - dropped.md', recent: [files['dropped.md'], files['picked.md']],
    });
    assert.equal(await driver.executeScript(() => document.querySelector('.app').classList.contains('drag-over')), false);
  });
});

test('the recent list survives a restart and opens its entries', async (t) => {
  const files = writeDocuments({ 'first.md': '# First\n', 'second.md': '# Second\n', 'gone.md': '# Gone\n' });
  const appData = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-appdata-'));
  const load = (driver, file) => inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0]);`, file);

  const before = await startQuillmere({ env: { LOCALAPPDATA: appData } });
  t.after(() => before.stop());
  for (const file of [files['gone.md'], files['first.md'], files['second.md']]) {
    assert.deepEqual(await load(before.driver, file), { value: true });
  }
  // Quit as a user does; the second run shares the web view's data folder, so the first must
  // be gone before it starts.
  // Closed after the script has answered: a window that closes during the script fails the call.
  await before.driver.executeScript(() => {
    setTimeout(() => window.close());
  });
  assert.equal(await before.exited(10000), 0);
  await before.stop();
  fs.rmSync(files['gone.md']);

  const app = await startQuillmere({ env: { LOCALAPPDATA: appData } });
  t.after(() => app.stop());
  const { driver } = app;
  const rows = () => driver.executeScript(() => {
    const dropdown = document.querySelector('.recent-files-dropdown');
    return {
      shown: dropdown !== null && getComputedStyle(dropdown).display !== 'none',
      names: [...document.querySelectorAll('.recent-file-item .recent-file-name')].map((row) => row.textContent),
    };
  });
  // The window shows when start-up is done, so the buttons are wired by then.
  await eventually(() => driver.executeScript(() => document.visibilityState), (state) => state === 'visible', 15000);
  await driver.executeScript(() => document.getElementById('recent-files-btn').click());
  assert.deepEqual(await rows(), { shown: true, names: ['second.md', 'first.md', 'gone.md'] });

  await t.test('an entry opens its file and moves to the head', async () => {
    await driver.executeScript(() => document.querySelectorAll('.recent-file-item')[1].click());
    const shown = await eventually(() => shownDocument(driver), (s) => s.heading === 'First');
    assert.deepEqual(shown, {
      heading: 'First', title: 'Quillmere - first.md', recent: [files['first.md'], files['second.md'], files['gone.md']],
    });
    assert.equal((await rows()).shown, false);
  });

  await t.test('an entry whose file is gone is dropped from the list', async () => {
    await driver.executeScript(() => document.getElementById('recent-files-btn').click());
    await driver.executeScript(() => document.querySelectorAll('.recent-file-item')[2].click());
    const shown = await eventually(() => shownDocument(driver), (s) => s.recent.length === 2);
    assert.deepEqual(shown.recent, [files['first.md'], files['second.md']]);
    const failure = await driver.executeScript(() => document.querySelector('#markdown-content .load-failure h3')?.textContent);
    assert.equal(failure, '文件加载失败');
  });

  await t.test('removing the last entries leaves the open drop-down with the empty row', async () => {
    await driver.executeScript(() => document.getElementById('recent-files-btn').click());
    for (let n = 0; n < 2; n++) {
      await driver.executeScript(() => document.querySelector('.recent-file-remove').click());
    }
    const empty = await driver.executeScript(() => document.querySelector('.recent-files-list').textContent);
    assert.equal(empty, '暂无最近打开的文件');
    assert.equal((await rows()).shown, true);
    assert.equal(await driver.executeScript(() => localStorage.getItem('velloquin_recentFiles')), '[]');
  });
});

test('saving a new document and outside changes while editing', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-save-'));
  const file = path.join(folder, 'saved.md');
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  await eventually(() => driver.executeScript(() => document.visibilityState), (state) => state === 'visible', 15000);
  const editor = () => driver.executeScript(() => ({
    text: document.getElementById('editor-textarea').value,
    status: document.getElementById('save-status').textContent,
    title: document.title,
    question: document.getElementById('safety-dialog-title')?.textContent ?? null,
  }));

  // The editor's modules may still be loading when the window shows: the new document's
  // editor comes once they are in.
  await driver.executeScript(() => document.getElementById('welcome-sample-btn').click());
  const started = await eventually(editor, (state) => state.status === '尚未保存到磁盘', 15000);
  assert.deepEqual(started, { text: '', status: '尚未保存到磁盘', title: 'Quillmere - 未命名.md', question: null });
  await driver.findElement(By.id('editor-textarea')).sendKeys('# Typed here');

  await t.test('the first save asks for a path and watches it', async () => {
    const chooser = await openNativeWindow(() => driver.executeScript(() => document.getElementById('save-markdown-btn').click()));
    await typeChosenPath(chooser, file);
    const saved = await eventually(editor, (state) => state.status === '刚刚保存');
    assert.deepEqual(saved, { text: '# Typed here', status: '刚刚保存', title: 'Quillmere - saved.md', question: null });
    assert.equal(fs.readFileSync(file, 'utf8'), '# Typed here');

    fs.writeFileSync(file, '# Rewritten while clean\n');
    const reloaded = await eventually(editor, (state) => state.text === '# Rewritten while clean\n');
    assert.equal(reloaded.text, '# Rewritten while clean\n');
  });

  // Right after a reload, outside changes wait for the page's quiet window to end: the question
  // comes either way.
  await t.test('an outside change over unsaved edits asks, and a later save asks again', async () => {
    await typeAtEnd(driver, 'more');
    fs.writeFileSync(file, '# Outside version\n');
    const asked = await eventually(editor, (state) => state.question !== null);
    assert.equal(asked.question, '检测到外部文件修改');
    assert.equal(asked.status, '检测到外部修改，请选择如何处理');
    await driver.executeScript(() => [...document.querySelectorAll('.safety-dialog-button')]
      .find((button) => button.textContent === '暂不处理').click());
    const kept = await editor();
    assert.deepEqual([kept.status, kept.question], ['外部修改冲突尚未处理', null]);
    assert.match(kept.text, /more$/);

    fs.writeFileSync(file, '# Outside again\n');
    const again = await eventually(editor, (state) => state.status === '磁盘文件仍存在外部修改冲突');
    assert.deepEqual([again.status, again.question], ['磁盘文件仍存在外部修改冲突', null]);

    await driver.executeScript(() => document.getElementById('save-markdown-btn').click());
    const saving = await eventually(editor, (state) => state.question !== null);
    assert.equal(saving.question, '文件已被其他程序修改');
    await driver.executeScript(() => [...document.querySelectorAll('.safety-dialog-button')]
      .find((button) => button.textContent === '覆盖外部版本').click());
    const overwritten = await eventually(editor, (state) => state.status === '刚刚保存');
    assert.equal(overwritten.status, '刚刚保存');
    assert.equal(fs.readFileSync(file, 'utf8'), kept.text);
  });

  await t.test('a conflict copy is proposed beside the file and the document continues as the copy', async () => {
    const answer = (label) => driver.executeScript((text) => [...document.querySelectorAll('.safety-dialog-button')]
      .find((button) => button.textContent === text).click(), label);
    async function copyDialog(label) {
      await eventually(editor, (state) => state.question !== null);
      return openNativeWindow(() => answer(label));
    }
    await typeAtEnd(driver, ' copy');
    const edited = (await editor()).text;
    fs.writeFileSync(file, '# Outside once more\n');
    keys(await copyDialog('另存为副本'), 'Escape');
    const unsettled = await eventually(editor, (state) => state.status === '外部修改冲突尚未处理');
    assert.equal(unsettled.status, '外部修改冲突尚未处理');

    await driver.executeScript(() => document.getElementById('save-markdown-btn').click());
    await pressUntilClosed(await copyDialog('另存为副本'), 'Return');
    const copied = await eventually(editor, (state) => state.status === '刚刚保存');
    const copies = fs.readdirSync(folder).filter((name) => name.startsWith('saved-冲突副本-'));
    assert.equal(copies.length, 1);
    assert.match(copies[0], /^saved-冲突副本-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.md$/);
    assert.equal(copied.title, `Quillmere - ${copies[0]}`);
    assert.equal(fs.readFileSync(path.join(folder, copies[0]), 'utf8'), edited);
    assert.equal(fs.readFileSync(file, 'utf8'), '# Outside once more\n');
  });
});

test('closing with unsaved edits and answering save goes through the save dialog', async (t) => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-close-')), 'closed.md');
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  await eventually(() => driver.executeScript(() => document.visibilityState), (state) => state === 'visible', 15000);
  await driver.executeScript(() => document.getElementById('welcome-sample-btn').click());
  await eventually(() => driver.executeScript(() => document.getElementById('save-status').textContent),
    (status) => status === '尚未保存到磁盘', 15000);
  await driver.findElement(By.id('editor-textarea')).sendKeys('# Kept');

  // Answers the close question with "save" and gives the save dialog's window.
  async function closeAndSave() {
    await driver.executeScript(() => window.close());
    await eventually(() => driver.executeScript(() => document.querySelector('.safety-dialog') !== null), Boolean, 5000);
    return openNativeWindow(() => driver.executeScript(() => document.querySelector('.safety-dialog-button.primary').click()));
  }

  await t.test('a cancelled save dialog keeps the window and the edits', async () => {
    const chooser = await closeAndSave();
    assert.equal(await pressUntilClosed(chooser, 'Escape'), true);
    await afterHostRoundTrip(driver);
    assert.equal(await app.exited(0), null);
    assert.equal(await driver.executeScript(() => document.getElementById('editor-textarea').value), '# Kept');
  });

  await t.test('a saved document closes the window', async () => {
    const chooser = await closeAndSave();
    await typeChosenPath(chooser, file);
    assert.equal(await app.exited(10000), 0);
    assert.equal(fs.readFileSync(file, 'utf8'), '# Kept');
  });
});

// Each save in the editor drew the whole reading view again behind it, beside the live
// preview's tree: a 50 MB document never finished, a 20 MB one drew for minutes per save.
test('after saves in the editor the reading view catches up once it is shown or read', async (t) => {
  const files = writeDocuments({ 'draft.md': '# Draft\n\nfirst\n' });
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  const view = () => driver.executeScript(() => ({
    headings: [...document.querySelectorAll('#markdown-content :is(h1, h2)')].map((heading) => heading.textContent),
    status: document.getElementById('save-status').textContent,
  }));
  const saveTyped = async (heading) => {
    await typeAtEnd(driver, Key.ENTER, heading);
    await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
    await eventually(view, (state) => state.status === '刚刚保存');
  };
  const enterEditor = async () => {
    await driver.findElement(By.id('edit-btn')).click();
    await eventually(() => driver.executeScript(() => document.getElementById('editor-preview').textContent), (text) => text !== '');
  };
  const loaded = await inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0]);`, files['draft.md']);
  assert.deepEqual(loaded, { value: true });
  await enterEditor();

  await t.test('saves leave the hidden reading view as it was loaded', async () => {
    await saveTyped('## One');
    await saveTyped('## Two');
    // Had a save drawn the view, its rendering would be in before the host's next answer, and
    // its drawing is waited out.
    await afterHostRoundTrip(driver);
    await inPage(driver, `await (await import('/document-view/document-view.js')).whenDrawn(document.getElementById('markdown-content'));`);
    assert.deepEqual((await view()).headings, ['Draft']);
    assert.equal(fs.readFileSync(files['draft.md'], 'utf8'), '# Draft\n\nfirst\n\n## One\n## Two');
  });

  await t.test('an HTML export from the editor holds the saved text and no unsaved edit', async () => {
    await typeAtEnd(driver, Key.ENTER, '## Unsaved');
    const target = path.join(app.scratch, 'saved.html');
    await saveThroughDialog(() => driver.findElement(By.id('export-main-btn')).click(), target);
    const html = fs.readFileSync(target, 'utf8');
    assert.match(html, /<h2[^>]*>Two<\/h2>/);
    assert.doesNotMatch(html, /Unsaved/);
  });

  await t.test('leaving the editor shows the last saved text, never an older one', async () => {
    await saveTyped('## Three');
    const atOnce = await driver.executeScript(() => {
      document.getElementById('close-editor-btn').click();
      return [...document.querySelectorAll('#markdown-content :is(h1, h2)')]
        .filter((heading) => heading.getClientRects().length > 0).map((heading) => heading.textContent);
    });
    assert.ok(atOnce.length === 0 || atOnce.includes('Three'), `shown at once: ${atOnce}`);
    const shown = await eventually(view, (state) => state.headings.includes('Three'));
    assert.deepEqual(shown.headings, ['Draft', 'One', 'Two', 'Unsaved', 'Three']);
  });
});
