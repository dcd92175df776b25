// Rendering commands in the real program: Markdown to HTML, and opening a document whose images
// are vetted against its folder.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, startQuillmere } from './harness.mjs';

const call = (driver, name, args) =>
  inPage(driver, 'return hostBridge.callHostCommand(args[0], args[1]);', name, args);

test('the host renders Markdown and vets the images of opened documents', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  await driver.wait(async () => (await driver.getTitle()) !== '', 10000);

  await t.test('parse_markdown writes a table with its column alignments', async () => {
    const markdown = '| L | C | R |\n|:--|:-:|--:|\n| a | b | c |\n';
    const result = await call(driver, 'parse_markdown', { markdownContent: markdown });
    assert.equal(
      result.value,
      '<table><thead><tr><th style="text-align: left">L</th><th style="text-align: center">C</th>' +
        '<th style="text-align: right">R</th></tr></thead><tbody>\n' +
        '<tr><td style="text-align: left">a</td><td style="text-align: center">b</td>' +
        '<td style="text-align: right">c</td></tr>\n</tbody></table>\n',
    );
  });

  await t.test('read_markdown_document: a local image becomes a file URL, an untrusted one the placeholder', async () => {
    const folder = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-render-')));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    fs.mkdirSync(path.join(folder, 'img'));
    fs.writeFileSync(path.join(folder, 'img', 'pic.png'), 'png');
    const raw = '# Pictures\r\n\r\n![local](img/pic.png) ![remote](https://evil.example/x.png) ![kept](https://i.imgur.com/y.png)\r\n';
    fs.writeFileSync(path.join(folder, 'pics.md'), raw);

    // The driver does not keep member order, so the page reads the keys itself.
    const result = await inPage(driver, `
      const document = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
      return { keys: Object.keys(document), raw: document.raw, html: document.html };`, path.join(folder, 'pics.md'));
    assert.deepEqual(result.value.keys, ['raw', 'html']);
    assert.equal(result.value.raw, raw);
    const { html } = result.value;
    assert.ok(html.includes(`<img src="file://${folder}/img/pic.png" alt="local" />`), html);
    assert.match(html, /<img src="data:image\/svg\+xml;base64,[A-Za-z0-9+/=]{332}" alt="Blocked unsafe image" alt="remote" \/>/);
    assert.ok(html.includes('<img src="https://i.imgur.com/y.png" alt="kept" />'), html);

    const htmlOnly = await call(driver, 'read_markdown_file', { filePath: path.join(folder, 'pics.md') });
    assert.equal(htmlOnly.value, html);
  });

  await t.test('read_markdown_document gives long and empty texts exactly, characters cut between pieces included', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-render-'));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    // Characters of one to four bytes at every offset, over many of the pieces a reply arrives in.
    const long = Array.from({ length: 60000 }, (_, i) => `${'x'.repeat(i % 7)}é漢😀 ${i}\n`).join('');
    for (const [name, raw] of [['long.md', long], ['empty.md', '']]) {
      const file = path.join(folder, name);
      fs.writeFileSync(file, raw);
      const result = await inPage(driver, `
        const document = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
        const html = await hostBridge.callHostCommand('read_markdown_file', { filePath: args[0] });
        return { keys: Object.keys(document), rawIsSame: document.raw === args[1], htmlIsSame: document.html === html, length: document.raw.length };`,
      file, raw);
      assert.deepEqual(result.value, { keys: ['raw', 'html'], rawIsSame: true, htmlIsSame: true, length: raw.length }, name);
    }
  });

  await t.test('a path the policy refuses rejects with its plain message', async () => {
    const result = await call(driver, 'read_markdown_document', { filePath: '/nowhere/missing.md' });
    assert.equal(typeof result.rejected, 'string');
    assert.notEqual(result.rejected, '');
  });
});
