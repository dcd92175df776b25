// Links and temporary pages reach the desktop's default handler, here a recording one.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { inPage, readRecordedUrls, startQuillmere, withRecordingBrowser } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitUntil(condition, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

test('links and temporary pages are handed to the default handler', async (t) => {
  const browser = withRecordingBrowser();
  // The program's own temporary folder, so that its pages can be watched coming and going.
  const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-temp-pages-'));
  const app = await startQuillmere({ env: { ...browser.env, TMPDIR: temporary } });
  t.after(async () => {
    await app.stop();
    browser.remove();
    fs.rmSync(temporary, { recursive: true, force: true });
  });
  const { driver } = app;
  const call = (name, args) => inPage(driver, `return hostBridge.callHostCommand(args[0], args[1]);`, name, args);

  await t.test('a link is handed over in its serialised form', async () => {
    const opened = await call('open_external_url', { url: 'HTTP://EXAMPLE.com:80/a/../b' });
    assert.deepEqual(opened, { value: null });
    await waitUntil(() => readRecordedUrls(browser).length > 0, 10000, 'the link');
    assert.deepEqual(readRecordedUrls(browser), ['http://example.com/b']);
  });

  await t.test('other schemes and texts that are no URL are refused', async () => {
    const cases = [
      ['javascript:alert(1)', '仅支持在浏览器中打开 HTTP 或 HTTPS 链接。'],
      ['file:///etc/passwd', '仅支持在浏览器中打开 HTTP 或 HTTPS 链接。'],
      ['example.com', '链接地址无效。'],
    ];
    for (const [url, message] of cases) {
      assert.deepEqual(await call('open_external_url', { url }), { rejected: message });
    }
    // A link handed over after them is the sentinel: none of them came before it.
    assert.deepEqual(await call('open_external_url', { url: 'https://example.com/after-refusals' }), { value: null });
    await waitUntil(() => readRecordedUrls(browser).length > 1, 10000, 'the link after the refusals');
    assert.deepEqual(readRecordedUrls(browser), ['http://example.com/b', 'https://example.com/after-refusals']);
  });

  await t.test('two pages at once get their own files, which exist for the handler and go away', async () => {
    const pages = ['<h1>first</h1>', '<h1>second 页</h1>'];
    const replies = await inPage(driver, `
      return Promise.all(args[0].map((htmlContent) =>
        hostBridge.callHostCommand('save_temp_html_and_open', { htmlContent })));`, pages);
    assert.deepEqual(replies, { value: [null, null] });

    // GIO hands a local file to the handler as its path.
    const handedFiles = () => readRecordedUrls(browser).filter((entry) => !entry.startsWith('http'));
    await waitUntil(() => handedFiles().length === 2, 10000, 'two pages');
    const files = handedFiles().map((entry) => (entry.startsWith('file://') ? fileURLToPath(entry) : entry));
    assert.notEqual(files[0], files[1]);
    for (const file of files) {
      assert.equal(path.dirname(file), temporary);
      assert.match(path.basename(file), /^md_\d+_ThreadId\(\d+\)_\d+\.html$/);
    }
    // What the handler found when it ran, one copy per page.
    const seen = files.map((file) => fs.readFileSync(path.join(browser.seen, path.basename(file)), 'utf8'));
    assert.deepEqual(seen.sort(), [...pages].sort());

    await waitUntil(() => files.every((file) => !fs.existsSync(file)), 10000, 'the pages to be deleted');
  });

  await t.test('an empty page goes to the HTML handler too, and is deleted like any other', async () => {
    const before = readRecordedUrls(browser).length;
    assert.deepEqual(await call('save_temp_html_and_open', { htmlContent: '' }), { value: null });
    await waitUntil(() => readRecordedUrls(browser).length > before, 10000, 'the empty page');
    const entry = readRecordedUrls(browser)[before];
    const file = entry.startsWith('file://') ? fileURLToPath(entry) : entry;
    assert.equal(path.dirname(file), temporary);
    assert.equal(fs.readFileSync(path.join(browser.seen, path.basename(file)), 'utf8'), '');
    await waitUntil(() => !fs.existsSync(file), 10000, 'the empty page to be deleted');
  });

  await t.test('a page without htmlContent is refused by the task', async () => {
    assert.deepEqual(await call('save_temp_html_and_open', {}), {
      rejected: 'invalid args `htmlContent` for command `save_temp_html_and_open`: '
        + 'command save_temp_html_and_open missing required key htmlContent',
    });
  });
});
