// An exported HTML file opened in another browser reaches no host that the program would not:
// Debian's headless chromium opens the file the real program wrote, while a local listening
// server stands for the host that a hostile document names.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { By } from 'selenium-webdriver';

import { inPage, saveThroughDialog, startQuillmere } from './harness.mjs';

// A 1 x 1 PNG, the answer to every request the foreign host gets.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');

function startForeignHost() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'Content-Type': 'image/png' });
    response.end(PIXEL);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, requests, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

// Each form fetches a path of its own name, so a request says which form got through.
const HOSTILE_FORMS = [
  ['background', (url) => `<div style="background:url(${url})">background</div>`],
  ['quoted', (url) => `<div style="background-image:url('${url}')">quoted</div>`],
  ['escaped', (url) => `<div style="background-image:u\\72l(${url})">escaped</div>`],
  ['image-set', (url) => `<div style="background-image:image-set('${url}' 1x)">image-set</div>`],
  ['cursor', (url) => `<div style="cursor:url(${url}), auto">cursor</div>`],
  ['list-style', (url) => `<ul style="list-style-image:url(${url})"><li>list-style</li></ul>`],
  ['border-image', (url) => `<div style="border:10px solid;border-image:url(${url}) 30 round">border-image</div>`],
  ['mask', (url) => `<div style="-webkit-mask-image:url(${url});mask-image:url(${url})">mask</div>`],
  ['content', (url) => `<div style="content:url(${url})">content</div>`],
  ['custom-property', (url) => `<div style="--picture:url(${url});background:var(--picture)">custom property</div>`],
  ['svg-paint', (url) => `<svg width="20" height="20"><rect width="20" height="20" fill="url(${url}#g)"/></svg>`],
  ['overlay', (url) => `<a href="${url}" style="position:fixed;top:0;left:0;width:100vw;height:100vh;background:url(${url})">.</a>`],
];

const TRUSTED_IMAGE = 'https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg';

function hostileDocument(origin) {
  return [
    '# Hostile',
    '',
    ...HOSTILE_FORMS.flatMap(([name, form]) => [form(`${origin}/${name}`), '']),
    // The machine has no network, so an image tag on the trusted host would fail and be
    // exported as the view's notice; a style reference stays as written.
    `<div style="background-image:url(${TRUSTED_IMAGE})">trusted</div>`,
    '',
    '![local](red.png)',
    '',
    '```js',
    'const kept = 1;',
    '```',
    '',
    '```mermaid',
    'graph TD',
    '  Start --> Done',
    '```',
    '',
  ].join('\n');
}

// Opens the file in a fresh chromium profile until it has loaded, and gives its screenshot.
function openInChromium(file, scratch) {
  const profile = fs.mkdtempSync(path.join(scratch, 'chromium-'));
  const screenshot = path.join(profile, 'shot.png');
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--window-size=1000,3000', `--screenshot=${screenshot}`, '--virtual-time-budget=3000',
    `file://${file}`,
  ];
  return new Promise((resolve, reject) => {
    const browser = spawn('chromium', args, { stdio: 'ignore' });
    const timer = setTimeout(() => browser.kill('SIGKILL'), 60000);
    browser.on('error', reject);
    browser.on('exit', () => {
      clearTimeout(timer);
      resolve(screenshot);
    });
  });
}

function hasRedPixels(png) {
  const histogram = execFileSync('convert', [png, '-format', '%c', 'histogram:info:-'], { encoding: 'utf8' });
  return /#FF0000/i.test(histogram);
}

test('an exported hostile document fetches nothing from a foreign host and keeps its pictures', async (t) => {
  const foreign = await startForeignHost();
  t.after(() => foreign.server.close());
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;

  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-hostile-'));
  const documentPath = path.join(folder, 'hostile.md');
  fs.writeFileSync(documentPath, hostileDocument(foreign.origin));
  execFileSync('convert', ['-size', '60x60', 'xc:#ff0000', path.join(folder, 'red.png')]);
  const loaded = await inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0]);`, documentPath);
  assert.deepEqual(loaded, { value: true });
  assert.equal(await driver.executeScript(() => document.querySelectorAll('.mermaid-diagram-container svg').length), 1);
  assert.deepEqual(foreign.requests, [], 'the program itself reaches no foreign host');

  const exported = path.join(app.scratch, 'hostile.html');
  await saveThroughDialog(() => driver.findElement(By.id('export-main-btn')).click(), exported);
  const html = fs.readFileSync(exported, 'utf8');
  assert.ok(html.includes(`url(${TRUSTED_IMAGE})`), 'the trusted-host image stays');
  assert.ok(html.includes(`<img src="file://${path.join(folder, 'red.png')}"`), 'the local image stays a file URL');
  assert.match(html, /<span class="hljs-keyword">const<\/span>/, 'code colours stay');
  assert.match(html, /class="mermaid-diagram-container"><svg/, 'the diagram stays');
  for (const [name] of HOSTILE_FORMS) assert.ok(html.includes(`${foreign.origin}/${name}`), `the ${name} form reached the file`);

  await t.test('opened in chromium, the file makes no request and shows the local image', async () => {
    const shot = await openInChromium(exported, app.scratch);
    assert.deepEqual(foreign.requests, []);
    assert.ok(hasRedPixels(shot), 'the local image is drawn');
  });

  // Without its policy the same file fetches every form: the check above can see requests.
  await t.test('the same file without its policy line fetches from the foreign host', async () => {
    const unguarded = path.join(app.scratch, 'unguarded.html');
    fs.writeFileSync(unguarded, html.replace(/^ {4}<meta http-equiv="Content-Security-Policy"[^\n]*\n/m, ''));
    await openInChromium(unguarded, app.scratch);
    for (const [name] of HOSTILE_FORMS) assert.ok(foreign.requests.includes(`/${name}`), `${name} is fetched`);
  });
});
