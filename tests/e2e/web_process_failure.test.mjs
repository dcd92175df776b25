// A web process that cannot start ends the program like any panic at start-up: one entry in the
// start-up log, nothing on screen, exit code 101. The helper is replaced by /bin/false in a mount
// namespace of the program's own, so the machine's WebKit stays as it is.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { PROGRAM, eventually, privateHomeFolders } from './harness.mjs';

const HELPER = path.join(execFileSync('pkg-config', ['--variable=libdir', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim(),
  'webkit2gtk-4.1', 'WebKitWebProcess');

function canReplaceHelper() {
  try {
    execFileSync('unshare', ['-m', 'sh', '-c', `mount --bind /bin/false '${HELPER}'`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

test('a web process that cannot start leaves a log entry and exit code 101', async (t) => {
  if (!canReplaceHelper()) {
    t.skip('needs a mount namespace (root) to put /bin/false in place of the web process');
    return;
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-webprocess-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const document = path.join(scratch, 'doc.md');
  fs.writeFileSync(document, '# Doc\n');
  const appData = path.join(scratch, 'appdata');
  const program = spawn('unshare', ['-m', 'sh', '-c', `mount --bind /bin/false '${HELPER}' && exec "$0" "$1"`, PROGRAM, document], {
    env: { ...process.env, ...privateHomeFolders(scratch), LOCALAPPDATA: appData },
    stdio: 'ignore',
  });
  let ended = null;
  program.on('exit', (code, signal) => { ended = { code, signal }; });
  const outcome = await eventually(() => ended, (value) => value !== null, 20000);
  if (outcome === null) program.kill('SIGKILL');
  assert.deepEqual(outcome, { code: 101, signal: null });
  const log = fs.readFileSync(path.join(appData, 'Quillmere/logs/startup.log'), 'utf8');
  assert.match(log, /^\[\d+\] 未处理的启动错误：.+\n.+\n$/);
});
