// The page's side of the bridge: the bodies that core.js sends and how it reads the host's
// replies, with the reply's bytes cut into chunks at every offset as the web view may deliver them.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

const coreSource = fs.readFileSync(new URL('../../host/framework/bridge/core.js', import.meta.url), 'utf8');
const PIECE_BYTES = 2 << 20;
const MEMBERS_TYPE = 'application/x-quillmere-members';
const encoder = new TextEncoder();
const decode = (bytes) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);

// core.js in a window of its own, whose fetch is `answer(path, bodyBytes)`; gives the bridge and
// the requests it made.
function loadBridge(answer) {
  const requests = [];
  const window = {
    async fetch(url, init) {
      const path = url.replace('ipc://localhost/', '');
      const body = new Uint8Array(init.body);
      requests.push({ method: init.method, path, body });
      return answer(path, body);
    },
  };
  new Function('window', coreSource)(window);
  return { bridge: window.hostBridge, requests };
}

function reply(bytes, { type = 'application/json', status = 200, cuts = [] } = {}) {
  const chunks = [];
  let from = 0;
  for (const cut of [...cuts, bytes.length]) {
    chunks.push(bytes.slice(from, cut));
    from = cut;
  }
  const body = new ReadableStream({
    pull(controller) {
      if (chunks.length) controller.enqueue(chunks.shift());
      else controller.close();
    },
  });
  return new Response(body, { status, headers: { 'Content-Type': type } });
}

// Length-prefixed fields, as bridge_transport.hpp lays them out.
function framed(fields) {
  const parts = fields.map((field) => (typeof field === 'string' ? encoder.encode(field) : field));
  const body = new Uint8Array(parts.reduce((sum, part) => sum + 4 + part.length, 0));
  let at = 0;
  for (const part of parts) {
    new DataView(body.buffer).setUint32(at, part.length, true);
    body.set(part, at + 4);
    at += 4 + part.length;
  }
  return body;
}

function fieldsOf(body) {
  const fields = [];
  for (let at = 0; at < body.length;) {
    const length = new DataView(body.buffer, body.byteOffset).getUint32(at, true);
    assert.ok(at + 4 + length <= body.length, `field at ${at} runs past the body`);
    fields.push(body.subarray(at + 4, at + 4 + length));
    at += 4 + length;
  }
  return fields;
}

function assertSameText(actual, expected, label) {
  if (actual === expected) return;
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) at += 1;
  const around = (text) => JSON.stringify(text.slice(Math.max(0, at - 20), at + 20));
  assert.fail(`${label}: first difference at offset ${at} (lengths ${actual.length}, ${expected.length}): ` +
    `${around(actual)} against ${around(expected)}`);
}

const emptyJsonReply = () => reply(encoder.encode('null'));

test("a command's body holds its name, its JSON and its long strings as their own UTF-8", async () => {
  const long = '\uFEFFé€😀'.repeat(300); // 1,500 UTF-16 units, a leading U+FEFF kept
  const loneSurrogate = 'a'.repeat(2000) + '\uD800';
  const cases = [
    { name: 'short strings stay in the JSON', args: { filePath: '/a.md', n: 1 },
      json: '{"filePath":"/a.md","n":1}', texts: [] },
    { name: 'a long string goes beside the JSON', args: { filePath: '/a.md', markdownContent: long },
      json: '{"filePath":"/a.md"}', texts: [['markdownContent', long]] },
    { name: 'one unit short of long', args: { t: 'x'.repeat(1023) }, json: JSON.stringify({ t: 'x'.repeat(1023) }), texts: [] },
    { name: 'exactly long', args: { t: 'x'.repeat(1024) }, json: '{}', texts: [['t', 'x'.repeat(1024)]] },
    // UTF-8 cannot carry a lone surrogate; the JSON text's escape keeps it.
    { name: 'a lone surrogate stays in the JSON', args: { t: loneSurrogate },
      json: JSON.stringify({ t: loneSurrogate }), texts: [] },
    { name: 'no argument object', args: undefined, json: '{}', texts: [] },
    { name: 'null', args: null, json: '{}', texts: [] },
    { name: 'an array is sent as it is', args: ['x'.repeat(2000)], json: JSON.stringify(['x'.repeat(2000)]), texts: [] },
    { name: 'an object with toJSON', args: { toJSON: () => 7 }, json: '7', texts: [] },
    { name: 'an object of a class', args: new (class { constructor() { this.t = 'y'.repeat(2000); } })(),
      json: JSON.stringify({ t: 'y'.repeat(2000) }), texts: [] },
  ];
  for (const c of cases) {
    const { bridge, requests } = loadBridge(emptyJsonReply);
    await bridge.callHostCommand('save_markdown_file', c.args);
    assert.equal(requests.length, 1, c.name);
    assert.equal(requests[0].method, 'POST', c.name);
    assert.equal(requests[0].path, 'command', c.name);
    const [name, json, ...texts] = fieldsOf(requests[0].body).map(decode);
    assert.equal(name, 'save_markdown_file', c.name);
    assert.equal(json, c.json, c.name);
    const pairs = [];
    for (let i = 0; i < texts.length; i += 2) pairs.push([texts[i], texts[i + 1]]);
    assert.deepEqual(pairs, c.texts, c.name);
  }
});

test('bytes go as they are, framework calls as their options JSON', async () => {
  const { bridge, requests } = loadBridge(emptyJsonReply);
  const bytes = new Uint8Array([0, 255, 0xef, 0xbb, 0xbf, 10]);
  await bridge.callHostCommand('export_docx_file', bytes.buffer);
  await bridge.callHostCommand('export_docx_file', new Uint8Array([9, 1, 2, 3]).subarray(1, 3));
  await bridge.showMainWindow();
  assert.deepEqual(requests.map((r) => r.path), ['bytes', 'bytes', 'framework']);
  assert.deepEqual(fieldsOf(requests[0].body).map((f) => [...f]), [[...encoder.encode('export_docx_file')], [...bytes]]);
  assert.deepEqual([...fieldsOf(requests[1].body)[1]], [1, 2]);
  assert.deepEqual(fieldsOf(requests[2].body).map(decode), ['window.show', '{"label":"main"}']);
});

// JSON part, then key and text pairs: a text with a leading U+FEFF and characters of two, three
// and four UTF-8 bytes, an empty text, an empty key, and a JSON part with a lone surrogate escaped.
const membersFields = ['{"a":1,"s":"\\ud800x","raw":"replaced"}', 'raw', '\uFEFF# é€😀', 'html', '', '', 'ü'];
const membersObject = { a: 1, s: '\uD800x', raw: '\uFEFF# é€😀', html: '', '': 'ü' };

test('an object reply with text members reads the same wherever its chunks are cut', async () => {
  const body = framed(membersFields);
  const cutsList = [[]];
  for (let i = 0; i <= body.length; i += 1) {
    cutsList.push([i]);
    for (let j = i; j <= body.length; j += 1) cutsList.push([i, j]);
  }
  cutsList.push([...body.keys()].slice(1)); // one byte a chunk
  let cuts;
  const { bridge } = loadBridge(() => reply(body, { type: MEMBERS_TYPE, cuts }));
  for (cuts of cutsList) {
    assert.deepEqual(await bridge.callHostCommand('read_markdown_document', { filePath: '/a.md' }), membersObject,
      `cut at ${cuts.join(', ')}`);
  }
});

test('an object reply that ends inside a field is refused; one that ends between pairs is read as far as it goes', async () => {
  const body = framed(membersFields);
  const ends = [];
  for (let at = 0, count = 0; at < body.length; count += 1) {
    at += 4 + new DataView(body.buffer).getUint32(at, true);
    ends.push({ at, count: count + 1 });
  }
  for (let cut = 0; cut < body.length; cut += 1) {
    const { bridge } = loadBridge(() => reply(body.slice(0, cut), { type: MEMBERS_TYPE, cuts: [cut >> 1] }));
    const end = ends.find((e) => e.at === cut);
    const call = bridge.callHostCommand('read_markdown_document', {});
    if (end && end.count % 2 === 1) {
      const partial = JSON.parse(membersFields[0]);
      for (let i = 1; i < end.count; i += 2) partial[membersFields[i]] = membersFields[i + 1];
      assert.deepEqual(await call, partial, `cut at ${cut}`);
    } else {
      await assert.rejects(call, (error) => error === 'The reply ended inside a field', `cut at ${cut}`);
    }
  }
});

test('text and JSON replies and refusals arrive exactly, leading U+FEFF kept', async () => {
  const text = '\uFEFF\uFEFFé€😀\n';
  const bytes = encoder.encode(text);
  for (let cut = 0; cut <= bytes.length; cut += 1) {
    const cases = [
      { type: 'text/plain; charset=utf-8', body: bytes, expected: text },
      { type: 'application/json', body: encoder.encode(JSON.stringify({ t: text, s: '\uDC00' })), expected: { t: text, s: '\uDC00' } },
    ];
    for (const c of cases) {
      const { bridge } = loadBridge(() => reply(c.body, { type: c.type, cuts: [Math.min(cut, c.body.length)] }));
      assert.deepEqual(await bridge.callHostCommand('read_file_content', {}), c.expected, `${c.type}, cut at ${cut}`);
    }
    // A refusal is the host's plain text, not an Error object.
    const { bridge } = loadBridge(() => reply(bytes, { status: 500, type: 'text/plain; charset=utf-8', cuts: [cut] }));
    await assert.rejects(bridge.callHostCommand('parse_markdown', {}), (error) => error === text, `refusal, cut at ${cut}`);
  }
  const { bridge } = loadBridge(() => Promise.reject(new TypeError('Load failed')));
  await assert.rejects(bridge.callHostCommand('greet', {}), (error) => error === 'Load failed');
});

// The body's size with `textBytes` bytes of markdownContent.
const pieceFixedBytes = framed(['save_markdown_file', '{"filePath":"/a.md"}', 'markdownContent', '']).length;

// A text of `bytes` UTF-8 bytes whose three-byte characters straddle each 2 MiB cut.
function textOfBytes(bytes) {
  return 'x'.repeat(bytes % 3) + '€'.repeat(Math.floor(bytes / 3));
}

test('a body longer than a piece goes in pieces that join to the whole, and the last request names the call', async () => {
  for (const size of [PIECE_BYTES, PIECE_BYTES + 1, 2 * PIECE_BYTES + 5]) {
    const text = textOfBytes(size - pieceFixedBytes);
    const { bridge, requests } = loadBridge(emptyJsonReply);
    await bridge.callHostCommand('save_markdown_file', { filePath: '/a.md', markdownContent: text });
    await bridge.callHostCommand('save_markdown_file', { filePath: '/a.md', markdownContent: text });
    const pieces = Math.ceil(size / PIECE_BYTES) - 1;
    const paths = (call) => [...Array(pieces).fill(`piece/${call}`), pieces ? `command/${call}` : 'command'];
    assert.deepEqual(requests.map((r) => r.path), [...paths(1), ...paths(2)], `size ${size}`);
    for (const [index, request] of requests.entries())
      assert.equal(request.body.length, index % (pieces + 1) < pieces ? PIECE_BYTES : size - pieces * PIECE_BYTES, `size ${size}`);
    const whole = new Uint8Array(size);
    let at = 0;
    for (const request of requests.slice(0, pieces + 1)) {
      whole.set(request.body, at);
      at += request.body.length;
    }
    const [name, json, key, joined] = fieldsOf(whole).map(decode);
    assert.deepEqual([name, json, key], ['save_markdown_file', '{"filePath":"/a.md"}', 'markdownContent'], `size ${size}`);
    assertSameText(joined, text, `size ${size}`);
  }
});

test('a refused piece refuses the call and sends nothing more', async () => {
  const text = textOfBytes(2 * PIECE_BYTES);
  const { bridge, requests } = loadBridge(() => reply(encoder.encode('message refused'), { status: 500, type: 'text/plain' }));
  await assert.rejects(bridge.callHostCommand('save_markdown_file', { markdownContent: text }), (e) => e === 'message refused');
  assert.deepEqual(requests.map((r) => r.path), ['piece/1']);
});
