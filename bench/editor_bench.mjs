// The editor in the real program, driven through WebDriver with real key presses:
//   typing   keystroke to painted at 64 KiB and 1 MiB, in the editor and, as the yardstick,
//            in a plain text area of the same look and size on the same page;
//   preview  keystroke to the typed character painted in the live preview at 5 KB and 1 MiB, as
//            the page sees it (bench/peers.sh times the same from outside, beside the peers);
//   large    a 20 MB and a 50 MB document (BENCH_LARGE_SIZES=20e6,50e6) through opening, entering
//            the editor, scrolling the preview, typing, a key to the preview, undo, the bold
//            command, the close question with unsaved edits, saving (beside the host's own save
//            of the same text), leaving, the reading view whole again, entering again, opening
//            another document and closing,
//            each with the longest stretch the page did not answer and the web process's memory
//            (resident, proportional, peak) and mappings after it; a step over BENCH_STEP_LIMIT_S
//            (1800) counts as unfinished;
//   cycles   a 20 MB document (BENCH_CYCLE_SIZES) through three editing cycles (enter the editor,
//            type, save, leave, the reading view whole again), with the mappings after each.
// Find is measured by bench/find_bench.mjs.
//
//   xvfb-run -a node bench/editor_bench.mjs [runs] [sections, default typing,preview,large]
//   QUILLMERE_PROGRAM=build-page/quillmere picks the program (default build/quillmere).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { inPage, startQuillmere } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] ?? 5);
const sections = (process.argv[3] ?? 'typing,preview,large,cycles').split(',');
const KIB = 1024;
const MIB = 1024 * 1024;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Prose with the usual Markdown around it; no capital Q, which the preview test types.
function documentOf(bytes) {
  const prose = 'Every keystroke in a long document must feel like one in a short note, so the editor '
    + 'draws only what is in sight and the preview redraws only the blocks that changed. ';
  const parts = ['# Editor benchmark\n\n'];
  let size = parts[0].length;
  for (let index = 1; size < bytes; index += 1) {
    const part = `## Part ${index}\n\n${prose.repeat(3)}\n\n- a *list* item with \`code\`\n- another **item**\n\n`;
    parts.push(part);
    size += part.length;
  }
  return parts.join('');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-editor-bench-'));
function writeDocument(name, bytes) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, documentOf(bytes));
  return file;
}

async function run(driver, body, ...args) {
  const result = await inPage(driver, body, ...args);
  if ('rejected' in result) throw new Error(`in the page: ${JSON.stringify(result.rejected)}`);
  return result.value;
}

const OPEN_IN_EDITOR = `
  const main = await import('/main.js');
  if (!(await main.loadMarkdownFile(args[0], { skipDirtyPrompt: true }))) throw new Error('not loaded');
  await main.enterEditMode();`;

// Caret at the end of the paragraph in the middle of the text, in sight; every key press then
// records keydown to the first task after the next frame (the frame that shows it).
const ARM_KEY_TIMER = `
  const target = document.getElementById(args[0]);
  const text = target.value;
  const caret = text.indexOf('\\n\\n', Math.floor(text.length / 2));
  target.focus();
  target.setSelectionRange(caret, caret);
  window.benchKeyTimes = [];
  target.addEventListener('keydown', () => {
    const start = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.benchKeyTimes.push(performance.now() - start), 0));
  });
  await new Promise((r) => setTimeout(r, 300));`;

// A plain text area in place of the editor's view, looking the same, holding the same text;
// false when the editor is a text area itself (an older build).
const PLAIN_TEXT_AREA = `
  const view = document.querySelector('.editor-pane .cm-editor');
  if (!view) return false;
  const area = document.createElement('textarea');
  area.id = 'bench-text-area';
  area.style.cssText = 'flex:1;min-height:0;width:100%;padding:1.5rem;border:none;outline:none;resize:none;'
    + 'font-family:"Cascadia Code","Consolas",monospace;font-size:.92rem;line-height:1.75;tab-size:2';
  area.value = document.getElementById('editor-textarea').value;
  view.style.display = 'none';
  view.after(area);
  return true;`;

async function keyTimes(driver, id) {
  await run(driver, ARM_KEY_TIMER, id);
  const target = await driver.findElement({ id });
  for (let press = 0; press < runs + 1; press += 1) {
    await target.sendKeys('x');
    await sleep(400);
  }
  await sleep(1000);
  // The first press also pays for the first layout around the caret.
  return (await driver.executeScript(() => window.benchKeyTimes)).slice(1);
}

async function typing() {
  console.log('== Typing: keystroke to painted (median of', runs, 'presses)');
  for (const [label, bytes, goal] of [['64 KiB', 64 * KIB, 50], ['1 MiB', MIB, 150]]) {
    const app = await startQuillmere();
    try {
      await app.driver.manage().setTimeouts({ script: 600000 });
      await run(app.driver, OPEN_IN_EDITOR, writeDocument(`typing-${bytes}.md`, bytes));
      const editor = median(await keyTimes(app.driver, 'editor-textarea'));
      const area = (await run(app.driver, PLAIN_TEXT_AREA)) ? median(await keyTimes(app.driver, 'bench-text-area')) : editor;
      console.log(`  ${label.padEnd(7)} editor ${editor.toFixed(0).padStart(5)} ms   plain text area ${area.toFixed(0).padStart(5)} ms`
        + `   editor/text area ${(editor / area).toFixed(2)}   editor/goal ${goal} ms ${(editor / goal).toFixed(2)}`);
    } finally {
      await app.stop();
    }
  }
}

// Keydown to the first task after the frame in which the preview holds the typed "Q", typed
// in the part of the text the preview shows (its first screen): the preview draws only what
// is near sight, and a change far from it is drawn when the preview comes to it.
const ARM_PREVIEW_TIMER = `
  const editor = document.getElementById('editor-textarea');
  const preview = document.getElementById('editor-preview');
  const text = editor.value;
  const caret = text.indexOf('\\n\\n', 200);
  editor.focus();
  editor.setSelectionRange(caret, caret);
  window.benchPreviewMs = null;
  editor.addEventListener('keydown', () => {
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!preview.textContent.includes('Q')) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => { window.benchPreviewMs = performance.now() - start; }, 0));
    });
    observer.observe(preview, { childList: true, subtree: true, characterData: true });
  }, { once: true });
  await new Promise((r) => setTimeout(r, 300));`;

async function preview() {
  console.log('== Preview: keystroke to painted in the live preview (median of', runs, 'runs)');
  for (const [label, bytes, delay] of [['5 KB', 5000, 180], ['1 MiB', MIB, 600]]) {
    const file = writeDocument(`preview-${bytes}.md`, bytes);
    const app = await startQuillmere();
    const times = [];
    try {
      await app.driver.manage().setTimeouts({ script: 600000 });
      for (let round = 0; round < runs; round += 1) {
        await run(app.driver, OPEN_IN_EDITOR, file);
        await run(app.driver, ARM_PREVIEW_TIMER);
        await app.driver.findElement({ id: 'editor-textarea' }).sendKeys('Q');
        const deadline = Date.now() + 60000;
        let ms = null;
        while (ms === null && Date.now() < deadline) {
          await sleep(50);
          ms = await app.driver.executeScript(() => window.benchPreviewMs);
        }
        times.push(ms ?? Infinity);
        await run(app.driver, `(await import('/main.js')).leaveEditMode();`);
      }
    } finally {
      await app.stop();
    }
    const ours = median(times);
    console.log(`  ${label.padEnd(7)} ${ours.toFixed(0).padStart(6)} ms, of which the wait after the last key ${delay} ms`
      + ' (ratio to the peers: bench/peers.sh, case key)');
  }
}

// The web process of a running program: the program's child of that name.
function webProcessOf(app) {
  const program = fs.readFileSync(path.join(app.scratch, 'exit-code.pid'), 'utf8').trim();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [, name, rest] = /^\d+ \((.*)\) (.*)$/s.exec(stat);
      if (name.startsWith('WebKitWebProc') && rest.split(' ')[1] === program) return entry;
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

function memoryMb(pid, field) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/${field === 'Pss' ? 'smaps_rollup' : 'status'}`, 'utf8');
    return Math.round(Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(text)[1]) / 1024);
  } catch {
    return null;
  }
}

// WebKit's allocator marks every stretch it gives back to the system apart from its
// neighbours, so a large heap that is freed in pieces ends up in many mappings; at the
// system's limit (vm.max_map_count) the web process stops making progress.
function mappingsOf(pid) {
  try {
    return `${fs.readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').length - 1} mappings of at most ${fs.readFileSync('/proc/sys/vm/max_map_count', 'utf8').trim()}`;
  } catch {
    return 'mappings unknown';
  }
}

function memoryOf(pid) {
  return `RSS ${memoryMb(pid, 'VmRSS')} MB, PSS ${memoryMb(pid, 'Pss')} MB, peak ${memoryMb(pid, 'VmHWM')} MB, ${mappingsOf(pid)}`;
}

// A timer that ticks every 5 ms in the page: its longest gap during a step is the longest
// stretch in which the page could not have taken a key press.
const INSTALL_GAP_TICKER = `
  window.benchGap = { last: performance.now(), longest: 0 };
  setInterval(() => {
    const now = performance.now();
    benchGap.longest = Math.max(benchGap.longest, now - benchGap.last);
    benchGap.last = now;
  }, 5);`;

// Keydown to the first task after the frame in which the live preview holds the typed "Q";
// only the nodes the update adds are read, since the text of the whole preview is long here.
const ARM_ADDED_PREVIEW_TIMER = `
  const editor = document.getElementById('editor-textarea');
  const preview = document.getElementById('editor-preview');
  window.benchPreviewMs = null;
  editor.addEventListener('keydown', () => {
    const start = performance.now();
    const observer = new MutationObserver((records) => {
      if (!records.some((record) => [...record.addedNodes].some((node) => node.textContent.includes('Q')))) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => { window.benchPreviewMs = performance.now() - start; }, 0));
    });
    observer.observe(preview, { childList: true, subtree: true });
  }, { once: true });`;

// The preview scrolled as a reader does: jumps, as a drag of the scroll bar gives, then a run of
// wheel-sized steps, each given its frames; the step's gap is the longest pause in it.
const SCROLL_PREVIEW = `
  const pane = document.querySelector('.editor-preview-scroll');
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const range = pane.scrollHeight - pane.clientHeight;
  for (const share of [0.1, 0.5, 0.9, 0.3, 0.7, 1, 0.45]) {
    pane.scrollTop = share * range;
    for (let i = 0; i < 3; i += 1) await frame();
  }
  for (let step = 0; step < 150; step += 1) {
    pane.scrollTop += 120;
    await frame();
  }
  pane.scrollTop = 0;
  await frame();`;

// Pointer down on the bold button to the first task after the frame that shows the change,
// over a word in the middle of the text.
const BOLD_FROM_TOOLBAR = `
  const editor = document.getElementById('editor-textarea');
  const text = editor.value;
  const word = text.indexOf('keystroke', Math.floor(text.length / 2));
  editor.focus();
  editor.setSelectionRange(word, word + 'keystroke'.length);
  await new Promise((r) => setTimeout(r, 300));
  const button = document.querySelector('#editor-format-toolbar .editor-format-bold');
  const start = performance.now();
  button.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
  button.click();
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const ms = performance.now() - start;
  const changed = document.getElementById('editor-textarea').value.slice(word, word + 13) === '**keystroke**';
  if (!changed) throw new Error('the bold command did not change the text');
  return Math.round(ms);`;

const SAVE_UNTIL_SAVED_STATUS = `
  const main = await import('/main.js');
  const status = document.getElementById('save-status');
  const start = performance.now();
  let shown = null;
  const observer = new MutationObserver(() => {
    if (shown === null && status.textContent === '刚刚保存') shown = performance.now() - start;
  });
  observer.observe(status, { childList: true, characterData: true, subtree: true });
  if (!(await main.saveMarkdown())) throw new Error('not saved');
  observer.disconnect();
  if (shown === null) throw new Error('no saved status');
  return Math.round(shown);`;

const HOST_SAVE = `
  const markdownContent = document.getElementById('editor-textarea').value;
  const start = performance.now();
  await hostBridge.callHostCommand('save_markdown_file', { filePath: args[0], markdownContent });
  return Math.round(performance.now() - start);`;

// Each step of a large document's life, from opening it to closing the window: how long it
// took, the longest gap of the page's timer during it, and the web process's peak memory.
async function large() {
  console.log('== Large documents: each step until it finishes (gap: the longest stretch the page was not answering)');
  const sizes = (process.env.BENCH_LARGE_SIZES ?? '20e6,50e6').split(',').map(Number);
  for (const bytes of sizes) {
    const label = `${bytes / 1e6} MB`;
    const file = writeDocument(`large-${bytes}.md`, bytes);
    const app = await startQuillmere();
    const { driver } = app;
    // Each figure as soon as it is known, so that a run stopped by hand still tells how far it got.
    console.log(`  ${label}:`);
    const report = (figure) => console.log(`    ${figure}`);
    let current = 'open';
    let webProcess = null;
    const gap = async () => Math.round(await driver.executeScript(() => {
      const longest = Math.max(window.benchGap.longest, performance.now() - window.benchGap.last);
      window.benchGap.longest = 0;
      window.benchGap.last = performance.now();
      return longest;
    }));
    const note = async (name, value) => {
      report(`${name} ${value}${webProcess ? `, gap ${await gap()} ms; ${memoryOf(webProcess)}` : ''}`);
    };
    const timed = async (body, ...args) => {
      const start = Date.now();
      await run(driver, body, ...args);
      return Date.now() - start;
    };
    try {
      await driver.manage().setTimeouts({ script: Number(process.env.BENCH_STEP_LIMIT_S ?? 1800) * 1000 });
      webProcess = null;
      const open = await timed(`if (!(await (await import('/main.js')).loadMarkdownFile(args[0]))) throw new Error('not loaded');`, file);
      webProcess = webProcessOf(app);
      await run(driver, INSTALL_GAP_TICKER);
      report(`open ${open} ms; ${memoryOf(webProcess)}`);

      current = 'entering the editor';
      const enterStart = Date.now();
      await run(driver, `await (await import('/main.js')).enterEditMode();`);
      const entered = Date.now() - enterStart;
      await run(driver, `const main = await import('/main.js'); await main.whenEditorPreviewDrawn?.();`);
      await note('enter editor', `${entered} ms (whole preview ${Date.now() - enterStart} ms)`);

      current = 'scrolling the preview';
      await note('scroll the preview', `${await timed(SCROLL_PREVIEW)} ms`);

      current = 'typing';
      await note('keystroke', `${median(await keyTimes(driver, 'editor-textarea')).toFixed(0)} ms`);
      await run(driver, `const main = await import('/main.js'); await main.whenEditorPreviewDrawn?.();`);
      await gap();

      current = 'keystroke to preview';
      // Typed where the preview shows, as in the preview section.
      await run(driver, `const editor = document.getElementById('editor-textarea');
        const caret = editor.value.indexOf('\\n\\n', 200);
        editor.focus();
        editor.setSelectionRange(caret, caret);
        document.querySelector('.editor-preview-scroll').scrollTop = 0;
        await (await import('/main.js')).whenEditorPreviewDrawn();`);
      await run(driver, ARM_ADDED_PREVIEW_TIMER);
      await driver.findElement({ id: 'editor-textarea' }).sendKeys('Q');
      let previewMs = null;
      for (const deadline = Date.now() + 600000; previewMs === null && Date.now() < deadline;) {
        await sleep(100);
        previewMs = await driver.executeScript(() => window.benchPreviewMs);
      }
      await note('keystroke to preview', previewMs === null ? 'did not show' : `${previewMs.toFixed(0)} ms`);

      current = 'undo';
      const undoable = await driver.executeScript(() => !document.getElementById('undo-edit-btn').disabled);
      const undo = await timed(`const editor = document.getElementById('editor-textarea');
        const before = editor.value.length;
        editor.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }));
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        if (${undoable} && editor.value.length === before) throw new Error('undo changed nothing');`);
      await note('undo', undoable ? `${undo} ms` : `not available (the history keeps one snapshot at this size), ${undo} ms`);

      current = 'the bold command';
      await note('bold from the toolbar', `${await run(driver, BOLD_FROM_TOOLBAR)} ms`);

      current = 'the close question';
      const askStart = Date.now();
      await driver.executeScript(() => window.close());
      await driver.wait(async () => (await driver.findElements({ css: '.safety-dialog' })).length > 0, 600000);
      const asked = Date.now() - askStart;
      await driver.executeScript(() => [...document.querySelectorAll('.safety-dialog-button')].find((b) => b.textContent === '取消').click());
      await driver.wait(async () => (await driver.findElements({ css: '.safety-dialog-overlay' })).length === 0, 60000);
      if ((await app.exited(500)) !== null) throw new Error('the window closed on cancel');
      await note('close with unsaved edits', `question after ${asked} ms, window kept on cancel`);

      current = 'saving';
      // The save alone: the preview of the last change has had its wait (1.2 s), the host's
      // parse and its drawing.
      await sleep(1500 + bytes / 1e4);
      await run(driver, `const main = await import('/main.js'); await main.whenEditorPreviewDrawn?.();`);
      await gap();
      // In turns, so that neither gains from coming second (a warm file, a collected heap).
      const saves = [];
      const hostSaves = [];
      for (let turn = 0; turn < 3; turn += 1) {
        hostSaves.push(await run(driver, HOST_SAVE, file));
        saves.push(await run(driver, SAVE_UNTIL_SAVED_STATUS));
      }
      const [save, hostSave] = [median(saves), median(hostSaves)];
      await note('save', `${save} ms (host's own save ${hostSave} ms, ratio ${(save / hostSave).toFixed(2)}, goal 2; `
        + `turns ${saves.join('/')} and ${hostSaves.join('/')} ms)`);

      current = 'leaving the editor';
      await note('leave', `${await timed(`(await import('/main.js')).leaveEditMode();
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));`)} ms`);
      current = 'the reading view after leaving';
      await note('reading view whole again', `${await timed(`await (await import('/main.js')).whenReadingViewDrawn();`)} ms`);
      report(`web process peak ${memoryMb(webProcess, 'VmHWM')} MB, now ${memoryMb(webProcess, 'Pss')} MB PSS, ${mappingsOf(webProcess)}`);

      current = 'entering the editor again';
      const againStart = Date.now();
      await run(driver, `await (await import('/main.js')).enterEditMode();`);
      const againEntered = Date.now() - againStart;
      await run(driver, `await (await import('/main.js')).whenEditorPreviewDrawn?.();`);
      await note('enter the editor again', `${againEntered} ms (whole preview ${Date.now() - againStart} ms)`);

      current = 'opening another document over unsaved edits';
      await run(driver, `const editor = document.getElementById('editor-textarea');
        editor.setRangeText('x', 0, 0, 'end');
        editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));`);
      const other = writeDocument('other.md', 5000);
      await note('open another document over unsaved edits', `${await timed(`const main = await import('/main.js');
        if (!(await main.loadMarkdownFile(args[0], { skipDirtyPrompt: true }))) throw new Error('not loaded');
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));`, other)} ms`);

      report(`web process peak ${memoryMb(webProcess, 'VmHWM')} MB before closing, ${mappingsOf(webProcess)}`);

      current = 'closing';
      const closeStart = Date.now();
      await driver.executeScript(() => window.close());
      const exitCode = await app.exited(600000);
      report(`close ${exitCode === null ? 'did not finish' : `${Date.now() - closeStart} ms`}`);
    } catch (error) {
      report(`${current} did not finish: ${error.message.split('\n')[0]}`);
      if (webProcess) report(`web process peak ${memoryMb(webProcess, 'VmHWM')} MB, ${mappingsOf(webProcess)}`);
    } finally {
      await app.stop();
    }
  }
}

// Editing cycles of one large document in one window: what the heap leaves behind after each
// (the mappings above all, which a long session must not drive to the system's limit).
async function cycles() {
  const cycleCount = 3;
  console.log(`== Editing cycles: enter the editor, type, save, leave, the reading view whole again (${cycleCount} cycles)`);
  for (const bytes of (process.env.BENCH_CYCLE_SIZES ?? '20e6').split(',').map(Number)) {
    const file = writeDocument(`cycles-${bytes}.md`, bytes);
    const app = await startQuillmere();
    const { driver } = app;
    console.log(`  ${bytes / 1e6} MB:`);
    let current = 'open';
    try {
      await driver.manage().setTimeouts({ script: Number(process.env.BENCH_STEP_LIMIT_S ?? 1800) * 1000 });
      await run(driver, `if (!(await (await import('/main.js')).loadMarkdownFile(args[0]))) throw new Error('not loaded');
        await (await import('/main.js')).whenReadingViewDrawn();`, file);
      const webProcess = webProcessOf(app);
      console.log(`    opened; ${memoryOf(webProcess)}`);
      for (let cycle = 1; cycle <= cycleCount; cycle += 1) {
        current = `cycle ${cycle}`;
        const start = Date.now();
        await run(driver, `const main = await import('/main.js');
          await main.enterEditMode();
          await main.whenEditorPreviewDrawn();
          const editor = document.getElementById('editor-textarea');
          const at = editor.value.indexOf('\\n\\n', Math.floor(editor.value.length * args[0]));
          editor.setRangeText('x', at, at, 'end');
          editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
          if (!(await main.saveMarkdown())) throw new Error('not saved');
          main.leaveEditMode();
          await main.whenReadingViewDrawn();`, cycle / (cycleCount + 1));
        console.log(`    cycle ${cycle} ${Date.now() - start} ms; ${memoryOf(webProcess)}`);
      }
    } catch (error) {
      console.log(`    ${current} did not finish: ${error.message.split('\n')[0]}`);
    } finally {
      await app.stop();
    }
  }
}

try {
  if (sections.includes('typing')) await typing();
  if (sections.includes('preview')) await preview();
  if (sections.includes('large')) await large();
  if (sections.includes('cycles')) await cycles();
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
