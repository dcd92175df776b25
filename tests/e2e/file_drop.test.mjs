// A file dragged from another program onto the window reaches subscribeFileDrop with its absolute
// path, and the web view does not navigate to it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  afterHostRoundTrip, dragFileOntoPage, eventually, inPage, startQuillmere,
} from './harness.mjs';

test('a dropped file reaches the page as enter, over and drop', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-drop-'));
  const file = path.join(folder, 'dropped.md');
  fs.writeFileSync(file, '# Dropped\n');
  const app = await startQuillmere();
  const sources = [];
  t.after(async () => {
    for (const source of sources) source.kill();
    await app.stop();
  });
  const { driver } = app;
  await inPage(driver, `
    window.dropEvents = [];
    await hostBridge.subscribeFileDrop((event) => window.dropEvents.push(event.payload));`);
  const pageBefore = await driver.getCurrentUrl();
  sources.push(await dragFileOntoPage(file));

  const events = await eventually(async () => (await inPage(driver, `return window.dropEvents;`)).value,
    (seen) => seen.some((event) => event.type === 'drop'), 5000);
  const types = events.map((event) => event.type);
  assert.equal(types[0], 'enter');
  assert.ok(types.includes('over'));
  assert.equal(types.at(-1), 'drop');
  assert.ok(!types.includes('leave'));
  const drop = events.at(-1);
  assert.deepEqual(drop.paths, [file]);
  assert.equal(typeof drop.position.x, 'number');
  assert.deepEqual(events[0].paths, [file]);
  // Had the view followed the dropped file as well, it would have asked for the navigation first.
  await afterHostRoundTrip(driver);
  assert.equal(await driver.getCurrentUrl(), pageBefore);
});
