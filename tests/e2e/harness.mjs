// Starts the real program through WebKitWebDriver, as a browser under test, and ends it again.
// startQuillmere({ args, env, cwd, keepStderr }) gives { driver, exited(timeoutMs), stop(), appData },
// and with keepStderr the program's standard error, as written so far, from stderr().
// Each program gets a home and XDG folders of its own, so that neither it nor the GTK file
// chooser reads or writes the real home's settings and recently used files.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Builder, Key } from 'selenium-webdriver';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PROGRAM = process.env.QUILLMERE_PROGRAM ?? path.resolve(here, '../../build/quillmere');
const DRAG_SOURCE = path.resolve(here, '../../build/drag_source');
const LAUNCHER = path.join(here, 'record-exit.sh');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Reads until the value is accepted or the time is up, and gives the last value read.
export async function eventually(read, accept, timeoutMs = 8000) {
  const deadline = Date.now() + timeoutMs;
  let value = await read();
  while (!accept(value) && Date.now() < deadline) {
    await sleep(100);
    value = await read();
  }
  return value;
}

// Whether anything holds the named pipe open for reading: a writer that may open it without
// waiting fails with ENXIO while nobody reads, and a reader's open of a pipe without a writer
// waits, so a load that began shows here.
export function pipeIsBeingRead(pipe) {
  try {
    fs.closeSync(fs.openSync(pipe, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK));
    return true;
  } catch (error) {
    if (error.code === 'ENXIO') return false;
    throw error;
  }
}

// Writes the text as a file `name` (in `folder`, else in a new folder) and gives its path.
export function writeDocument(text, { name = 'document.md', folder } = {}) {
  const file = path.join(folder ?? fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-document-')), name);
  fs.writeFileSync(file, text);
  return file;
}

// Writes each {name: text} into one new folder and gives {name: path}.
export function writeDocuments(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-files-'));
  return Object.fromEntries(Object.entries(files).map(([name, text]) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, text);
    return [name, file];
  }));
}

export function privateHomeFolders(scratch) {
  const home = path.join(scratch, 'home');
  const homeFolders = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_STATE_HOME: path.join(home, '.local', 'state'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  };
  for (const folder of Object.values(homeFolders)) fs.mkdirSync(folder, { recursive: true });
  return homeFolders;
}

// Drivers and programs not stopped yet. A test that fails before its stop() would otherwise
// leave its driver running, and a running child keeps the test file's process, and the whole
// run, from ever ending: they do not hold the process, and are ended when it exits.
const unstopped = new Set();
process.on('exit', () => {
  for (const end of unstopped) end();
});

export async function startQuillmere({ args = [], env = {}, cwd, keepStderr = false } = {}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-e2e-'));
  const appData = path.join(scratch, 'appdata');
  const exitFile = path.join(scratch, 'exit-code');
  const stderrFile = path.join(scratch, 'stderr');
  const homeFolders = privateHomeFolders(scratch);
  const home = homeFolders.HOME;
  const port = await freePort();
  // The driver starts the program in its own working folder.
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    cwd,
    env: {
      ...process.env,
      ...homeFolders,
      LOCALAPPDATA: appData,
      QUILLMERE_E2E_PROGRAM: PROGRAM,
      QUILLMERE_E2E_EXIT_FILE: exitFile,
      ...(keepStderr ? { QUILLMERE_E2E_STDERR_FILE: stderrFile } : {}),
      ...env,
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  driverProcess.unref();
  const killProgram = () => {
    if (fs.existsSync(exitFile) && fs.readFileSync(exitFile, 'utf8').trim() !== '') return;
    try {
      process.kill(Number(fs.readFileSync(`${exitFile}.pid`, 'utf8')), 'SIGKILL');
    } catch {
      // not started, or already gone
    }
  };
  const endAtExit = () => {
    driverProcess.kill();
    killProgram();
  };
  unstopped.add(endAtExit);
  await waitForDriver(port, Date.now() + 15000);
  const capabilities = {
    browserName: 'Quillmere',
    // The driver passes only the arguments it is given; the program allows automation on --automation.
    'webkitgtk:browserOptions': { binary: LAUNCHER, args: ['--automation', ...args] },
  };
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities(capabilities)
    .build();

  async function exited(timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      if (fs.existsSync(exitFile)) {
        const text = fs.readFileSync(exitFile, 'utf8').trim();
        if (text !== '') return Number(text);
      }
      await sleep(50);
    }
    return null;
  }

  // Ends the session; a program still running afterwards (a close guard holding its window, say)
  // is ended too, so that it cannot linger into the next test.
  async function stop() {
    unstopped.delete(endAtExit);
    try {
      await driver.quit();
    } catch {
      // the program may already be gone
    }
    driverProcess.kill();
    if ((await exited(2000)) === null) killProgram();
  }

  const stderr = () => (fs.existsSync(stderrFile) ? fs.readFileSync(stderrFile, 'utf8') : '');

  return { driver, exited, stop, appData, scratch, home, stderr };
}

// Runs an async function in the page and gives what it resolved to (or { rejected } for a rejection).
export async function inPage(driver, body, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     (async (...args) => { ${body} })(...args).then(
       (value) => done({ value }),
       (error) => done({ rejected: error }));`,
    ...args,
  );
}

// The page's own loader, as the open dialog or the launch file would call it; gives what it
// resolved to and throws the host's message on a rejection.
export async function loadDocument(driver, file, options = {}) {
  const result = await inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0], args[1]);`, file, options);
  if ('rejected' in result) throw new Error(String(result.rejected));
  return result.value;
}

// Starts the program and waits until the page has shown its window.
export async function startVisibleQuillmere(options) {
  const app = await startQuillmere(options);
  await eventually(() => app.driver.executeScript(() => document.visibilityState), (state) => state === 'visible', 15000);
  return app;
}

// Unsaved edits would make the close guard hold the window that the driver closes.
export async function stopUnguarded(app) {
  await app.driver.executeScript(() => { hostBridge.destroyMainWindow(); }).catch(() => {});
  await app.stop();
}

// What the editor and the page's question show.
export const editorState = (driver) => driver.executeScript(() => ({
  text: document.getElementById('editor-textarea').value,
  status: document.getElementById('save-status').textContent,
  saveDisabled: document.getElementById('save-markdown-btn').disabled,
  heading: document.querySelector('#markdown-content h1')?.textContent ?? null,
  title: document.title,
  question: document.getElementById('safety-dialog-title')?.textContent ?? null,
}));

export const pressCtrl = (driver, key) => driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

// Answers the page's question with the button of this label.
export const answerQuestion = (driver, label) => driver.executeScript((wanted) => [...document.querySelectorAll('.safety-dialog-button')]
  .find((button) => button.textContent === wanted).click(), label);

// Opens the file, enters the editor and waits for its first preview.
export async function openInEditor(driver, file, options = {}) {
  if ((await loadDocument(driver, file, options)) !== true) throw new Error(`${file} was not opened`);
  await driver.findElement({ id: 'edit-btn' }).click();
  await driver.wait(() => driver.executeScript(() => document.getElementById('editor-preview').textContent !== ''), 5000);
}

// Page code for inPage: `startTimerProbe(sample)` runs a zero-delay timer, calling `sample` on
// each tick, until `stop()`, which gives the samples and the longest gap between two ticks in
// milliseconds (the page answers while that stays short, however fast the machine).
export const TIMER_PROBE = `
  const startTimerProbe = (sample = () => null) => {
    const samples = [];
    let running = true;
    let last = performance.now();
    let longestGap = 0;
    const measure = () => {
      const now = performance.now();
      longestGap = Math.max(longestGap, now - last);
      last = now;
    };
    (function tick() {
      measure();
      samples.push(sample());
      if (running) setTimeout(tick, 0);
    })();
    return {
      stop() {
        running = false;
        measure();
        return { samples, longestGap };
      },
    };
  };`;

// A private default handler for http and https links and for HTML files that only writes each
// URI or file path it is given to a log, set up through the XDG settings GIO reads; a file it
// is given is copied to `seen` as it was at that moment. Pass `env` to the program.
export function withRecordingBrowser() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-browser-'));
  const config = path.join(root, 'config');
  const data = path.join(root, 'data');
  const seen = path.join(root, 'seen');
  const log = path.join(root, 'opened-urls.log');
  const recorder = path.join(root, 'record-url');
  fs.mkdirSync(config);
  fs.mkdirSync(seen);
  fs.mkdirSync(path.join(data, 'applications'), { recursive: true });
  fs.writeFileSync(recorder, [
    '#!/bin/sh',
    // GIO gives a local file as its path; a file URI would be for a file elsewhere.
    `file="\${1#file://}"; [ -f "$file" ] && cp "$file" '${seen}/'`,
    `printf '%s\\n' "$1" >> '${log}'`,
    '',
  ].join('\n'), { mode: 0o755 });
  fs.writeFileSync(path.join(data, 'applications', 'quillmere-recording-browser.desktop'), [
    '[Desktop Entry]',
    'Type=Application',
    'Name=Recording browser',
    `Exec=${recorder} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;',
    'NoDisplay=true',
    '',
  ].join('\n'));
  fs.writeFileSync(path.join(config, 'mimeapps.list'), [
    '[Default Applications]',
    'x-scheme-handler/http=quillmere-recording-browser.desktop',
    'x-scheme-handler/https=quillmere-recording-browser.desktop',
    'text/html=quillmere-recording-browser.desktop',
    '',
  ].join('\n'));
  return {
    env: { XDG_CONFIG_HOME: config, XDG_DATA_HOME: data },
    log,
    seen,
    remove: () => fs.rmSync(root, { recursive: true, force: true }),
  };
}

export function readRecordedUrls(browser) {
  if (!fs.existsSync(browser.log)) return [];
  return fs.readFileSync(browser.log, 'utf8').split('\n').filter((line) => line !== '');
}

// The X windows on screen, for finding a native dialog by what appeared.
export function visibleWindows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.'], { encoding: 'utf8' }).trim().split('\n');
  } catch {
    return [];
  }
}

// Focuses the window and presses the keys, as a user at the keyboard would.
export function keys(window, ...sequence) {
  execFileSync('xdotool', ['windowfocus', '--sync', window]);
  for (const key of sequence) execFileSync('xdotool', ['key', key]);
}

// Runs `open` and gives the native window it made appear, once it has had time to take the focus.
export async function openNativeWindow(open, { timeoutMs = 15000, settleMs = 500 } = {}) {
  const known = visibleWindows();
  await open();
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const added = visibleWindows().filter((id) => !known.includes(id));
    if (added.length > 0) {
      await sleep(settleMs);
      return added[added.length - 1];
    }
    await sleep(100);
  }
  throw new Error('no native window appeared');
}

// Types a path into the file chooser's name field and accepts it; the completion pop-up of the
// location may take the first Return. The open dialog shows its location field on Ctrl+L first.
export async function typeChosenPath(chooser, file, { locationField = false } = {}) {
  if (locationField) {
    execFileSync('xdotool', ['mousemove', '--window', chooser, '40', '40']);
    keys(chooser, 'ctrl+l');
  }
  keys(chooser, 'ctrl+a');
  execFileSync('xdotool', ['type', '--delay', '20', file]);
  await pressUntilClosed(chooser, 'Return', { timeoutMs: 1500 });
}

async function waitForFile(file, deadline) {
  while (!fs.existsSync(file) && Date.now() < deadline) await sleep(100);
}

// Runs `open`, gives the save dialog that appears the target and dismisses the success box that
// follows once the file is there.
export async function saveThroughDialog(open, target) {
  const dialog = await openNativeWindow(open);
  const known = visibleWindows();
  await typeChosenPath(dialog, target);
  await waitForFile(target, Date.now() + 10000);
  const boxes = await eventually(() => visibleWindows().filter((id) => !known.includes(id) && id !== dialog),
    (shown) => shown.length > 0, 10000);
  if (boxes.length > 0) await pressUntilClosed(boxes[0], 'Return');
}

// Types after the editor's last character. The editor view keeps its caret where it is when
// WebDriver types into it, where a text area moved it to the end.
export async function typeAtEnd(driver, ...keys) {
  await driver.executeScript(() => {
    const editor = document.getElementById('editor-textarea');
    editor.focus();
    editor.setSelectionRange(editor.value.length, editor.value.length);
  });
  await driver.findElement({ id: 'editor-textarea' }).sendKeys(...keys);
}

// Drags the file from a small source window onto the page, as a user drags it from a file
// manager; `whileOver` runs with the pointer over the page before the button is let go. Gives the
// source's process, which must live until the page has the drop.
export async function dragFileOntoPage(file, { whileOver = async () => {} } = {}) {
  const source = spawn(DRAG_SOURCE, [file, '1420', '100'], { stdio: 'ignore' });
  const shown = () => {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(source.pid), '--name', '^drag-source$'],
        { encoding: 'utf8' }).trim() !== '';
    } catch {
      return false;
    }
  };
  if (!(await eventually(shown, (visible) => visible, 15000))) throw new Error('the drag source did not appear');
  const pointer = (...args) => execFileSync('xdotool', args);
  pointer('mousemove', '1500', '180');
  pointer('mousedown', '1');
  for (const [x, y] of [[1490, 190], [1450, 220], [1300, 300], [1000, 400], [800, 450], [790, 455]]) {
    pointer('mousemove', String(x), String(y));
    await sleep(150);
  }
  await whileOver();
  pointer('mouseup', '1');
  return source;
}

// Presses the key in the native window until the window goes away: a box still settling on a
// loaded machine may miss the first press, as a user's would. Gives whether it went away.
export async function pressUntilClosed(window, key, { tries = 3, timeoutMs = 2000 } = {}) {
  for (let press = 0; press < tries; press++) {
    try {
      keys(window, key);
    } catch {
      // gone between the look and the press
    }
    const windows = await eventually(visibleWindows, (shown) => !shown.includes(window), timeoutMs);
    if (!windows.includes(window)) return true;
  }
  return false;
}

// Waits until the native window is gone, so that the next one opened is told apart from it.
export async function windowClosed(window, timeoutMs = 10000) {
  const windows = await eventually(visibleWindows, (shown) => !shown.includes(window), timeoutMs);
  if (windows.includes(window)) throw new Error(`window ${window} stayed open`);
}

// Calls through the host made after the page's pending timer tasks, a scheduled navigation's
// among them: the host answers the first after deciding on every request the page sent before
// it, and the second after what the page asked in answer to the host's earlier messages (a
// window to close, say). The driver's next command waits for any navigation let through, so
// what follows sees whether the page stayed; a page gone throws here.
export async function afterHostRoundTrip(driver) {
  for (let call = 0; call < 2; call++) {
    const answer = await inPage(driver, `
      await new Promise((resolve) => setTimeout(resolve, 0));
      return hostBridge.callHostCommand('greet', { name: 'sentinel' });`);
    if (!('value' in answer)) throw new Error(`the host did not answer: ${JSON.stringify(answer)}`);
  }
}
