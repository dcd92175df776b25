// The document named on the command line reaches the page once through get_opened_file.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, startQuillmere } from './harness.mjs';

test('the launch file is handed to the page once', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-launch-'));
  const file = path.join(folder, 'launch.md');
  fs.writeFileSync(file, '# Launched\n');
  const app = await startQuillmere({ args: [file] });
  t.after(() => app.stop());

  const launch = await inPage(app.driver, `return hostBridge.callHostCommand('get_launch_args');`);
  assert.ok(launch.value.includes(file));
  // The page asks for it at start-up and shows it; after that the host has nothing left to give.
  await app.driver.wait(async () => (await app.driver.executeScript('return document.visibilityState;')) === 'visible', 15000);
  assert.equal(await app.driver.executeScript('return document.title;'), 'Quillmere - launch.md');
  const later = await inPage(app.driver, `return hostBridge.callHostCommand('get_opened_file');`);
  assert.equal(later.value, null);
});
