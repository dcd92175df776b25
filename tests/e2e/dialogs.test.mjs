// The native boxes and file dialogs of the page, answered with xdotool as a user would.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  eventually, inPage, openNativeWindow, pressUntilClosed, startQuillmere, typeChosenPath, visibleWindows, windowClosed,
} from './harness.mjs';

// Runs the script that opens a dialog and gives the dialog's window; a box is answered with
// pressUntilClosed, a file chooser is given time to settle before it is typed into.
function openDialog(driver, script, { chooser = false } = {}) {
  return openNativeWindow(() => driver.executeScript(script), { timeoutMs: 10000, ...(chooser ? {} : { settleMs: 0 }) });
}

const answer = (driver) => eventually(() => driver.executeScript('return window.dialogAnswer;'), (value) => value !== 'pending', 5000);

test('native dialogs', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  await driver.wait(async () => visibleWindows().length > 0, 10000);

  await t.test('the message box returns at once; confirm answers true for OK, false for Escape', async () => {
    const box = await openDialog(driver, `window.returnedAtOnce = hostBridge.showMessageDialog('Saved') === undefined;`);
    assert.equal(await driver.executeScript('return window.returnedAtOnce;'), true);
    assert.equal(execFileSync('xdotool', ['getwindowname', box], { encoding: 'utf8' }).trim(), 'Quillmere');
    assert.equal(await pressUntilClosed(box, 'Return'), true);

    for (const [key, expected] of [['Return', true], ['Escape', false]]) {
      const confirm = `window.dialogAnswer = 'pending'; hostBridge.showConfirmDialog('Really?').then((v) => { window.dialogAnswer = v; });`;
      assert.equal(await pressUntilClosed(await openDialog(driver, confirm), key), true);
      assert.equal(await answer(driver), expected);
    }
  });

  await t.test('the open dialog gives the chosen absolute path, or null when cancelled', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-dialog-'));
    const file = path.join(folder, 'picked.md');
    fs.writeFileSync(file, '# Picked\n');
    const open = `window.dialogAnswer = 'pending';
      hostBridge.chooseOpenPath({ filters: [{ name: 'Markdown', extensions: ['md'] }] }).then((v) => { window.dialogAnswer = v; });`;

    const chooser = await openDialog(driver, open, { chooser: true });
    // A loaded machine may swallow the first keys while the chooser is still settling: type the
    // location again until the page has its answer.
    let picked = 'pending';
    for (let attempt = 0; attempt < 3 && picked === 'pending'; attempt++) {
      await typeChosenPath(chooser, file, { locationField: true });
      picked = await answer(driver);
    }
    assert.equal(picked, file);

    await windowClosed(chooser);
    const again = await openDialog(driver, open);
    assert.equal(await pressUntilClosed(again, 'Escape'), true);
    assert.equal(await answer(driver), null);
  });

  await t.test('framework operations outside the capability are refused', async () => {
    const result = await inPage(driver, `return window.__quillmereBridge.framework('window.maximize', { label: 'main' });`);
    assert.match(result.rejected, /not allowed/);
    const other = await inPage(driver, `return window.__quillmereBridge.framework('window.show', { label: 'other' });`);
    assert.match(other.rejected, /not allowed/);
    const scope = await inPage(driver, `return window.__quillmereBridge.framework('opener.open_url', { url: 'file:///etc/passwd' });`);
    assert.match(scope.rejected, /not allowed/);
  });
});
