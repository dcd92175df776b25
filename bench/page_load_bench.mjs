// Opening a 5 MB document in the real program: the time from loadMarkdownFile to a filled,
// painted reading view, and the same work split into its parts (the host's read and
// render, the sanitiser, the DOM, code colouring, paint) by running each part on its own
// in the page.
//
//   xvfb-run -a node bench/page_load_bench.mjs [runs]
//   QUILLMERE_PROGRAM=build-page/quillmere picks the program (default build/quillmere).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, startQuillmere } from '../tests/e2e/harness.mjs';

const TARGET_BYTES = 5 * 1024 * 1024;
const runs = Number(process.argv[2] ?? 3);

function section(index) {
  return `## Section ${index}

Paragraph with *emphasis*, **strong text**, \`inline code\` and a [link](https://example.com/${index}).
${'The reading view must stay usable for long documents, so this line repeats a few times. '.repeat(6)}

- first item of list ${index}
- second item with ~~struck~~ text
- [ ] a task

| Name | Value | Note |
|:-----|------:|:----:|
| alpha | ${index} | left |
| beta | ${index * 2} | right |

\`\`\`javascript
function section${index}(value) {
  const doubled = value * 2;
  return { index: ${index}, doubled };
}
\`\`\`

> A quoted line in section ${index}.

`;
}

function writeLargeDocument() {
  const parts = ['# Large document\n\n'];
  let size = parts[0].length;
  for (let index = 1; size < TARGET_BYTES; index += 1) {
    const text = section(index);
    parts.push(text);
    size += Buffer.byteLength(text);
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-bench-'));
  const file = path.join(folder, 'large.md');
  fs.writeFileSync(file, parts.join(''));
  return { file, folder, sections: parts.length - 1 };
}

const LOAD_WHOLE = `
  const { loadMarkdownFile } = await import('/main.js');
  const start = performance.now();
  const loaded = await loadMarkdownFile(args[0], { skipDirtyPrompt: true });
  const filled = performance.now();
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const painted = performance.now();
  const content = document.getElementById('markdown-content');
  const viewer = document.getElementById('velloquin');
  viewer.scrollTop = viewer.scrollHeight;
  return {
    loaded,
    loadMs: filled - start,
    paintedMs: painted - start,
    headings: content.querySelectorAll('h2').length,
    lastHeading: content.querySelectorAll('h2')[content.querySelectorAll('h2').length - 1]?.textContent,
    colouredBlocks: content.querySelectorAll('code.hljs').length,
    scrolledToEnd: viewer.scrollTop > 0,
  };`;

const LOAD_IN_PARTS = `
  const { sanitizeHTML } = await import('/main.js');
  const content = document.getElementById('markdown-content');
  content.replaceChildren();
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const t0 = performance.now();
  const { html } = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
  const t1 = performance.now();
  const clean = sanitizeHTML(html);
  const t2 = performance.now();
  content.innerHTML = clean;
  const t3 = performance.now();
  void content.offsetHeight;
  const t4 = performance.now();
  for (const code of content.querySelectorAll('pre code')) hljs.highlightElement(code);
  const t5 = performance.now();
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const t6 = performance.now();
  return { hostMs: t1 - t0, sanitizeMs: t2 - t1, parseMs: t3 - t2, layoutMs: t4 - t3, colourMs: t5 - t4, paintMs: t6 - t5, htmlBytes: html.length };`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const { file, folder, sections } = writeLargeDocument();
  const app = await startQuillmere();
  await app.driver.manage().setTimeouts({ script: 600000 });
  try {
    const whole = [];
    const parts = [];
    for (let run = 0; run < runs; run += 1) {
      const result = await inPage(app.driver, LOAD_WHOLE, file);
      if ('rejected' in result) throw new Error(String(result.rejected));
      if (!result.value.loaded || result.value.headings !== sections) {
        throw new Error(`the document is not readable: ${JSON.stringify(result.value)}`);
      }
      whole.push(result.value);
      const split = await inPage(app.driver, LOAD_IN_PARTS, file);
      if ('rejected' in split) throw new Error(String(split.rejected));
      parts.push(split.value);
    }
    const load = median(whole.map((r) => r.loadMs));
    const painted = median(whole.map((r) => r.paintedMs));
    const part = (key) => median(parts.map((r) => r[key]));
    const partsTotal = ['hostMs', 'sanitizeMs', 'parseMs', 'layoutMs', 'colourMs', 'paintMs'].reduce((sum, key) => sum + part(key), 0);
    const line = (label, key) => console.log(`  ${label.padEnd(30)} ${part(key).toFixed(0).padStart(7)} ms  ${((part(key) / partsTotal) * 100).toFixed(0).padStart(3)}%`);
    console.log(`document: ${fs.statSync(file).size} bytes, ${sections} sections, HTML ${parts[0].htmlBytes} characters; median of ${runs} runs`);
    console.log(`loadMarkdownFile until it resolves: ${load.toFixed(0)} ms; until the view is painted: ${painted.toFixed(0)} ms`);
    console.log(`  (${whole[0].colouredBlocks} code blocks coloured; scrolled to "${whole[0].lastHeading}")`);
    console.log(`the same steps one by one, ${partsTotal.toFixed(0)} ms in all:`);
    line('host read and render', 'hostMs');
    line('sanitizeHTML', 'sanitizeMs');
    line('DOM: parse into the view', 'parseMs');
    line('DOM: style and layout', 'layoutMs');
    line('code colouring', 'colourMs');
    line('first paint after colouring', 'paintMs');
  } finally {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

await main();
