// The web view's data folder (the page's storage, the recent list among it) is the user's own:
// made readable by the user only, and never one that another user made first.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startVisibleQuillmere } from './harness.mjs';

test("the web view's data folder is the user's own", async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-private-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));

  await t.test('a missing folder is made readable by the user only, and the page keeps its data there', async () => {
    const appData = path.join(root, 'fresh');
    const app = await startVisibleQuillmere({ env: { LOCALAPPDATA: appData } });
    t.after(() => app.stop());
    const folder = path.join(appData, 'com.quillmere.app');
    assert.equal(fs.statSync(folder).mode & 0o777, 0o700);
    // Made before the page loads: the sentinel for the case below.
    assert.ok(fs.readdirSync(folder).includes('storage'));
  });

  await t.test("a folder another user made first is left alone: nothing of the page's goes there", async () => {
    if (process.getuid() !== 0) {
      t.skip('needs root, to make a folder of another user');
      return;
    }
    const appData = path.join(root, 'planted');
    const folder = path.join(appData, 'com.quillmere.app');
    fs.mkdirSync(folder, { recursive: true, mode: 0o777 });
    fs.chmodSync(folder, 0o777);
    fs.chownSync(folder, 1000, 1000);
    const app = await startVisibleQuillmere({ env: { LOCALAPPDATA: appData } });
    t.after(() => app.stop());
    // By now a folder in use holds the page's storage, as the case above shows.
    assert.deepEqual(fs.readdirSync(folder), []);
  });
});
