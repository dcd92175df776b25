// Jumping to the end of a long document right after its first screen, in the reading view and
// in the editor's live preview, at 1 MiB and 10 MiB, for two documents: sections of text,
// lists, tables and code, alike from start to end; and the READMEs under node_modules, whose
// first screen is prose and whose far parts hold much coloured code:
//   range  the scroll range at the first screen as a share of the real range, taken once the
//          view has been swept from top to bottom so that every block has been drawn and
//          measured (the scroll bar's thumb is only right when this is near 100%);
//   End    one press of the End key to the first frame in which the last heading is in view (or,
//          in a pane shorter than the last section, that section's end below its heading);
//   drag   scrollTop set to the bottom once, as a drag of the scroll bar to its end does, to
//          the same frame.
// A jump whose heading is not in view after BENCH_JUMP_LIMIT_S seconds (20) counts as not
// reached; for it the bench gives where the view stood then, as a share of the final range.
// After the last run of each view and document, once the page says the document is drawn, the
// view is held at the bottom (a reader holding End) until the last heading is in view and the
// range has held for a second (or ten seconds have passed since), at most BENCH_HOLD_LIMIT_S
// (300); then swept for the real range.
// Medians of several runs; each run opens the document afresh.
//
//   xvfb-run -a node bench/jump_bench.mjs [runs, default 3] [sizes in MiB, default 1,10]
//   QUILLMERE_PROGRAM=build-page/quillmere picks the program (default build/quillmere).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Key } from 'selenium-webdriver';

import { inPage, startQuillmere } from '../tests/e2e/harness.mjs';
import { writeReadmeDocument } from './readme-document.mjs';
import { writeSectionedDocument } from './sectioned-document.mjs';

const runs = Number(process.argv[2] ?? 3);
const sizes = (process.argv[3] ?? '1,10').split(',').map(Number);
const limitMs = Number(process.env.BENCH_JUMP_LIMIT_S ?? 20) * 1000;
const holdLimitMs = Number(process.env.BENCH_HOLD_LIMIT_S ?? 300) * 1000;

const VIEWS = {
  reading: { label: 'reading view', scroller: '#velloquin', content: '#markdown-content' },
  preview: { label: 'live preview', scroller: '.editor-preview-scroll', content: '#editor-preview' },
};

// Page code shared by the steps: the view's elements, frames, the range as it stands, and
// whether the heading of that text is the last one and in view.
const VIEW = `
  const [view] = args;
  const scroller = document.querySelector(view.scroller);
  const content = document.querySelector(view.content);
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const range = () => scroller.scrollHeight - scroller.clientHeight;
  // The last section is in view: its heading, or, in a pane shorter than the section, the
  // section's end with its heading above.
  const inView = (lastHeading) => {
    const heading = [...content.querySelectorAll('h2')].at(-1);
    if (!heading || heading.textContent.trim() !== lastHeading) return false;
    const box = heading.getBoundingClientRect();
    const sight = scroller.getBoundingClientRect();
    const end = content.getBoundingClientRect().bottom;
    return box.top < sight.bottom && (box.bottom > sight.top || (end > sight.top && end <= sight.bottom + 1));
  };`;

// Opens the document in the view and gives the range at its first screen, painted. The rest of
// the drawing goes on; window.benchJump.drawn settles when the page says it is done.
const OPEN = `${VIEW}
  const [, file, inEditor] = args;
  const main = await import('/main.js');
  if (document.getElementById('edit-mode-container').style.display !== 'none') main.leaveEditMode();
  const state = { keyAt: null };
  window.benchJump = state;
  if (!window.benchJumpKeys) {
    window.benchJumpKeys = true;
    window.addEventListener('keydown', (event) => {
      if (event.key === 'End' && window.benchJump.keyAt === null) window.benchJump.keyAt = performance.now();
    }, { capture: true });
  }
  if (inEditor) {
    if (!(await main.loadMarkdownFile(file, { skipDirtyPrompt: true }))) throw new Error('not loaded');
    await main.whenReadingViewDrawn?.();
    await main.enterEditMode();
    state.drawn = Promise.resolve(main.whenEditorPreviewDrawn?.());
  } else {
    let firstScreen;
    const shown = new Promise((resolve) => { firstScreen = resolve; });
    const loaded = main.loadMarkdownFile(file, { skipDirtyPrompt: true, onFirstScreen: () => firstScreen() });
    state.drawn = loaded.then((ok) => {
      if (!ok) throw new Error('not loaded');
      return main.whenReadingViewDrawn?.();
    });
    await Promise.race([shown, loaded]);
  }
  state.drawn.catch(() => {});
  await frame();
  return { range: range(), position: scroller.scrollTop };`;

// Waits from the jump (the End key's keydown, or the scrollTop set here) to the first frame in
// which the last heading is in view; gives that time, or null and where the view stood.
const FOLLOW_JUMP = `${VIEW}
  const [, kind, lastHeading, limitMs] = args;
  const state = window.benchJump;
  if (kind === 'drag') {
    state.keyAt = performance.now();
    scroller.scrollTop = scroller.scrollHeight;
  }
  if (state.keyAt === null) throw new Error('the End key did not reach the page');
  for (;;) {
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const now = performance.now();
    if (inView(lastHeading)) {
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return { ms: performance.now() - state.keyAt, moved: scroller.scrollTop > 0 };
    }
    if (now - state.keyAt > limitMs) return { ms: null, position: scroller.scrollTop, moved: scroller.scrollTop > 0 };
  }`;

// Held at the bottom from the moment the page says the document is drawn; gives the range once
// the last heading is in view and the range has held for a second (or ten seconds have passed
// since), and how long the heading took to come in view.
const HOLD_AT_END = `${VIEW}
  const [, lastHeading, limitMs] = args;
  await window.benchJump.drawn;
  const start = performance.now();
  let reachedAt = null;
  let last = range();
  let since = start;
  for (;;) {
    scroller.scrollTop = scroller.scrollHeight;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const now = performance.now();
    if (reachedAt === null && inView(lastHeading)) reachedAt = now - start;
    if (range() !== last) {
      last = range();
      since = now;
    }
    // Blocks measured as they pass may keep moving the range by a little: ten seconds at the end suffice.
    if (reachedAt !== null && (now - since >= 1000 || now - start - reachedAt >= 10000)) return { range: last, heldMs: reachedAt };
    if (now - start > limitMs) return { range: last, heldMs: null };
  }`;

// From the top down, a few screens at a time, each step drawn before the next, until the
// bottom: every block is then measured, and the range is the real one.
const SWEEP = `${VIEW}
  const [, inEditor] = args;
  const main = await import('/main.js');
  const drawn = () => (inEditor ? main.whenEditorPreviewDrawn() : main.whenReadingViewDrawn());
  scroller.scrollTop = 0;
  for (let last = -1; last !== scroller.scrollTop;) {
    last = scroller.scrollTop;
    scroller.scrollTop = last + 4 * scroller.clientHeight;
    await frame();
    await drawn();
  }
  return range();`;

async function run(driver, body, ...args) {
  const result = await inPage(driver, body, ...args);
  if ('rejected' in result) throw new Error(`in the page: ${String(result.rejected?.message ?? result.rejected)}`);
  return result.value;
}

// A click near the scroll box's top left corner, outside the text, so that keys scroll that box.
async function clickInto(driver, selector) {
  const box = await driver.findElement({ css: selector });
  const { width, height } = await box.getRect();
  await driver.actions().move({ origin: box, x: Math.round(4 - width / 2), y: Math.round(4 - height / 2) }).click().perform();
}

async function jumpOnce(driver, view, doc, kind) {
  const opened = await run(driver, OPEN, view, doc.file, view === VIEWS.preview);
  if (kind === 'End') {
    await clickInto(driver, view.scroller);
    await driver.actions().keyDown(Key.END).keyUp(Key.END).perform();
  }
  const jump = await run(driver, FOLLOW_JUMP, view, kind, doc.lastHeading, limitMs);
  if (!jump.moved) throw new Error(`${kind} did not move the ${view.label}`);
  // The next run starts only when this one's drawing is done.
  await run(driver, 'await window.benchJump.drawn;');
  return { firstRange: opened.range, ms: jump.ms, position: jump.position };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function describeJumps(jumps, finalRange) {
  const reached = jumps.filter((j) => j.ms !== null);
  const times = `${reached.length} of ${jumps.length} reached`;
  if (reached.length * 2 > jumps.length) return `${(median(reached.map((j) => j.ms)) / 1000).toFixed(2)} s (${times})`;
  const stood = median(jumps.map((j) => (j.ms === null ? j.position / finalRange : 1))) * 100;
  return `not in view after ${limitMs / 1000} s (${times}; the view stood at ${stood.toFixed(1)}% of the final range)`;
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-jump-bench-'));
  const app = await startQuillmere();
  await app.driver.manage().setTimeouts({ script: 1800000 });
  try {
    for (const mebibytes of sizes) {
      const bytes = mebibytes * 1024 * 1024;
      const sectioned = writeSectionedDocument(folder, bytes);
      const docs = {
        sections: { ...sectioned, lastHeading: `Section ${sectioned.sections}` },
        READMEs: writeReadmeDocument(folder, bytes),
      };
      for (const [name, doc] of Object.entries(docs)) {
        for (const view of Object.values(VIEWS)) {
          const results = { End: [], drag: [] };
          for (let index = 0; index < runs; index += 1)
            for (const kind of Object.keys(results)) results[kind].push(await jumpOnce(app.driver, view, doc, kind));
          const held = await run(app.driver, HOLD_AT_END, view, doc.lastHeading, holdLimitMs);
          const finalRange = await run(app.driver, SWEEP, view, view === VIEWS.preview);
          const firstRange = median([...results.End, ...results.drag].map((r) => r.firstRange));
          console.log(`${mebibytes} MiB of ${name}, ${view.label}: ${fs.statSync(doc.file).size} bytes; median of ${runs} runs`);
          console.log(`  scroll range at the first screen ${((firstRange / finalRange) * 100).toFixed(1)}% of the real range `
            + `(${firstRange.toFixed(0)} of ${finalRange.toFixed(0)} px; held at the end, ${held.range.toFixed(0)} px)`);
          console.log(`  End key to the last heading in view: ${describeJumps(results.End, finalRange)}`);
          console.log(`  scroll bar dragged to the end, to the last heading in view: ${describeJumps(results.drag, finalRange)}`);
          console.log(`  held at the bottom once drawn, the last heading came in view after `
            + `${held.heldMs === null ? `more than ${holdLimitMs / 1000} s` : `${(held.heldMs / 1000).toFixed(1)} s`}`);
        }
      }
    }
  } finally {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

await main();
