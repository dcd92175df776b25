// A file dragged from another program onto the window reaches subscribeFileDrop with its absolute
// path, and the web view does not navigate to it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { inPage, startQuillmere } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const DRAG_SOURCE = path.resolve(here, '../../build/drag_source');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const pointer = (...args) => execFileSync('xdotool', args);

test('a dropped file reaches the page as enter, over and drop', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-drop-'));
  const file = path.join(folder, 'dropped.md');
  fs.writeFileSync(file, '# Dropped\n');
  const app = await startQuillmere();
  const source = spawn(DRAG_SOURCE, [file, '1420', '100'], { stdio: 'ignore' });
  t.after(async () => {
    source.kill();
    await app.stop();
  });
  const { driver } = app;
  await inPage(driver, `
    window.dropEvents = [];
    await hostBridge.subscribeFileDrop((event) => window.dropEvents.push(event.payload));`);
  const pageBefore = await driver.getCurrentUrl();
  await sleep(1000);

  pointer('mousemove', '1500', '180');
  pointer('mousedown', '1');
  for (const [x, y] of [[1490, 190], [1450, 220], [1300, 300], [1000, 400], [800, 450], [790, 455]]) {
    pointer('mousemove', String(x), String(y));
    await sleep(150);
  }
  pointer('mouseup', '1');

  const deadline = Date.now() + 5000;
  let events = [];
  while (Date.now() < deadline) {
    events = (await inPage(driver, `return window.dropEvents;`)).value;
    if (events.some((event) => event.type === 'drop')) break;
    await sleep(100);
  }
  const types = events.map((event) => event.type);
  assert.equal(types[0], 'enter');
  assert.ok(types.includes('over'));
  assert.equal(types.at(-1), 'drop');
  assert.ok(!types.includes('leave'));
  const drop = events.at(-1);
  assert.deepEqual(drop.paths, [file]);
  assert.equal(typeof drop.position.x, 'number');
  assert.deepEqual(events[0].paths, [file]);
  await sleep(500);
  assert.equal(await driver.getCurrentUrl(), pageBefore);
});
