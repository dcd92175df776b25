// The document named on the command line reaches the page once through get_opened_file, in a form
// the page can also save.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { PROGRAM, inPage, startQuillmere } from './harness.mjs';

const shownTitle = async (driver) => {
  await driver.wait(async () => (await driver.executeScript('return document.visibilityState;')) === 'visible', 15000);
  return driver.executeScript('return document.title;');
};

const recentPaths = (driver) =>
  driver.executeScript(() => JSON.parse(localStorage.getItem('velloquin_recentFiles') ?? '[]').map((entry) => entry.path));

test('the launch file is handed to the page once', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-launch-'));
  const file = path.join(folder, 'launch.md');
  fs.writeFileSync(file, '# Launched\n');
  const app = await startQuillmere({ args: [file] });
  t.after(() => app.stop());

  const launch = await inPage(app.driver, `return hostBridge.callHostCommand('get_launch_args');`);
  assert.ok(launch.value.includes(file));
  // The page asks for it at start-up and shows it; after that the host has nothing left to give.
  assert.equal(await shownTitle(app.driver), 'Quillmere - launch.md');
  const later = await inPage(app.driver, `return hostBridge.callHostCommand('get_opened_file');`);
  assert.equal(later.value, null);
});

// A relative launch path could be read but every save of it failed with "Invalid save path".
test('a file named relatively at launch is saved in the start folder', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-relative-'));
  const file = path.join(folder, 'rel.md');
  fs.writeFileSync(file, '# Relative\n');
  const app = await startQuillmere({ args: ['rel.md'], cwd: folder });
  t.after(() => app.stop());
  const { driver } = app;

  assert.equal(await shownTitle(driver), 'Quillmere - rel.md');
  assert.deepEqual(await recentPaths(driver), [file]);
  await driver.findElement({ id: 'edit-btn' }).click();
  await driver.executeScript(() => {
    const editor = document.getElementById('editor-textarea');
    editor.setRangeText('\nSaved from the editor.\n', editor.value.length, editor.value.length, 'end');
    editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
    document.getElementById('save-markdown-btn').click();
  });
  const saveState = () => driver.executeScript(() => document.getElementById('save-status').dataset.state);
  await driver.wait(async () => (await saveState()) !== 'saving' && (await saveState()) !== 'unsaved', 5000).catch(() => {});
  assert.equal(await saveState(), 'saved');
  assert.equal(fs.readFileSync(file, 'utf8'), '# Relative\n\nSaved from the editor.\n');
});

// The page finds a file with an upper-case ending through the process arguments.
test('a relative argument in get_launch_args is absolute, options stay as typed', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-relative-'));
  fs.writeFileSync(path.join(folder, 'UPPER.MD'), '# Upper\n');
  const app = await startQuillmere({ args: ['UPPER.MD'], cwd: folder });
  t.after(() => app.stop());
  const { driver } = app;

  assert.equal(await shownTitle(driver), 'Quillmere - UPPER.MD');
  const launch = await inPage(driver, `return hostBridge.callHostCommand('get_launch_args');`);
  assert.deepEqual(launch.value.slice(1), ['--automation', path.join(folder, 'UPPER.MD')]);
  assert.deepEqual(await recentPaths(driver), [path.join(folder, 'UPPER.MD')]);
});

// One argument in another encoding once made every launch reply unreadable and the window stayed empty.
test('a launch argument that is not UTF-8 is passed over for the next one', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-latin1-'));
  const file = path.join(folder, 'next.md');
  fs.writeFileSync(file, '# Next\n');
  // Arguments travel to the driver as JSON text, so the Latin-1 byte is added by a wrapper.
  const wrapper = path.join(folder, 'with-latin1-argument.sh');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec "${PROGRAM}" "$@" "$(printf '${folder}/caf\\351.md')" "${file}"\n`, { mode: 0o755 });
  const app = await startQuillmere({ env: { QUILLMERE_E2E_PROGRAM: wrapper } });
  t.after(() => app.stop());
  const { driver } = app;

  assert.equal(await shownTitle(driver), 'Quillmere - next.md');
  const launch = await inPage(driver, `return hostBridge.callHostCommand('get_launch_args');`);
  assert.deepEqual(launch.value.slice(1), ['--automation', `${folder}/caf\uFFFD.md`, file]);
});
