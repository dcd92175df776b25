// Saves into a folder the user may write into but not list: the file is replaced, and the page
// hears that the save worked.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, PROGRAM, startQuillmere } from './harness.mjs';

// Root reads every folder; without these two capabilities the permission bits bind it as they
// bind any user. A user who is not root is bound anyway.
function programBoundByPermissionBits(scratch) {
  if (process.getuid() !== 0) return PROGRAM;
  const wrapper = path.join(scratch, 'bound-quillmere');
  fs.writeFileSync(wrapper, [
    '#!/bin/sh',
    `exec setpriv --bounding-set -dac_override,-dac_read_search -- '${PROGRAM}' "$@"`,
    '',
  ].join('\n'), { mode: 0o755 });
  return wrapper;
}

test('saves and exports into a folder that cannot be listed report success', async (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-unlisted-'));
  const drop = path.join(scratch, 'drop');
  fs.mkdirSync(drop);
  fs.writeFileSync(path.join(drop, 'doc.md'), 'old\n');
  fs.chmodSync(drop, 0o300);
  const app = await startQuillmere({ env: { QUILLMERE_E2E_PROGRAM: programBoundByPermissionBits(scratch) } });
  t.after(async () => {
    await app.stop();
    fs.chmodSync(drop, 0o700);
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  const call = (name, args) => inPage(app.driver, `return hostBridge.callHostCommand(args[0], args[1]);`, name, args);

  // The program really is bound: neither override is among its effective capabilities.
  const programId = fs.readFileSync(path.join(app.scratch, 'exit-code.pid'), 'utf8').trim();
  const effective = BigInt(`0x${/CapEff:\s*([0-9a-f]+)/.exec(fs.readFileSync(`/proc/${programId}/status`, 'utf8'))[1]}`);
  assert.equal(effective & 0b110n, 0n, 'CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH are dropped');

  // A document in it is read by its name, which needs no listing.
  assert.deepEqual(await call('read_file_content', { filePath: path.join(drop, 'doc.md') }), { value: 'old\n' });

  const cases = [
    ['save_markdown_file', { filePath: path.join(drop, 'doc.md'), markdownContent: '# saved\n' }, 'doc.md', '# saved\n'],
    ['save_markdown_file', { filePath: path.join(drop, 'new.md'), markdownContent: 'new\n' }, 'new.md', 'new\n'],
    ['export_html_file', { filePath: path.join(drop, 'page.html'), htmlContent: '<p>x</p>' }, 'page.html', '<p>x</p>'],
  ];
  for (const [command, args, name, bytes] of cases) {
    assert.deepEqual(await call(command, args), { value: null }, command);
    assert.equal(fs.readFileSync(path.join(drop, name), 'utf8'), bytes);
  }
  fs.chmodSync(drop, 0o700);
  assert.deepEqual(fs.readdirSync(drop).sort(), ['doc.md', 'new.md', 'page.html']);
});
