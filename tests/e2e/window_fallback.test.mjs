// A page that never shows the window: the host shows it 10 seconds after start-up and logs why.
// Runs the program built with such a page (build/quillmere_hidden_page); the product has no option for it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { privateHomeFolders, startQuillmere } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const PROGRAM = path.resolve(here, '../../build/quillmere_hidden_page');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function visibleWindows(pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^Quillmere$'], {
      encoding: 'utf8',
    }).trim();
  } catch {
    return '';
  }
}

test('a window the page never shows is shown after 10 seconds, with a log entry', async (t) => {
  const appData = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-fallback-'));
  const log = path.join(appData, 'Quillmere/logs/startup.log');
  const started = Date.now();
  const program = spawn(PROGRAM, [], { env: { ...process.env, ...privateHomeFolders(appData), LOCALAPPDATA: appData }, stdio: 'ignore' });
  t.after(() => program.kill());

  // The window appearing is the event that ends the wait; until then no moment may hold the
  // fallback's log entry. Both come at least 10 s after the program started, so after `started`.
  let loggedEarly = false;
  while (Date.now() - started < 20000 && visibleWindows(program.pid) === '') {
    const sinceStart = Date.now() - started;
    if (fs.existsSync(log) && sinceStart < 10000) loggedEarly = true;
    await sleep(200);
  }
  const elapsed = Date.now() - started;
  assert.notEqual(visibleWindows(program.pid), '', 'shown by the fallback');
  assert.ok(elapsed >= 10000, `shown after ${elapsed} ms`);
  assert.equal(loggedEarly, false, 'logged before 10 seconds');
  assert.match(fs.readFileSync(log, 'utf8'), /^\[\d+\] 首屏未在 10 秒内就绪，使用窗口显示兜底。\n$/);
});

// Laid out at 0 x 0 until shown, the page would take any start for its first screen and lay
// everything out again once the window appears.
test('while the window is hidden, the page is laid out at the window\'s size', async (t) => {
  const app = await startQuillmere({ env: { QUILLMERE_E2E_PROGRAM: PROGRAM } });
  t.after(() => app.stop());
  const [width, height, visibility] = await app.driver.executeScript(
    'return [window.innerWidth, window.innerHeight, document.visibilityState];',
  );
  assert.equal(visibility, 'hidden');
  assert.deepEqual([width, height], [1200, 800]);
});
