// Helpers for the page's end-to-end tests: loading a document through the page's own
// loader, and standing in for the system's web browser.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage } from './harness.mjs';

// The page's own loader, as the open dialog or the launch file would call it.
export async function loadDocument(driver, filePath) {
  const result = await inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0]);`, filePath);
  if ('rejected' in result) throw new Error(String(result.rejected));
  return result.value;
}

// A private default handler for http and https links that only writes each URL it is
// given to a log, set up through the XDG settings GIO reads. Pass `env` to the program.
export function withRecordingBrowser() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-browser-'));
  const config = path.join(root, 'config');
  const data = path.join(root, 'data');
  const log = path.join(root, 'opened-urls.log');
  const recorder = path.join(root, 'record-url');
  fs.mkdirSync(config);
  fs.mkdirSync(path.join(data, 'applications'), { recursive: true });
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(data, 'applications', 'quillmere-recording-browser.desktop'), [
    '[Desktop Entry]',
    'Type=Application',
    'Name=Recording browser',
    `Exec=${recorder} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
    'NoDisplay=true',
    '',
  ].join('\n'));
  fs.writeFileSync(path.join(config, 'mimeapps.list'), [
    '[Default Applications]',
    'x-scheme-handler/http=quillmere-recording-browser.desktop',
    'x-scheme-handler/https=quillmere-recording-browser.desktop',
    '',
  ].join('\n'));
  return {
    env: { XDG_CONFIG_HOME: config, XDG_DATA_HOME: data },
    log,
    remove: () => fs.rmSync(root, { recursive: true, force: true }),
  };
}

export function readRecordedUrls(browser) {
  if (!fs.existsSync(browser.log)) return [];
  return fs.readFileSync(browser.log, 'utf8').split('\n').filter((line) => line !== '');
}
