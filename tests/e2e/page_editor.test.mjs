// The editor in the real program: entering it, the live preview, undo and redo from the
// keyboard, the format toolbar, the split that outlives a restart and the close guard.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { Key } from 'selenium-webdriver';

import { HISTORY_MERGE_WINDOW_MS } from '../../src/rules/editor-history.js';
import { chunkCollector } from '../../src/rules/preview-blocks.js';
import {
  afterHostRoundTrip, inPage, openInEditor, pressUntilClosed, startQuillmere, TIMER_PROBE, visibleWindows, writeDocument,
} from './harness.mjs';

const DOCUMENT = '# Editor test\n\nsome words here\n';
const NOTES = { name: 'notes.md' };

// A program whose editor is left at the end of the test, so that no close question holds its window.
async function startLeavingEditor(t) {
  const app = await startQuillmere();
  t.after(async () => {
    await inPage(app.driver, `return (await import('/main.js')).leaveEditMode();`).catch(() => {});
    await app.stop();
  });
  await app.driver.manage().setTimeouts({ script: 120000 });
  return app;
}

const editorText = (driver) => driver.executeScript(() => document.getElementById('editor-textarea').value);

// Page code that makes the preview's pane taller than the whole preview, so that every chunk is
// near sight and shows its content, and waits for the frames that bring them back.
const PREVIEW_ALL_IN_SIGHT = `
  const tallPane = document.querySelector('.editor-preview-scroll');
  tallPane.style.flex = 'none';
  tallPane.style.height = (3 * tallPane.scrollHeight + 1000) + 'px';
  for (let i = 0; i < 3; i += 1) await new Promise((r) => requestAnimationFrame(r));
  // The blocks come into sight and are drawn.
  await (await import('/main.js')).whenEditorPreviewDrawn();`;

test('editor', async (t) => {
  const app = await startQuillmere();
  const { driver } = app;
  t.after(async () => {
    // Unsaved edits would make the close guard hold the window that the driver closes.
    await driver.executeScript((clean) => {
      const editor = document.getElementById('editor-textarea');
      editor.value = clean;
      editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText' }));
    }, DOCUMENT).catch(() => {});
    await app.stop();
  });
  const file = writeDocument(DOCUMENT, NOTES);
  await openInEditor(driver, file);
  const textarea = await driver.findElement({ id: 'editor-textarea' });

  await t.test('entering the editor shows the clean text and its preview', async () => {
    const view = await driver.executeScript(() => ({
      text: document.getElementById('editor-textarea').value,
      caret: document.getElementById('editor-textarea').selectionStart,
      focused: document.activeElement.id,
      heading: document.querySelector('#editor-preview h1')?.textContent,
      editor: document.getElementById('edit-mode-container').style.display,
      reading: document.getElementById('velloquin').style.display,
      editButton: document.getElementById('edit-btn').textContent,
      name: document.getElementById('editor-file-name').textContent,
      status: document.getElementById('save-status').textContent,
      saveDisabled: document.getElementById('save-markdown-btn').disabled,
      count: document.getElementById('editor-character-count').textContent,
      undoDisabled: document.getElementById('undo-edit-btn').disabled,
      title: document.title,
    }));
    assert.deepEqual(view, {
      text: DOCUMENT,
      caret: 0,
      focused: 'editor-textarea',
      heading: 'Editor test',
      editor: 'flex',
      reading: 'none',
      editButton: '完成',
      name: 'notes.md',
      status: '已保存',
      saveDisabled: true,
      count: `${DOCUMENT.length} 个字符`,
      undoDisabled: true,
      title: 'Quillmere - notes.md',
    });
  });

  // The entry waits for the host's rendering of the preview; a reload after an outside change
  // enters the same way, while the reader may be typing.
  await t.test('a caret put in while the preview of the entry is drawn stays where it was put', async () => {
    const caret = await inPage(driver, `
      const main = await import('/main.js');
      main.leaveEditMode();
      const entered = main.enterEditMode();
      const editor = document.getElementById('editor-textarea');
      editor.focus();
      editor.setSelectionRange(editor.value.length, editor.value.length);
      await entered;
      return [editor.selectionStart, editor.value.length, document.activeElement.id];`);
    assert.deepEqual(caret, { value: [DOCUMENT.length, DOCUMENT.length, 'editor-textarea'] });
  });

  await t.test('typing marks the document dirty at once and renders after the pause', async () => {
    const right = await inPage(driver, `
      const editor = document.getElementById('editor-textarea');
      const preview = document.getElementById('editor-preview');
      editor.setRangeText('\\n## Added heading\\n', editor.value.length, editor.value.length, 'end');
      editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
      const before = { title: document.title, status: document.getElementById('save-status').dataset.state,
        rendered: preview.querySelector('h2') !== null };
      const deadline = Date.now() + 10000;
      while (!preview.querySelector('h2') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      return { before, after: preview.querySelector('h2')?.textContent };`);
    assert.deepEqual(right.value, {
      before: { title: '* Quillmere - notes.md', status: 'unsaved', rendered: false },
      after: 'Added heading',
    });

    // Typing the text back to the clean version clears the dirty state.
    await inPage(driver, `
      const editor = document.getElementById('editor-textarea');
      editor.value = args[0];
      editor.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward', bubbles: true }));`, DOCUMENT);
    const clean = await driver.executeScript(() => [document.title, document.getElementById('save-status').textContent,
      document.getElementById('save-markdown-btn').disabled]);
    assert.deepEqual(clean, ['Quillmere - notes.md', '已保存', true]);
  });

  await t.test('Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo typed steps', async () => {
    await driver.executeScript(() => {
      const editor = document.getElementById('editor-textarea');
      editor.focus();
      editor.setSelectionRange(editor.value.length, editor.value.length);
    });
    // The page's clock stands still while a run is typed and jumps past the pause that still
    // merges typing into one step between the runs, however slowly the keys arrive.
    const setClock = (at) => driver.executeScript((ms) => {
      window.realPerformanceNow ??= performance.now.bind(performance);
      window.clockBase ??= window.realPerformanceNow();
      performance.now = () => window.clockBase + ms;
    }, at);
    await setClock(0);
    await textarea.sendKeys('abc');
    await setClock(HISTORY_MERGE_WINDOW_MS + 1);
    await textarea.sendKeys('def');
    await driver.executeScript(() => { performance.now = window.realPerformanceNow; });
    assert.equal(await editorText(driver), DOCUMENT + 'abcdef');

    const press = (...keys) => driver.actions().keyDown(Key.CONTROL).sendKeys(...keys).keyUp(Key.CONTROL).perform();
    await press('z');
    assert.equal(await editorText(driver), DOCUMENT + 'abc');
    await press('z');
    assert.equal(await editorText(driver), DOCUMENT);
    await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('z').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    assert.equal(await editorText(driver), DOCUMENT + 'abc');
    await press('y');
    assert.equal(await editorText(driver), DOCUMENT + 'abcdef');
    assert.equal(await driver.executeScript(() => document.getElementById('redo-edit-btn').disabled), true);
    assert.equal(await driver.executeScript(() => document.title), '* Quillmere - notes.md');
  });

  await t.test('Tab inserts two spaces and keeps the focus', async () => {
    await textarea.sendKeys(Key.TAB);
    const state = await driver.executeScript(() => [document.getElementById('editor-textarea').value, document.activeElement.id]);
    assert.deepEqual(state, [DOCUMENT + 'abcdef  ', 'editor-textarea']);
  });

  await t.test('the bold button wraps the selection, and undo gives back text and selection', async () => {
    const start = DOCUMENT.indexOf('words');
    await driver.executeScript((from) => {
      const editor = document.getElementById('editor-textarea');
      editor.focus();
      editor.setSelectionRange(from, from + 'words'.length);
    }, start);
    const before = await editorText(driver);
    await driver.findElement({ css: '[data-format-command="bold"]' }).click();
    const after = await driver.executeScript(() => {
      const editor = document.getElementById('editor-textarea');
      return [editor.value, editor.value.slice(editor.selectionStart, editor.selectionEnd), document.activeElement.id];
    });
    assert.deepEqual(after, [before.replace('words', '**words**'), 'words', 'editor-textarea']);

    await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    const undone = await driver.executeScript(() => {
      const editor = document.getElementById('editor-textarea');
      return [editor.value, editor.selectionStart, editor.selectionEnd];
    });
    assert.deepEqual(undone, [before, start, start + 'words'.length]);
  });

  await t.test('a heading menu item formats the line; Escape closes an open menu onto its trigger', async () => {
    await driver.executeScript(() => document.getElementById('editor-textarea').setSelectionRange(0, 0));
    const trigger = await driver.findElement({ id: 'format-heading-btn' });
    await trigger.click();
    assert.equal(await trigger.getAttribute('aria-expanded'), 'true');
    await driver.findElement({ css: '#format-heading-menu [data-format-command="heading-2"]' }).click();
    assert.equal((await editorText(driver)).split('\n')[0], '## Editor test');
    assert.equal(await driver.executeScript(() => document.getElementById('format-heading-menu').hidden), true);

    await trigger.click();
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    const closed = await driver.executeScript(() => [document.getElementById('format-heading-menu').hidden,
      document.activeElement.id]);
    assert.deepEqual(closed, [true, 'format-heading-btn']);
  });

  await t.test('a close request with unsaved edits asks, and Escape keeps the window and the edits', async () => {
    const edits = await editorText(driver);
    await driver.executeScript(() => window.close());
    const dialog = await driver.wait(async () => (await driver.findElements({ css: '.safety-dialog' }))[0], 5000);
    assert.equal(await dialog.findElement({ css: 'h2' }).getText(), '保存对 Markdown 文件的修改吗？');
    const labels = await driver.executeScript(() => [...document.querySelectorAll('.safety-dialog-button')].map((b) => b.textContent));
    assert.deepEqual(labels, ['保存并关闭', '放弃修改', '取消']);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements({ css: '.safety-dialog-overlay' })).length === 0, 5000);
    await afterHostRoundTrip(driver);
    assert.equal(await app.exited(0), null);
    assert.equal(await editorText(driver), edits);
  });

  await t.test('leaving with unsaved edits and answering Cancel stays in the editor', async () => {
    const known = visibleWindows();
    await driver.findElement({ id: 'close-editor-btn' }).click();
    const question = await driver.wait(async () => visibleWindows().find((id) => !known.includes(id)), 10000);
    assert.equal(await pressUntilClosed(question, 'Escape'), true);
    await afterHostRoundTrip(driver);
    const state = await driver.executeScript(() => [document.getElementById('edit-mode-container').style.display,
      document.getElementById('edit-btn').textContent]);
    assert.deepEqual(state, ['flex', '完成']);
  });
});

test('the split outlives a restart', async (t) => {
  const first = await startQuillmere();
  t.after(() => first.stop());
  await openInEditor(first.driver, writeDocument(DOCUMENT, NOTES));
  const divider = await first.driver.findElement({ id: 'editor-resizer' });
  await first.driver.executeScript(() => document.getElementById('editor-resizer').focus());
  await first.driver.actions().sendKeys(Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT).perform();
  const stored = await first.driver.executeScript(() => [localStorage.getItem('quillmere_editorSplit'),
    document.getElementById('editor-workspace').style.getPropertyValue('--editor-split')]);
  assert.deepEqual(stored, ['44', '44%']);
  assert.equal(await divider.getAttribute('aria-valuenow'), '44');
  await first.stop();

  const second = await startQuillmere({ env: { LOCALAPPDATA: first.appData } });
  t.after(() => second.stop());
  // The split is applied by the start-up routine, which may still be running.
  await second.driver.wait(() => second.driver.executeScript(
    () => document.getElementById('editor-workspace').style.getPropertyValue('--editor-split') !== ''), 5000);
  const applied = await second.driver.executeScript(() => [
    document.getElementById('editor-workspace').style.getPropertyValue('--editor-split'),
    document.getElementById('editor-resizer').getAttribute('aria-valuenow'),
  ]);
  assert.deepEqual(applied, ['44%', '44']);
});

// The controls on screen that a click at their middle does not reach.
function coveredControls(driver, selector) {
  return driver.executeScript((selector) => [...document.querySelectorAll(selector)]
    .filter((control) => control.getClientRects().length > 0)
    .map((control) => {
      const box = control.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return [control.id || control.title, control.contains(hit)];
    })
    .filter(([, reached]) => !reached), selector);
}

test('fixed-position content stays inside the reading view and the live preview', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  const overlay = '<a href="https://example.com/" style="position:fixed;top:0;left:0;width:100vw;height:100vh;'
    + 'z-index:2147483647;opacity:0.01">.</a>';
  const file = writeDocument(`# Covered\n\n${overlay}\n`, NOTES);
  const loaded = await inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0]);`, file);
  assert.equal(loaded.value, true);
  // Also before the zoom's scale is set, as while a first document's diagrams load.
  await driver.executeScript(() => { document.getElementById('markdown-content').style.transform = ''; });
  assert.deepEqual(await coveredControls(driver, '.header button'), []);

  await openInEditor(driver, file);
  const controls = '.editor-toolbar button, #editor-format-toolbar button, #editor-textarea';
  assert.ok(await driver.executeScript((s) => document.querySelectorAll(s).length, controls) >= 10);
  assert.deepEqual(await coveredControls(driver, controls), []);

  await driver.findElement({ id: 'close-editor-btn' }).click();
  assert.equal(await driver.executeScript(() => document.getElementById('edit-mode-container').style.display), 'none');
});

test('a preview update replaces the blocks around the change and keeps the rest', async (t) => {
  const { driver } = await startLeavingEditor(t);
  const paragraphs = Array.from({ length: 400 }, (_, i) => `Paragraph number ${i}.`);
  await openInEditor(driver, writeDocument(`# Long\n\n${paragraphs.join('\n\n')}\n`, NOTES));
  const updated = await inPage(driver, `${PREVIEW_ALL_IN_SIGHT}
    const preview = document.getElementById('editor-preview');
    const first = preview.querySelector('h1');
    const last = preview.lastElementChild;
    const editor = document.getElementById('editor-textarea');
    const at = editor.value.indexOf('number 200.') + 'number 200'.length;
    editor.setRangeText(' typed', at, at, 'end');
    editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
    const deadline = Date.now() + 5000;
    while (!preview.textContent.includes('number 200 typed') && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 50));
    }
    const paragraphs = preview.querySelectorAll('p');
    return {
      typed: paragraphs[200].textContent,
      count: paragraphs.length,
      keptFirst: preview.querySelector('h1') === first,
      keptLast: preview.lastElementChild === last,
      order: [...paragraphs].every((p, i) => p.textContent.startsWith('Paragraph number ' + i)),
    };`);
  assert.deepEqual(updated.value, { typed: 'Paragraph number 200 typed.', count: 400, keptFirst: true, keptLast: true, order: true });
});

// A fence left open, as while one types a new code block, made the rest of the document one
// block, laid out again on every keystroke: 2 s each at 3 MB.
test('a long code block shows in pieces that join into its text, and typing in it redraws one piece', async (t) => {
  const { driver } = await startLeavingEditor(t);
  const lines = Array.from({ length: 6000 }, (_, i) => `line ${i} of the block left open`);
  await openInEditor(driver, writeDocument(`# Code\n\n~~~\n${lines.join('\n')}\n`, NOTES));
  const result = await inPage(driver, `
    const main = await import('/main.js');
    await main.whenEditorPreviewDrawn();
    ${PREVIEW_ALL_IN_SIGHT}
    const preview = document.getElementById('editor-preview');
    const pieces = () => [...preview.querySelectorAll('pre')];
    const before = pieces();
    const joined = (list) => list.map((pre) => pre.textContent).join('');
    const editor = document.getElementById('editor-textarea');
    const at = editor.value.indexOf('line 3000 ') + 'line 3000'.length;
    editor.setRangeText(' typed', at, at, 'end');
    editor.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
    const deadline = Date.now() + 10000;
    while (!preview.textContent.includes('line 3000 typed') && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 50));
    }
    await main.whenEditorPreviewDrawn();
    const after = pieces();
    const kept = new Set(before);
    return {
      pieces: before.length,
      ends: [before[0].classList.contains('code-piece-first'), before.at(-1).classList.contains('code-piece-last')],
      textBefore: joined(before) === args[0],
      textAfter: joined(after) === args[0].replace('line 3000 ', 'line 3000 typed '),
      redrawn: after.filter((pre) => !kept.has(pre)).length,
    };`, `${lines.join('\n')}\n`);
  const { pieces, redrawn, ...rest } = result.value;
  assert.ok(pieces > 5, `${pieces} pieces`);
  assert.ok(redrawn >= 1 && redrawn <= 2, `${redrawn} pieces drawn anew`);
  assert.deepEqual(rest, { ends: [true, true], textBefore: true, textAfter: true });
});

test('a long document enters the editor at its first screen, each time, and its preview follows in slices', async (t) => {
  const { driver } = await startLeavingEditor(t);
  const hostile = [
    '<p onclick="window.ran = 2">before</p><script>window.ran = 1</script>',
    '<table><tr><td>cell</td></tr><b>fostered</b></table>',
    '<b>bold<p>misnested</b> paragraph</p>',
    '<svg><g onload="window.ran = 3"><text>svg text</text></g></svg>',
    '<a href="javascript:alert(1)">bad link</a><a href="https://example.com" data-x="1">good link</a>',
    '<p>unclosed paragraph',
  ].join('\n');
  // Longer than a piece of the parser's input: what comes after the first piece still goes
  // into the bold text that the parser moves out of the table. Its words make the bold text
  // end a chunk by itself, so that the chunk would be drawn as soon as it is handed out.
  const word = Array.from({ length: 1000 }, (_, k) => `word${k} `)
    .find((candidate) => chunkCollector().add(`<b>${candidate.repeat(100)}`, null) !== null);
  const fostered = `<table><b>${word.repeat(10000)}<iframe src="https://example.com"></iframe>bold</b></table>`;
  const sections = 3000;
  const text = Array.from({ length: sections }, (_, i) => `## Section ${i}\n\nSome *words* in section ${i}.\n\n${i % 10 === 0 ? `${hostile}\n\n` : ''}`
    + (i % 1000 === 505 ? `${fostered}\n\n` : '')).join('');
  const result = await inPage(driver, `${TIMER_PROBE}
    const main = await import('/main.js');
    if (!(await main.loadMarkdownFile(args[0]))) throw new Error('not loaded');
    const preview = document.getElementById('editor-preview');
    // The blocks put in so far, each with its box.
    const probe = startTimerProbe(() => preview.children.length);
    await main.enterEditMode();
    // Entering again after leaving draws the preview anew as well.
    await main.whenEditorPreviewDrawn();
    main.leaveEditMode();
    await main.enterEditMode();
    const atEntry = preview.querySelectorAll('h2').length;
    const paneBottom = preview.parentElement.getBoundingClientRect().bottom;
    const screenFilled = preview.lastElementChild.getBoundingClientRect().bottom >= paneBottom;
    await main.whenEditorPreviewDrawn();
    const headingsSeenByTimers = probe.stop().samples;
    // Far chunks come back from what they kept.
    ${PREVIEW_ALL_IN_SIGHT}
    const html = await hostBridge.callHostCommand('parse_markdown', { markdownContent: document.getElementById('editor-textarea').value });
    const drawn = [...preview.children].map((box) => box.innerHTML).join('');
    return { atEntry, screenFilled, headings: preview.querySelectorAll('h2').length, same: drawn === main.sanitizeHTML(html),
      stages: new Set(headingsSeenByTimers).size, ran: window.ran ?? null, frames: preview.querySelectorAll('iframe').length };`, writeDocument(text, NOTES));
  const { atEntry, stages, ...rest } = result.value;
  assert.ok(atEntry > 0 && atEntry < sections, `${atEntry} headings when entering resolved`);
  assert.ok(stages > 1, `timers saw ${stages} stages of the preview's cutting`);
  assert.deepEqual(rest, { screenFilled: true, headings: sections, same: true, ran: null, frames: 0 });
});

test('an outside change to a long document in the editor brings the editor back at its first screen', async (t) => {
  const { driver } = await startLeavingEditor(t);
  const sections = 4000;
  const longText = (word) => Array.from({ length: sections }, (_, i) => `## Section ${i}\n\n${word} *words* in section ${i}.\n\n`).join('');
  const file = writeDocument(longText('Some'), NOTES);
  const result = await inPage(driver, `
    const main = await import('/main.js');
    if (!(await main.loadMarkdownFile(args[0]))) throw new Error('not loaded');
    await main.enterEditMode();
    await main.whenEditorPreviewDrawn();
    return true;`, file);
  assert.equal(result.value, true);
  fs.writeFileSync(file, longText('Other'));
  const seen = await inPage(driver, `
    const editor = document.getElementById('editor-textarea');
    const reading = document.getElementById('markdown-content');
    const { documentState } = await import('/shell/document-state.js');
    // Looked at after every task, so that no slice of the reading view's drawing goes unseen.
    const channel = new MessageChannel();
    const nextTask = () => new Promise((resolve) => {
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(null);
    });
    for (const deadline = Date.now() + 60000; Date.now() < deadline; await nextTask()) {
      if (documentState.isEditMode && editor.value.startsWith('## Section 0\\n\\nOther')) {
        return { readingHeadings: reading.querySelectorAll('h2').length };
      }
    }
    return { readingHeadings: null };`);
  const { readingHeadings } = seen.value;
  assert.ok(readingHeadings !== null && readingHeadings < sections, `${readingHeadings} headings in the reading view when the editor came back`);
});

test('a long preview shows the right text wherever it is scrolled to, at the places a preview laid out whole has', async (t) => {
  const { driver } = await startLeavingEditor(t);
  const sections = 3000;
  const text = Array.from({ length: sections }, (_, i) => `## Section ${i}\n\nSome *words* in section ${i}.\n\n`
    + (i % 7 === 0 ? '> a quote\n>\n> - with a list\n\n' : '')).join('');
  const result = await inPage(driver, `
    const main = await import('/main.js');
    const editor = await import('/areas/editor.js');
    const frames = async (count) => {
      for (let i = 0; i < count; i += 1) await new Promise((r) => requestAnimationFrame(r));
    };
    if (!(await main.loadMarkdownFile(args[0]))) throw new Error('not loaded');
    await main.enterEditMode();
    await main.whenEditorPreviewDrawn();
    await frames(3);
    const lock = document.getElementById('scroll-sync-btn');
    if (lock.getAttribute('aria-pressed') !== 'true') lock.click();
    const preview = document.getElementById('editor-preview');
    const pane = preview.parentElement;
    // The text at the top left of the preview's visible part.
    const textInSight = () => {
      const box = pane.getBoundingClientRect();
      const content = preview.getBoundingClientRect();
      for (let y = box.top + 4; y < box.bottom; y += 8) {
        const found = document.elementFromPoint(content.left + 40, y)?.closest('h2, p');
        if (found && preview.contains(found)) return found.textContent;
      }
      return null;
    };
    const scroller = editor.editorScroller;
    const places = [];
    // Each place twice: the first look draws and measures what is there.
    for (const share of [0.5, 0.5, 0.93, 0.93, 0.2, 0.2, 1, 1]) {
      scroller.scrollTop = share * (scroller.scrollHeight - scroller.clientHeight);
      await frames(4);
      places.push({ share, top: pane.scrollTop, text: textInSight() });
    }

    // An edit far from sight is in the preview when it is scrolled to.
    const area = document.getElementById('editor-textarea');
    const at = area.value.indexOf('in section 2600.') + 'in section 2600'.length;
    const isTyped = (node) => node.textContent.includes('section 2600 typed');
    const typedIn = new Promise((resolve) => {
      const observer = new MutationObserver((records) => {
        if (!records.some((record) => [...record.addedNodes].some(isTyped))) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(preview, { childList: true, subtree: true });
    });
    area.setRangeText(' typed', at, at, 'end');
    area.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
    await Promise.race([typedIn, new Promise((r) => setTimeout(r, 10000))]);
    await main.whenEditorPreviewDrawn();
    // Scrolled down to as a reader would, a screen at a time.
    let typed = null;
    for (let top = 0.75 * pane.scrollHeight; !typed && top < pane.scrollHeight; top += pane.clientHeight / 2) {
      pane.scrollTop = top;
      await frames(2);
      typed = [...preview.querySelectorAll('p')].find(isTyped);
    }
    typed?.scrollIntoView({ block: 'center' });
    await frames(4);
    const rect = typed?.getBoundingClientRect();
    const typedShown = Boolean(typed) && document.elementFromPoint(rect.left + 5, rect.top + rect.height / 2)?.closest('p') === typed;

    // The same text laid out whole, drawn through the one-piece sanitiser.
    const { sanitizeHTML } = await import('/document-view/sanitiser.js');
    preview.innerHTML = sanitizeHTML(await hostBridge.callHostCommand('parse_markdown', { markdownContent: area.value }));
    const whole = [];
    for (const place of places.filter((_, index) => index % 2 === 1)) {
      pane.scrollTop = place.top;
      await frames(2);
      whole.push({ share: place.share, top: pane.scrollTop, text: textInSight() });
    }
    return { places, whole, typedShown };`,
  writeDocument(text, NOTES));
  const { places, whole, typedShown } = result.value;
  assert.ok(places.every((place) => /^(Section \d+|Some words in section \d+\.)$/.test(place.text ?? '')), JSON.stringify(places));
  // The blocks not drawn yet stand at estimated heights: a share of the range shows about the
  // text the whole layout shows there.
  const sectionOf = (place) => Number(/\d+/.exec(place.text)[0]);
  places.filter((_, index) => index % 2 === 1).forEach((place, index) => {
    assert.ok(Math.abs(sectionOf(place) - sectionOf(whole[index])) <= 0.05 * sections, `${JSON.stringify(place)} against ${JSON.stringify(whole[index])}`);
  });
  assert.equal(typedShown, true);
});

// The preview parses again only the part of the host's HTML around a change, where the parser
// holds nothing open at both ends; raw HTML that leaves it holding something (a <style>, a
// <div> left open) makes the rest one part, which is parsed whole.
test('edits anywhere in a long document show as the one-piece sanitiser shows them, parsing only around the change', async (t) => {
  const { driver } = await startLeavingEditor(t);
  const raw = {
    300: '<table><b>fostered</b><tr><td>cell</td></tr></table>\n\n',
    1500: '<details><summary>more</summary>\n\nhidden *text*\n\n</details>\n\n',
    2200: '<style>p { color: red }</style>\n\n',
  };
  const text = Array.from({ length: 3000 }, (_, i) => `## Section ${i}\n\nSome *words* in section ${i}.\n\n${raw[i] ?? ''}`).join('');
  await openInEditor(driver, writeDocument(text, NOTES));
  const result = await inPage(driver, `
    const main = await import('/main.js');
    const { sanitizeHTML } = await import('/document-view/sanitiser.js');
    await main.whenEditorPreviewDrawn();
    ${PREVIEW_ALL_IN_SIGHT}
    const preview = document.getElementById('editor-preview');
    const area = document.getElementById('editor-textarea');
    // How much HTML the parser is given.
    let written = 0;
    const write = Document.prototype.write;
    Document.prototype.write = function (...parts) {
      written += parts.join('').length;
      return write.apply(this, parts);
    };
    const typedAfter = (words) => (text) => {
      const at = text.indexOf(words) + words.length;
      return [' typed', at, at];
    };
    const steps = [
      { name: 'near the top', change: typedAfter('in section 10.'), shows: () => preview.textContent.includes('section 10. typed') },
      { name: 'past the style', change: typedAfter('in section 2900.'), shows: () => preview.textContent.includes('section 2900. typed') },
      { name: 'a div left open', change: (text) => ['<div class="left-open">\\n\\n', text.indexOf('## Section 1200\\n'), text.indexOf('## Section 1200\\n')],
        shows: () => preview.querySelector('.left-open') !== null },
      { name: 'before the open div', change: typedAfter('in section 50.'), shows: () => preview.textContent.includes('section 50. typed') },
      { name: 'the div closed again', change: (text) => ['', text.indexOf('<div class="left-open">'), text.indexOf('## Section 1200\\n')],
        shows: () => preview.querySelector('.left-open') === null },
      { name: 'in the middle', change: typedAfter('in section 1800.'), shows: () => preview.textContent.includes('section 1800. typed') },
      { name: 'a long stretch taken out', change: (text) => ['', text.indexOf('## Section 300\\n'), text.indexOf('## Section 700\\n')],
        shows: () => !preview.textContent.includes('Section 500') },
      { name: 'a long stretch put back', change: () => [args[0].slice(args[0].indexOf('## Section 300\\n'), args[0].indexOf('## Section 700\\n')),
        area.value.indexOf('## Section 700\\n'), area.value.indexOf('## Section 700\\n')], shows: () => preview.textContent.includes('Section 500') },
    ];
    const seen = [];
    try {
      for (const step of steps) {
        written = 0;
        area.setRangeText(...step.change(area.value), 'end');
        area.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
        for (const deadline = Date.now() + 30000; !step.shows() && Date.now() < deadline;) {
          await new Promise((r) => setTimeout(r, 20));
        }
        await main.whenEditorPreviewDrawn();
        const html = await hostBridge.callHostCommand('parse_markdown', { markdownContent: area.value });
        const drawn = [...preview.children].map((box) => box.innerHTML).join('');
        seen.push({ name: step.name, same: drawn === sanitizeHTML(html), parsedShare: written / html.length });
      }
    } finally {
      Document.prototype.write = write;
    }
    return seen;`, text);
  const seen = result.value;
  assert.deepEqual(seen.map(({ name, same }) => ({ name, same })), seen.map(({ name }) => ({ name, same: true })));
  // The HTML is about seven parts long; the parts past a <style> are one.
  const parsed = Object.fromEntries(seen.map(({ name, parsedShare }) => [name, parsedShare]));
  const most = { 'near the top': 0.35, 'past the style': 0.5, 'before the open div': 0.35, 'in the middle': 0.35 };
  for (const [name, share] of Object.entries(most)) assert.ok(parsed[name] < share, `${name}: ${parsed[name]} of the HTML parsed`);
});
