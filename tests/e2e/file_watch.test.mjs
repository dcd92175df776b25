// Outside changes of the watched file reach the page as "file-changed"; the page's own saves do not.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { eventually, inPage, startQuillmere } from './harness.mjs';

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
    window.fileChangedTimes = [];
    await hostBridge.subscribeHostEvent('file-changed', (event) => {
      window.fileChangedPayloads.push(event.payload);
      window.fileChangedTimes.push(performance.now());
    });
    return hostBridge.callHostCommand('start_watching_file', { filePath: args[0] });`, file);
  assert.deepEqual(started, { value: null });

  await t.test('an outside write reaches the page with the path as the page gave it', async () => {
    fs.writeFileSync(file, '# Changed outside\n');
    const payloads = await eventually(() => events(driver), (seen) => seen.length > 0, 5000);
    assert.ok(payloads.length >= 1);
    assert.ok(payloads.every((payload) => payload === file));
  });

  await t.test("the page's own save gives no event", async () => {
    // A new watch, so that no report of the last case's write is still on its way.
    const saved = await inPage(driver, `
      await hostBridge.callHostCommand('start_watching_file', { filePath: args[0] });
      const savedFrom = performance.now();
      await hostBridge.callHostCommand('save_markdown_file', { filePath: args[0], markdownContent: '# Saved by the page\\n' });
      return savedFrom;`, file);
    assert.equal(fs.readFileSync(file, 'utf8'), '# Saved by the page\n');
    // An outside write after the save is the sentinel: its reports come after any the save caused.
    const sentinelFrom = (await inPage(driver, `return performance.now();`)).value;
    fs.writeFileSync(file, '# Written after the save\n');
    const times = await eventually(
      async () => (await inPage(driver, `return window.fileChangedTimes;`)).value,
      (all) => all.some((time) => time > sentinelFrom));
    assert.ok(times.some((time) => time > sentinelFrom), 'the sentinel write was not reported');
    assert.deepEqual(times.filter((time) => time > saved.value && time <= sentinelFrom), []);
  });

  // A pipe moved over the watched file right after a save once froze the whole window for good.
  await t.test('a pipe or a device moved over the file right after a save leaves the window answering', async () => {
    const cases = [['a pipe', ['mkfifo', 'odd']], ['a character device', ['mknod', 'odd', 'c', '1', '3']]];
    for (const [name, [tool, ...toolArgs]] of cases) {
      const watched = path.join(folder, `${tool}.md`);
      fs.writeFileSync(watched, '# Before\n');
      const saved = await inPage(driver, `
        await hostBridge.callHostCommand('start_watching_file', { filePath: args[0] });
        return hostBridge.callHostCommand('save_markdown_file', { filePath: args[0], markdownContent: '# Saved\\n' });`, watched);
      assert.deepEqual(saved, { value: null }, name);
      try {
        execFileSync(tool, toolArgs.map((arg) => (arg === 'odd' ? path.join(folder, 'odd') : arg)));
      } catch {
        t.diagnostic(`skipped ${name}: ${tool} failed`);
        continue;
      }
      await inPage(driver, `window.fileChangedPayloads = [];`);
      fs.renameSync(path.join(folder, 'odd'), watched);
      // A file with other text moved over it is the sentinel: its event comes once the handler is
      // through the odd file's report without stalling on it. Whether that report was held back
      // depends on which file it found, so the host's watch tests check that, not this one.
      const sentinel = path.join(folder, 'sentinel.md');
      fs.writeFileSync(sentinel, '# Moved over the odd file\n');
      fs.renameSync(sentinel, watched);
      const payloads = await eventually(() => events(driver), (seen) => seen.length > 0, 10000);
      assert.ok(payloads.length > 0 && payloads.every((payload) => payload === watched), name);
      const answer = await Promise.race([
        inPage(driver, `
          await hostBridge.callHostCommand('stop_watching_file');
          await hostBridge.callHostCommand('start_watching_file', { filePath: args[0] });
          return hostBridge.callHostCommand('save_markdown_file', { filePath: args[0], markdownContent: '# Later\\n' });`, file),
        sleep(5000).then(() => 'no answer'),
      ]);
      assert.deepEqual(answer, { value: null }, name);
      assert.equal(fs.readFileSync(file, 'utf8'), '# Later\n');
      fs.rmSync(watched);
    }
  });
});
