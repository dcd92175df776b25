// The web view loads a file URL only when it names a regular file: in the editor's live preview,
// which keeps image sources as written, a device or a pipe fails as a missing file does, whatever
// element or style rule names it, and a real picture still shows.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import {
  PROGRAM, eventually, openInEditor, pipeIsBeingRead, privateHomeFolders, startQuillmere, stopUnguarded,
} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const PICTURE = pathToFileURL(path.resolve(here, '../../src/assets/markdownlogo.png')).href;

// How each image of the preview ended: loaded with its width, failed, or still loading.
const previewImages = (driver) => driver.executeScript(() => Object.fromEntries(
  [...document.querySelectorAll('#editor-preview img')].map((image) => [
    image.alt,
    !image.complete ? 'loading' : image.naturalWidth > 0 ? `width ${image.naturalWidth}` : 'failed',
  ])));

test('a file URL loads only when it names a regular file, in the live preview as in the reading view', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-file-requests-'));
  const stylePipe = path.join(folder, 'style-pipe');
  const imagePipe = path.join(folder, 'image-pipe');
  execFileSync('mkfifo', [stylePipe, imagePipe]);
  fs.symlinkSync('/dev/zero', path.join(folder, 'zero-link.png'));
  const documentPath = path.join(folder, 'requests.md');
  fs.writeFileSync(documentPath, [
    '# File requests',
    '',
    '![zero](file:///dev/zero)',
    '',
    '<img alt="raw zero" src="file:///dev/zero">',
    '',
    `![link to zero](${pathToFileURL(path.join(folder, 'zero-link.png')).href})`,
    '',
    `![pipe](${pathToFileURL(imagePipe).href})`,
    '',
    `![folder](${pathToFileURL(folder).href}/)`,
    '',
    `<div style="background-image:url(${pathToFileURL(stylePipe).href})">styled</div>`,
    '',
    `![picture](${PICTURE})`,
    '',
  ].join('\n'));
  const app = await startQuillmere({ keepStderr: true });
  t.after(() => stopUnguarded(app));
  const { driver } = app;
  await openInEditor(driver, documentPath);

  const expected = {
    zero: 'failed',
    'raw zero': 'failed',
    'link to zero': 'failed',
    pipe: 'failed',
    folder: 'failed',
    picture: 'width 64',
  };
  const settled = (images) => Object.keys(expected).every((alt) => images[alt] && images[alt] !== 'loading');
  assert.deepEqual(await eventually(() => previewImages(driver), settled, 15000), expected);

  // The style's request is refused before anything opens the pipe; the line is written once it
  // has been, so the pipe is looked at after the request.
  // The reading view shows the host's placeholder for Markdown images of devices, and raw
  // markup that the host leaves as written fails as in the preview.
  const readingNotices = () => driver.executeScript(() => [...document.querySelectorAll('#markdown-content .image-error-alt')]
    .map((notice) => notice.textContent));
  assert.deepEqual(await eventually(readingNotices, (notices) => notices.length > 0), ['raw zero']);

  const refused = `Refused a file request that names no regular file: ${pathToFileURL(stylePipe).href}`;
  assert.ok((await eventually(() => app.stderr(), (text) => text.includes(refused), 15000)).includes(refused));
  assert.equal(pipeIsBeingRead(stylePipe), false, 'the style\'s pipe is never opened');
  assert.equal(pipeIsBeingRead(imagePipe), false, 'the image\'s pipe is never opened');
});

// The program copied to a folder of its own, with the guard's library as given (or none).
function programWithGuard(guardBytes) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-guard-'));
  const program = path.join(scratch, 'quillmere');
  fs.copyFileSync(PROGRAM, program);
  fs.chmodSync(program, 0o755);
  const library = path.join(scratch, 'web-extensions', 'libquillmere_file_guard.so');
  if (guardBytes !== null) {
    fs.mkdirSync(path.dirname(library));
    fs.writeFileSync(library, guardBytes);
  }
  const appData = path.join(scratch, 'appdata');
  const env = { ...process.env, ...privateHomeFolders(scratch), LOCALAPPDATA: appData };
  const startupLog = () => fs.readFileSync(path.join(appData, 'Quillmere/logs/startup.log'), 'utf8');
  return { scratch, program, library, env, startupLog };
}

test('without a file guard that loads, the program does not run', async (t) => {
  await t.test('a missing guard is a start-up failure', (t) => {
    const copy = programWithGuard(null);
    t.after(() => fs.rmSync(copy.scratch, { recursive: true, force: true }));
    // Without a display the fatal box is written to standard error.
    delete copy.env.DISPLAY;
    const { status, stderr } = spawnSync(copy.program, [], { env: copy.env, encoding: 'utf8', timeout: 20000 });
    const missing = `the web process extension ${copy.library} is missing`;
    assert.equal(status, 0);
    assert.ok(stderr.includes(missing), stderr);
    assert.ok(copy.startupLog().includes(missing));
  });

  // WebKit only logs a module it cannot load; the page's web process not answering for the
  // guard ends the program as a panic does.
  await t.test('a guard that cannot be loaded ends the program with the panic exit code', (t) => {
    const copy = programWithGuard('');
    t.after(() => fs.rmSync(copy.scratch, { recursive: true, force: true }));
    const { status } = spawnSync(copy.program, [], { env: copy.env, encoding: 'utf8', timeout: 20000 });
    assert.equal(status, 101);
    assert.match(copy.startupLog(), /the web process of the page has no file guard/);
  });
});
