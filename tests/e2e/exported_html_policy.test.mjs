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

import { By, Key } from 'selenium-webdriver';

import { eventually, inPage, pipeIsBeingRead, saveThroughDialog, startQuillmere } from './harness.mjs';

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

// -- In the page: a hostile document acts on nothing but its own box ---------------------------

// A named pipe stands for a local file: a reader's open waits for a writer, so a writer that
// may open it without waiting shows that something began to load it. The web view refuses every
// request for a pipe and says so on standard error, which shows that it was asked for.
function makePipe(folder, name) {
  const pipe = path.join(folder, name);
  execFileSync('mkfifo', [pipe]);
  return pipe;
}

// Each names a file only where the sanitiser removes it: in the page no load may start.
const REMOVED_LOADS = [
  ['srcset', (url) => `<img alt="srcset" src="data:," srcset="${url} 1x">`],
  ['picture', (url) => `<picture><source srcset="${url}"><img alt="picture" src="data:,"></picture>`],
  // mermaid's own output, cleaned by the diagram sanitiser, which drops its style element.
  ['diagram-theme', (url) => `\`\`\`mermaid\n%%{init: {"themeCSS": ".node rect { mask: url(${url}#m); }"}}%%\ngraph TD\n  A --> B\n\`\`\``],
  ['diagram-font', (url) => `\`\`\`mermaid\n%%{init: {"fontFamily": "x;background-image:url(${url})"}}%%\ngraph TD\n  C --> D\n\`\`\``],
];

// Editor elements, after the reading view in the page, whose ids a document's footnote labels take.
const PAGE_IDS = [
  'save-status', 'save-markdown-btn', 'editor-character-count', 'editor-file-name', 'editor-textarea',
  'format-heading-menu', 'format-more-menu',
];

test('a hostile document in the page reaches none of its controls and loads nothing it loses', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-hostile-page-'));
  const pipes = Object.fromEntries(REMOVED_LOADS.map(([name]) => [name, makePipe(folder, name)]));
  // Drawn after every removed form, by an image the sanitiser keeps: once it has been asked for,
  // the forms before it would have asked for theirs.
  const sentinel = makePipe(folder, 'sentinel');
  const overlay = '<a href="https://example.com/overlay" style="position:fixed;left:0;top:0;width:100vw;height:100vh;'
    + 'z-index:2147483647;opacity:0;display:block">&nbsp;</a>';
  const documentPath = path.join(folder, 'hostile.md');
  fs.writeFileSync(documentPath, [
    '# Hostile',
    '',
    overlay,
    '',
    ...REMOVED_LOADS.flatMap(([name, form]) => [form(`file://${pipes[name]}`), '']),
    `<img alt="sentinel" src="file://${sentinel}">`,
    '',
    PAGE_IDS.map((id) => `text[^${id}]`).join(' '),
    '',
    ...PAGE_IDS.flatMap((id) => [`[^${id}]: FAKE ${id}`, '']),
  ].join('\n'));
  // Opened at launch, the document is in the page before the editor's modules have loaded.
  const app = await startQuillmere({ args: [documentPath], keepStderr: true });
  t.after(async () => {
    await app.driver.executeScript(() => { hostBridge.destroyMainWindow(); }).catch(() => {});
    await app.stop();
  });
  const { driver } = app;
  await driver.wait(() => driver.executeScript(() => document.querySelector('#markdown-content h1')?.textContent === 'Hostile'), 15000);

  await t.test('a file named only in a removed attribute or a diagram\'s theme is never opened', async () => {
    const asked = (pipe) => app.stderr().includes(`names no regular file: file://${pipe}\n`);
    assert.equal(await eventually(() => asked(sentinel), (seen) => seen, 15000), true, 'the kept image is asked for');
    await driver.wait(() => driver.executeScript(() => document.querySelectorAll('.mermaid-diagram-container svg').length === 2), 10000);
    const names = REMOVED_LOADS.map(([name]) => name);
    assert.deepEqual(names.filter((name) => asked(pipes[name])), [], 'asked for');
    assert.deepEqual([...Object.values(pipes), sentinel].filter(pipeIsBeingRead), [], 'opened');
  });

  // Where a click lands in the view's free margin right of the document's box.
  const marginHit = (viewSelector) => driver.executeScript((viewSelector) => {
    const view = document.querySelector(viewSelector);
    const box = view.querySelector('.content').getBoundingClientRect();
    const bounds = view.getBoundingClientRect();
    const hit = document.elementFromPoint(box.right + 4, (bounds.top + bounds.bottom) / 2);
    return { margin: Math.round(view.clientWidth + bounds.left - box.right), hit: hit?.closest('a') ? 'the document\'s link' : hit?.className ?? null };
  }, viewSelector);

  await t.test('the document\'s full-window link stays inside its box in the reading view', async () => {
    const { margin, hit } = await marginHit('#velloquin');
    assert.ok(margin > 8, `margin ${margin}`);
    assert.equal(hit, 'viewer');
  });

  await t.test('the link stays inside its box in the live preview', async () => {
    await driver.findElement(By.id('edit-btn')).click();
    await driver.wait(() => driver.executeScript(() => document.querySelector('#editor-preview h1') !== null), 10000);
    // The narrowest editor in a wide window leaves the preview wider than its box, scroll bar and all.
    await driver.manage().window().setRect({ width: 1500, height: 800 });
    await driver.executeScript(() => document.getElementById('editor-resizer').focus());
    await driver.actions().sendKeys(Key.HOME).perform();
    const { margin, hit } = await eventually(() => marginHit('.editor-preview-scroll'), (found) => found.margin > 100);
    assert.ok(margin > 100, `margin ${margin}`);
    assert.equal(hit, 'editor-preview-scroll');
  });
  await t.test('in the editor the page\'s own status, count, name, button and menus answer', async () => {
    await driver.findElement(By.css('.editor-pane #editor-textarea')).sendKeys(' typed');
    await driver.findElement(By.id('format-heading-btn')).click();
    const state = await driver.executeScript((ids) => {
      const own = (id) => [...document.querySelectorAll(`[id="${id}"]`)].find((element) => !element.closest('.content'));
      const documentText = (id) => document.querySelector(`#markdown-content [id="${id}"]`)?.textContent ?? null;
      return {
        status: own('save-status').textContent,
        title: document.title,
        name: own('editor-file-name').textContent,
        saveEnabled: !own('save-markdown-btn').disabled,
        headingMenuOpen: !own('format-heading-menu').hidden,
        editorInPane: own('editor-textarea').closest('.editor-pane') !== null,
        count: /^[\d,]+ 个字符$/.test(own('editor-character-count').textContent),
        changedNotes: ids.filter((id) => !documentText(id)?.includes(`FAKE ${id}`)),
      };
    }, PAGE_IDS);
    assert.deepEqual(state, {
      status: '有未保存的修改',
      title: '* Quillmere - hostile.md',
      name: 'hostile.md',
      saveEnabled: true,
      headingMenuOpen: true,
      editorInPane: true,
      count: true,
      changedNotes: [],
    });
  });

});
