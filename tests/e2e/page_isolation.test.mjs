// Only the page itself reaches the host, and the page stays the one document of the view:
// frames inside it cannot call host commands, and nothing navigates the view after its first load.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { afterHostRoundTrip, inPage, startQuillmere } from './harness.mjs';

test('frames and navigations cannot take over the page', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  await driver.wait(async () => (await driver.getTitle()) !== '', 10000);

  // Once a sandboxed srcdoc frame saved a file through the bridge: the host checked the view's
  // address, not who sent the call.
  await t.test('a sandboxed frame made by page script cannot save a file', async () => {
    const target = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-frame-')), 'written.md');
    await inPage(driver, `
      const frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.srcdoc = '<p>frame</p>';
      const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
      document.body.appendChild(frame);
      await loaded;
      return true;`);
    // The driver runs script inside the frame (as the frame's own script would, past the policy).
    await driver.switchTo().frame(0);
    const call = JSON.stringify({ filePath: target, markdownContent: '# from a frame' });
    const outcomes = await inPage(driver, `
      const outcomes = [];
      const name = new TextEncoder().encode('save_markdown_file');
      const payload = new TextEncoder().encode(args[0]);
      const body = new Uint8Array(4 + name.length + payload.length);
      new DataView(body.buffer).setUint32(0, name.length, true);
      body.set(name, 4);
      body.set(payload, 4 + name.length);
      try {
        const response = await fetch('ipc://localhost/command', { method: 'POST', body });
        outcomes.push(response.status + ' ' + await response.text());
      } catch {
        outcomes.push('fetch failed');
      }
      const channel = window.webkit?.messageHandlers?.quillmereHost;
      if (channel) {
        try {
          await channel.postMessage({ kind: 'command', name: 'save_markdown_file', payload: args[0] });
          outcomes.push('posted');
        } catch {
          outcomes.push('post refused');
        }
      }
      return outcomes;`, call);
    await driver.switchTo().defaultContent();
    await inPage(driver, `document.querySelector('iframe').remove(); return true;`);
    assert.ok(Array.isArray(outcomes.value), JSON.stringify(outcomes));
    assert.ok(!outcomes.value.includes('posted'), `the frame reached the host: ${JSON.stringify(outcomes.value)}`);
    assert.equal(fs.existsSync(target), false, JSON.stringify(outcomes.value));
  });

  // Same-origin navigation restarted the page on its Welcome screen, losing unsaved edits.
  await t.test('navigating the view, by script, link or reload, leaves the page as it was', async () => {
    const attempts = [
      `location.href = 'quillmere://app/LICENSE';`,
      `const link = document.createElement('a'); link.href = '/index.html'; document.body.appendChild(link); link.click();`,
      `location.reload();`,
      `location.href = 'about:blank';`,
    ];
    for (const attempt of attempts) {
      await inPage(driver, `window.pageMarker = 'still here'; setTimeout(() => { ${attempt} }, 0); return true;`);
      await afterHostRoundTrip(driver);
      const state = await inPage(driver, `return { marker: window.pageMarker, url: location.href };`);
      assert.deepEqual(state.value, { marker: 'still here', url: 'quillmere://app/index.html' }, attempt);
    }
    const greeting = await inPage(driver, `return hostBridge.callHostCommand('greet', { name: 'Ada' });`);
    assert.match(greeting.value, /Ada/);
  });

  // The view lets its pages reach file URLs, for the workers of the page's own origin; what the
  // page may load stays what its policy allows: file images only, never a file's text.
  await t.test('the page starts its own workers but reads no local file', async () => {
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-local-')), 'secret.txt');
    fs.writeFileSync(file, 'secret');
    const outcomes = await inPage(driver, `
      const url = 'file://' + args[0];
      const settle = (start) => new Promise((resolve) => {
        try { start(resolve); } catch (error) { resolve('refused'); }
        setTimeout(() => resolve('no answer'), 3000);
      });
      return {
        fetch: await fetch(url).then((response) => response.text(), () => 'refused'),
        xhr: await settle((resolve) => {
          const request = new XMLHttpRequest();
          request.open('GET', url);
          request.onload = () => resolve(request.responseText);
          request.onerror = () => resolve('refused');
          request.send();
        }),
        fileWorker: await settle((resolve) => { new Worker(url).onerror = () => resolve('refused'); }),
        ownWorker: await settle((resolve) => {
          const worker = new Worker(URL.createObjectURL(new Blob(['postMessage("started")'])));
          worker.onmessage = ({ data }) => resolve(data);
        }),
      };`, file);
    assert.deepEqual(outcomes.value, { fetch: 'refused', xhr: 'refused', fileWorker: 'refused', ownWorker: 'started' });
  });
});
