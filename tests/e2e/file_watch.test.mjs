// Outside changes of the watched file reach the page as "file-changed"; the page's own saves do not.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, startQuillmere } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function events(driver) {
  return (await inPage(driver, `return window.fileChangedPayloads;`)).value;
}

test('file-changed events', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-watch-'));
  const file = path.join(folder, 'watched.md');
  fs.writeFileSync(file, '# First\n');
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;

  const started = await inPage(driver, `
    window.fileChangedPayloads = [];
    await hostBridge.subscribeHostEvent('file-changed', (event) => window.fileChangedPayloads.push(event.payload));
    return hostBridge.callHostCommand('start_watching_file', { filePath: args[0] });`, file);
  assert.deepEqual(started, { value: null });

  await t.test('an outside write reaches the page with the path as the page gave it', async () => {
    fs.writeFileSync(file, '# Changed outside\n');
    const deadline = Date.now() + 5000;
    while (Date.now() < deadline && (await events(driver)).length === 0) await sleep(50);
    const payloads = await events(driver);
    assert.ok(payloads.length >= 1);
    assert.ok(payloads.every((payload) => payload === file));
  });

  await t.test("the page's own save gives no event", async () => {
    await sleep(300);
    await inPage(driver, `window.fileChangedPayloads = [];`);
    const saved = await inPage(driver, `return hostBridge.callHostCommand('save_markdown_file', { filePath: args[0], markdownContent: '# Saved by the page\\n' });`, file);
    assert.deepEqual(saved, { value: null });
    assert.equal(fs.readFileSync(file, 'utf8'), '# Saved by the page\n');
    await sleep(1500);
    assert.deepEqual(await events(driver), []);
  });
});
