// Opening documents of 5 KB, 1 MiB and 10 MiB in the real program: the time from
// loadMarkdownFile to the first screen drawn and painted, to the whole document in the view
// (all of it in blocks, those near sight drawn),
// and the longest time the page did not answer meanwhile (the longest gap between two
// zero-delay timers, style, layout and paint included). The yardstick in the same run is
// the same document drawn in one piece (sanitised to a string, put in with innerHTML,
// every code block coloured), timed step by step. The 10 MiB document is opened once more
// with a raw <div> near its top that is never closed. Then 20 MB and 50 MB documents of real
// text (bench/large-document.mjs), once each, with the web process's peak memory; they
// have no one-piece yardstick, which would lay out the whole document at once.
//
//   xvfb-run -a node bench/page_load_bench.mjs [runs] [large sizes in MB, default 20,50]
//   QUILLMERE_PROGRAM=build-page/quillmere picks the program (default build/quillmere).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, startQuillmere } from '../tests/e2e/harness.mjs';
import { END_HEADING, writeLongDocument } from './large-document.mjs';
import { writeSectionedDocument } from './sectioned-document.mjs';

// The last: a raw <div> near the top that is never closed holds all the rest of the document.
const SIZES = [
  ['5 KB', 5 * 1000, ''],
  ['1 MiB', 1024 * 1024, ''],
  ['10 MiB', 10 * 1024 * 1024, ''],
  ['10 MiB inside an element left open', 10 * 1024 * 1024, '<div class="left-open">\n\n'],
];
const runs = Number(process.argv[2] ?? 3);
const largeSizes = (process.argv[3] ?? '20,50').split(',').filter(Boolean).map(Number);

const LOAD_IN_SLICES = `
  const { loadMarkdownFile } = await import('/main.js');
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  document.getElementById('markdown-content').replaceChildren();
  await frame();
  let firstScreen = null;
  let longestGap = 0;
  let longestGapAfterFirstScreen = 0;
  let probing = true;
  let last = performance.now();
  (function probe() {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    if (firstScreen !== null) longestGapAfterFirstScreen = Math.max(longestGapAfterFirstScreen, now - last);
    last = now;
    if (probing) setTimeout(probe, 0);
  })();
  const start = performance.now();
  let firstScreenPainted = null;
  const loaded = await loadMarkdownFile(args[0], {
    skipDirtyPrompt: true,
    onFirstScreen: () => {
      firstScreen = performance.now() - start;
      frame().then(() => { firstScreenPainted = performance.now() - start; });
    },
  });
  const whole = performance.now() - start;
  await frame();
  probing = false;
  const content = document.getElementById('markdown-content');
  const viewer = document.getElementById('velloquin');
  // Only what is near sight is drawn: the end is drawn once the view is there.
  viewer.scrollTop = viewer.scrollHeight;
  const drawnAtEnd = () => [...content.querySelectorAll('h1, h2')].at(-1)?.textContent;
  const lastWanted = args[1];
  for (let waited = 0; lastWanted && drawnAtEnd() !== lastWanted && waited < 100; waited += 1) await frame();
  const lastHeading = drawnAtEnd();
  const { documentMarkup } = await import('/document-view/document-view.js');
  const headings = args[1] ? [] : documentMarkup(content).split('<h2').slice(1);
  return {
    loaded,
    firstScreen,
    firstScreenPainted,
    whole,
    longestGap,
    longestGapAfterFirstScreen,
    headings: headings.length,
    lastHeading,
    colouredBlocks: content.querySelectorAll('code.hljs').length,
    scrolledToEnd: viewer.scrollTop > 0,
  };`;

const LOAD_IN_ONE_PIECE = `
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
  return { hostMs: t1 - t0, sanitizeMs: t2 - t1, parseMs: t3 - t2, layoutMs: t4 - t3, colourMs: t5 - t4, paintMs: t6 - t5, totalMs: t6 - t0 };`;

function webProcesses() {
  return fs.readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'WebKitWebProces';
    } catch {
      return false;
    }
  });
}

function residentMb(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
  } catch {
    return 0;
  }
}

// The highest resident memory of the given processes while `work` runs.
async function peakMemoryDuring(pids, work) {
  let peak = 0;
  const sample = () => { for (const pid of pids) peak = Math.max(peak, residentMb(pid)); };
  const timer = setInterval(sample, 250);
  try {
    const value = await work();
    sample();
    return { value, peakMb: peak };
  } finally {
    clearInterval(timer);
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function measure(driver, label, { file, sections }) {
  const sliced = [];
  const onePiece = [];
  for (let run = 0; run < runs; run += 1) {
    const result = await inPage(driver, LOAD_IN_SLICES, file, '');
    if ('rejected' in result) throw new Error(String(result.rejected));
    const value = result.value;
    if (!value.loaded || value.headings !== sections || !value.scrolledToEnd) {
      throw new Error(`the document is not readable: ${JSON.stringify(value)}`);
    }
    sliced.push(value);
    const yardstick = await inPage(driver, LOAD_IN_ONE_PIECE, file);
    if ('rejected' in yardstick) throw new Error(String(yardstick.rejected));
    onePiece.push(yardstick.value);
  }
  const of = (list, key) => median(list.map((r) => r[key]));
  const whole = of(onePiece, 'totalMs');
  const ms = (value) => `${value.toFixed(0)} ms`;
  const ratio = (value) => `${(value / whole).toFixed(3)}x`;
  console.log(`${label}: ${fs.statSync(file).size} bytes, ${sections} sections; median of ${runs} runs`);
  console.log(`  first screen drawn ${ms(of(sliced, 'firstScreen'))} (${ratio(of(sliced, 'firstScreen'))}), painted ${ms(of(sliced, 'firstScreenPainted'))} (${ratio(of(sliced, 'firstScreenPainted'))})`);
  console.log(`  whole document in the view ${ms(of(sliced, 'whole'))} (${ratio(of(sliced, 'whole'))}), ${sliced[0].colouredBlocks} code blocks coloured`);
  console.log(`  longest time without an answer ${ms(of(sliced, 'longestGap'))}, after the first screen ${ms(of(sliced, 'longestGapAfterFirstScreen'))}`);
  console.log(`  yardstick, drawn in one piece: ${ms(whole)} = host ${ms(of(onePiece, 'hostMs'))}, sanitiser ${ms(of(onePiece, 'sanitizeMs'))}, `
    + `innerHTML ${ms(of(onePiece, 'parseMs'))}, style and layout ${ms(of(onePiece, 'layoutMs'))}, `
    + `colouring ${ms(of(onePiece, 'colourMs'))}, paint ${ms(of(onePiece, 'paintMs'))}`);
}

// One fresh program per large document, so that its peak is the document's own.
async function measureLarge(folder, megabytes) {
  const file = writeLongDocument(folder, megabytes * 1000 * 1000);
  const before = new Set(webProcesses());
  const app = await startQuillmere();
  await app.driver.manage().setTimeouts({ script: 1800000 });
  try {
    const pids = webProcesses().filter((pid) => !before.has(pid));
    const { value: result, peakMb } = await peakMemoryDuring(pids, () => inPage(app.driver, LOAD_IN_SLICES, file, END_HEADING));
    if ('rejected' in result) throw new Error(String(result.rejected));
    const value = result.value;
    if (!value.loaded || value.lastHeading !== END_HEADING || !value.scrolledToEnd) {
      throw new Error(`the document is not readable: ${JSON.stringify(value)}`);
    }
    const ms = (time) => `${time.toFixed(0)} ms`;
    console.log(`${megabytes} MB of real text: ${fs.statSync(file).size} bytes, one run`);
    console.log(`  first screen drawn ${ms(value.firstScreen)}, painted ${ms(value.firstScreenPainted)}; whole document in the view ${ms(value.whole)}`);
    console.log(`  longest time without an answer ${ms(value.longestGap)}, after the first screen ${ms(value.longestGapAfterFirstScreen)}`);
    console.log(`  web process peak resident memory ${peakMb.toFixed(0)} MB`);
  } finally {
    await app.stop();
    fs.rmSync(file, { force: true });
  }
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-bench-'));
  try {
    const app = await startQuillmere();
    await app.driver.manage().setTimeouts({ script: 900000 });
    try {
      for (const [label, bytes, opened] of SIZES) await measure(app.driver, label, writeSectionedDocument(folder, bytes, opened));
    } finally {
      await app.stop();
    }
    for (const megabytes of largeSizes) await measureLarge(folder, megabytes);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

await main();
