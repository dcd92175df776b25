// A save keeps what the user did not change: the document's byte-order mark, and the file the
// document was opened from when someone else points its path at another file.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  answerQuestion, editorState, eventually, inPage, openInEditor, pressCtrl, startVisibleQuillmere, stopUnguarded, typeAtEnd,
  writeDocuments,
} from './harness.mjs';

const BOM = '\uFEFF';

test('a save keeps the byte-order mark and the file the document came from', async (t) => {
  const app = await startVisibleQuillmere();
  t.after(() => stopUnguarded(app));
  const { driver } = app;

  await t.test('a leading byte-order mark reaches the page and stays through saves, unedited and edited', async () => {
    const { 'marked.md': file } = writeDocuments({ 'marked.md': `${BOM}# Title\n\ntext\n` });
    const replies = await inPage(driver, `
      const text = await hostBridge.callHostCommand('read_file_content', { filePath: args[0] });
      const { raw } = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
      return [text, raw];`, file);
    assert.deepEqual(replies, { value: [`${BOM}# Title\n\ntext\n`, `${BOM}# Title\n\ntext\n`] });

    await openInEditor(driver, file, { skipDirtyPrompt: true });
    await pressCtrl(driver, 's');
    await eventually(() => editorState(driver), (state) => state.status === '刚刚保存');
    assert.equal(fs.readFileSync(file, 'utf8'), `${BOM}# Title\n\ntext\n`);

    await typeAtEnd(driver, 'more');
    await pressCtrl(driver, 's');
    const saved = await eventually(() => fs.readFileSync(file, 'utf8'), (text) => text.includes('more'));
    assert.equal(saved, `${BOM}# Title\n\ntext\nmore`);
  });

  // In a folder that others may write, another user swaps the open file for a link to a file of
  // the user's elsewhere: the document is not reloaded from it under its own name, and a save
  // asks first, writing there only when the user says so.
  await t.test('a link swapped in for the open file is neither shown nor saved through without asking', async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-swap-'));
    t.after(() => fs.rmSync(root, { recursive: true, force: true }));
    const shared = path.join(root, 'shared');
    const own = path.join(root, 'victim');
    fs.mkdirSync(shared, { mode: 0o777 });
    fs.chmodSync(shared, 0o777);
    fs.mkdirSync(own);
    const notes = path.join(shared, 'notes.md');
    const important = path.join(own, 'important.md');
    fs.writeFileSync(notes, '# My notes\n');
    fs.writeFileSync(important, '# Important\n');

    await openInEditor(driver, notes, { skipDirtyPrompt: true });
    fs.symlinkSync(important, path.join(shared, '.swap'));
    fs.renameSync(path.join(shared, '.swap'), notes);
    const unsettled = await eventually(() => editorState(driver), (state) => state.status === '外部修改冲突尚未处理');
    assert.deepEqual([unsettled.status, unsettled.text, unsettled.title],
      ['外部修改冲突尚未处理', '# My notes\n', 'Quillmere - notes.md']);

    await typeAtEnd(driver, 'mine');
    await pressCtrl(driver, 's');
    await eventually(() => editorState(driver), (state) => state.question === '文件已被其他程序修改');
    await answerQuestion(driver, '取消');
    await eventually(() => editorState(driver), (state) => state.question === null);
    assert.equal(fs.readFileSync(important, 'utf8'), '# Important\n');
    assert.ok(fs.lstatSync(notes).isSymbolicLink());

    await pressCtrl(driver, 's');
    await eventually(() => editorState(driver), (state) => state.question === '文件已被其他程序修改');
    await answerQuestion(driver, '覆盖外部版本');
    const overwritten = await eventually(() => fs.readFileSync(important, 'utf8'), (text) => text.includes('mine'));
    assert.equal(overwritten, '# My notes\nmine');
    const after = await eventually(() => editorState(driver), (state) => state.status === '刚刚保存');
    assert.equal(after.status, '刚刚保存');
  });
});
