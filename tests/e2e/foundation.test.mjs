// The program starts hidden, its page shows it, and the page reaches the host only through the bridge.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';

import { inPage, startQuillmere } from './harness.mjs';

test('the page shows the window and talks to the host', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;

  await t.test('window is titled and sized as configured', async () => {
    await driver.wait(async () => (await driver.getTitle()) !== '', 10000);
    const rect = await driver.manage().window().getRect();
    assert.equal(rect.width, 1200);
    assert.equal(rect.height, 800);
    assert.equal(await driver.getTitle(), 'Quillmere');
  });

  await t.test('commands resolve with JSON values and reject with plain text', async () => {
    const launch = await inPage(driver, `return hostBridge.callHostCommand('get_launch_args');`);
    assert.ok(Array.isArray(launch.value));
    const greeting = await inPage(driver, `return hostBridge.callHostCommand('greet', { name: 'Ada' });`);
    assert.match(greeting.value, /Ada/);
    const cases = [
      ['Parse_markdown', {}, 'Command Parse_markdown not found'],
      ['read_file_content', {}, 'invalid args `filePath` for command `read_file_content`: command read_file_content missing required key filePath'],
      ['read_file_content', { filePath: 5 }, 'invalid args `filePath` for command `read_file_content`: invalid type: integer `5`, expected a string'],
    ];
    for (const [name, args, message] of cases) {
      const result = await inPage(driver, `return hostBridge.callHostCommand(args[0], args[1]);`, name, args);
      assert.equal(result.rejected, message);
      assert.equal(typeof result.rejected, 'string');
    }
  });

  // "parse_markdown\0junk" was once served as parse_markdown. The refusal text travels as a C
  // string, so the page sees it up to the NUL.
  await t.test('a command name is matched whole, past a NUL', async () => {
    const result = await inPage(driver, `return hostBridge.callHostCommand('parse_markdown\\u0000junk', { markdownContent: '# x' });`);
    assert.equal(result.value, undefined);
    assert.equal(typeof result.rejected, 'string');
    assert.match(result.rejected, /^Command parse_markdown/);
  });

  await t.test('a byte body fails key-read arguments', async () => {
    const result = await inPage(driver, `return hostBridge.callHostCommand('read_file_content', new Uint8Array([1, 2]));`);
    assert.match(result.rejected, /used a bytes payload/);
  });

  await t.test('huge or malformed arguments are refused with the argument message', async () => {
    const result = await inPage(driver, `
      const docxBytes = new Array(10000000).fill(7);
      docxBytes.push(256);
      return hostBridge.callHostCommand('export_docx_file', { filePath: '/tmp/never.docx', docxBytes });`);
    assert.equal(result.rejected, 'invalid args `docxBytes` for command `export_docx_file`: invalid value: integer `256`, expected u8');
    const nested = await inPage(driver, `
      let deep = 'x';
      for (let i = 0; i < 5000; i++) deep = [deep];
      return hostBridge.callHostCommand('read_file_content', { filePath: deep });`);
    assert.match(nested.rejected, /^invalid args `filePath` for command `read_file_content`: /);
  });

  // Long strings travel beside the argument object's JSON text, as their own UTF-8.
  await t.test('long strings arrive whole, and a refused one reads as it would inside JSON', async () => {
    const result = await inPage(driver, `
      const long = 'a "quoted" \\\\ line\\n\\u0001 café 漢字 😀 '.repeat(200);
      const greeting = await hostBridge.callHostCommand('greet', { name: long, extra: [1] });
      const html = await hostBridge.callHostCommand('parse_markdown', { markdownContent: '# ' + 'x'.repeat(2000) });
      const refusal = async (args) => hostBridge.callHostCommand('export_docx_file', args).then(() => 'resolved', (text) => text);
      const loneSurrogate = await hostBridge.callHostCommand('greet', { name: 'x'.repeat(2000) + '\\ud800' }).then(() => 'resolved', (text) => text);
      return {
        whole: greeting === 'Hello, ' + long + '! Quillmere is ready.',
        heading: html === '<h1>' + 'x'.repeat(2000) + '</h1>\\n',
        asText: await refusal({ filePath: '/tmp/never.docx', docxBytes: long }),
        asJson: await refusal({ filePath: '/tmp/never.docx', docxBytes: long.slice(0, 1023) }),
        loneSurrogate,
      };`);
    assert.equal(result.value.whole, true);
    assert.equal(result.value.heading, true);
    assert.match(result.value.asText, /^invalid args `docxBytes` for command `export_docx_file`: invalid type: string "a \\"quoted\\" \\\\ line\\n\\u0001 café/);
    assert.equal(result.value.asText, result.value.asJson);
    // JSON text keeps a lone surrogate as an escape, which the host refuses as no Unicode text.
    assert.match(result.value.loneSurrogate, /^invalid args `name` for command `greet`: invalid value: string "x+…", expected a string of Unicode text$/);
  });

  // Bodies over a few megabytes go in several requests and are put together by the host.
  await t.test('a body sent in pieces arrives whole, and a refusal still reaches the page', async () => {
    const result = await inPage(driver, `
      const name = ('é漢' + 'x'.repeat(997)).repeat(9000);
      const greeting = await hostBridge.callHostCommand('greet', { name });
      const bytes = await hostBridge.callHostCommand('read_file_content', new Uint8Array(9 << 20)).then(() => 'resolved', (text) => text);
      return { whole: greeting === 'Hello, ' + name + '! Quillmere is ready.', bytes };`);
    assert.equal(result.value.whole, true);
    assert.match(result.value.bytes, /used a bytes payload/);
  });

  await t.test('an inline script added to the page does not run, a data: image loads', async () => {
    const result = await inPage(driver, `
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.appendChild(script);
      const image = new Image();
      const loaded = new Promise((resolve) => { image.onload = () => resolve(true); image.onerror = () => resolve(false); });
      image.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
      document.body.appendChild(image);
      return { inline: window.inlineRan === true, image: await loaded };`);
    assert.deepEqual(result.value, { inline: false, image: true });
  });

  await t.test('the page cannot reach the network', async () => {
    // A server on this machine that would answer any origin: only the page's policy keeps it out.
    const requests = [];
    const server = http.createServer((request, response) => {
      requests.push(request.url);
      response.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' });
      response.end('reached');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    t.after(() => server.close());
    const result = await inPage(driver, `
      try { return await (await fetch(args[0])).text(); } catch (error) { return 'refused'; }`,
    `http://127.0.0.1:${server.address().port}/fetched`);
    assert.equal(result.value, 'refused');
    assert.deepEqual(requests, []);
  });

  await t.test('closing the window ends the process with exit code 0', async () => {
    await driver.close();
    assert.equal(await app.exited(10000), 0);
  });
});
