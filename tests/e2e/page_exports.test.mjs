// Zoom, find and the exports in the real program: keys and buttons as a user presses them,
// native save dialogs answered with xdotool, and the files the exports write.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import PizZip from 'pizzip';
import { By, Key } from 'selenium-webdriver';

import {
  eventually, inPage, loadDocument, saveThroughDialog, startQuillmere, writeDocument,
} from './harness.mjs';

const DOCUMENT = `# Export & check

Alpha paragraph with **bold alpha** inside.

- first alpha item
- second item

1. one
2. two

> quoted alpha

\`\`\`js
const alpha = 1;
\`\`\`

#### Fourth level

| a | b |
|---|---|
| 1 | 2 |
`;

async function pressKeys(driver, ...keys) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys(...keys).keyUp(Key.CONTROL).perform();
}

function zoomState(driver) {
  return driver.executeScript(() => ({
    level: document.getElementById('zoom-level').textContent,
    transform: document.getElementById('markdown-content').style.transform,
    inDisabled: document.getElementById('zoom-in-btn').disabled,
    outDisabled: document.getElementById('zoom-out-btn').disabled,
  }));
}

test('zoom, find and exports', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  const file = writeDocument(DOCUMENT, { name: 'plan.md' });
  assert.equal(await loadDocument(driver, file), true);

  await t.test('zoom keys and buttons change the level between 50 and 200', async () => {
    await pressKeys(driver, '=');
    assert.deepEqual(await zoomState(driver), { level: '110%', transform: 'scale(1.1)', inDisabled: false, outDisabled: false });
    for (let i = 0; i < 9; i++) await driver.findElement(By.id('zoom-in-btn')).click();
    await pressKeys(driver, '+');
    assert.deepEqual(await zoomState(driver), { level: '200%', transform: 'scale(2)', inDisabled: true, outDisabled: false });
    await pressKeys(driver, '0');
    assert.equal((await zoomState(driver)).level, '100%');
    for (let i = 0; i < 6; i++) await pressKeys(driver, '-');
    assert.deepEqual(await zoomState(driver), { level: '50%', transform: 'scale(0.5)', inDisabled: false, outDisabled: true });
    await driver.findElement(By.id('zoom-reset-btn')).click();
    assert.equal((await zoomState(driver)).level, '100%');
  });

  await t.test('the zoomed box stays centred in the view and never needs horizontal scrolling', async () => {
    const layout = () => driver.executeScript(() => {
      const viewer = document.getElementById('velloquin');
      const box = document.getElementById('markdown-content').getBoundingClientRect();
      const view = viewer.getBoundingClientRect();
      return {
        scrolls: viewer.scrollWidth > viewer.clientWidth,
        offCentre: Math.round(Math.abs(box.left + box.width / 2 - (view.left + viewer.clientWidth / 2))),
      };
    });
    const window = driver.manage().window();
    const wide = await window.getRect();
    try {
      for (const width of [wide.width, 820]) {
        await window.setRect({ width });
        for (const [level, presses] of [[50, 5], [100, 0], [200, 10]]) {
          await pressKeys(driver, '0');
          for (let i = 0; i < presses; i++) await pressKeys(driver, level < 100 ? '-' : '=');
          assert.equal((await zoomState(driver)).level, `${level}%`);
          assert.deepEqual(await layout(), { scrolls: false, offCentre: 0 }, `${level}% in a window ${width} wide`);
        }
      }
    } finally {
      await window.setRect({ width: wide.width });
      await pressKeys(driver, '0');
    }
  });

  await t.test('Ctrl+F finds every match, Enter and Shift+Enter step with wrapping, Escape closes', async () => {
    await pressKeys(driver, 'f');
    const input = await driver.findElement(By.css('.search-dialog .search-input'));
    await input.sendKeys('ALPHA');
    const counter = () => driver.findElement(By.css('.search-counter')).getText();
    assert.equal(await counter(), '1/5');
    const marks = await driver.executeScript(() => [...document.querySelectorAll('.search-highlight')]
      .map((mark) => [mark.textContent, mark.getAttribute('data-search-result'), mark.classList.contains('search-highlight-current')]));
    assert.deepEqual(marks.map(([text]) => text), ['Alpha', 'alpha', 'alpha', 'alpha', 'alpha']);
    assert.deepEqual(marks.map(([, n, current]) => [n, current]),
      [['0', true], ['1', false], ['2', false], ['3', false], ['4', false]]);
    await input.sendKeys(Key.SHIFT, Key.ENTER, Key.SHIFT);
    assert.equal(await counter(), '5/5');
    await input.sendKeys(Key.ENTER);
    assert.equal(await counter(), '1/5');
    await input.sendKeys(Key.ENTER);
    assert.equal(await counter(), '2/5');
    assert.equal(await driver.executeScript(() => document.querySelector('.search-highlight-current').dataset.searchResult), '1');

    await input.sendKeys(Key.ESCAPE);
    const closed = await driver.executeScript(() => ({
      shown: getComputedStyle(document.querySelector('.search-dialog')).display !== 'none',
      marks: document.querySelectorAll('.search-highlight').length,
      field: document.querySelector('.search-input').value,
      firstParagraphNodes: document.querySelector('#markdown-content p').childNodes.length,
    }));
    assert.deepEqual(closed, { shown: false, marks: 0, field: '', firstParagraphNodes: 3 });

    // Reopened, the restored text gives the same matches; a refused text empties the field.
    await pressKeys(driver, 'f');
    await input.sendKeys('alpha');
    assert.equal(await counter(), '1/5');
    await input.sendKeys('data:');
    assert.equal(await input.getAttribute('value'), '');
    assert.equal(await counter(), '');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.equal(await driver.executeScript(() => document.querySelector('.search-dialog').style.display), 'none');
  });

  await t.test('the HTML export writes the reading view as rendered through the save dialog', async () => {
    const target = path.join(app.scratch, 'exported.html');
    await saveThroughDialog(() => driver.findElement(By.id('export-main-btn')).click(), target);
    const html = fs.readFileSync(target, 'utf8');
    assert.match(html, /^<!DOCTYPE html>\n<html lang="en">\n/);
    assert.match(html, /<title>plan\.md<\/title>/);
    assert.match(html, /<h1[^>]*>Export &amp; check<\/h1>/);
    assert.match(html, /<span class="hljs-keyword">const<\/span>/, 'code colouring of the view is kept');
    assert.match(html, /\.search-highlight-current \{/, 'the page rules are copied');
    assert.match(html, /<p>Generated from plan\.md on .+<\/p>/);
    assert.ok(html.endsWith('</html>'));
  });

  await t.test('the Word export writes a .docx whose document holds the text on disk', async () => {
    const target = path.join(app.scratch, 'exported.docx');
    await driver.findElement(By.id('export-dropdown-btn')).click();
    assert.equal(await driver.executeScript(() => document.getElementById('export-dropdown-menu').classList.contains('show')), true);
    await saveThroughDialog(() => driver.findElement(By.id('export-docx-btn')).click(), target);
    assert.equal(await driver.executeScript(() => document.getElementById('export-dropdown-menu').classList.contains('show')), false);
    const zip = new PizZip(fs.readFileSync(target));
    const xml = zip.file('word/document.xml').asText();
    const texts = [...xml.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]);
    assert.deepEqual(texts, ['plan', 'Export &amp; check', 'Alpha paragraph with bold alpha inside.', 'first alpha item',
      'second item', 'one', 'two', '\nquoted alpha\n', 'const alpha = 1;\n', 'Fourth level']);
    assert.match(xml, /<w:pStyle w:val="Heading3"\/><w:spacing w:after="200" w:before="300"\/><\/w:pPr><w:r><w:t[^>]*>Fourth level/);
  });

  // A web view under automation never emits "print", so the GTK print dialog (which shows
  // for a user) does not open here: the print call returns at once.
  await t.test('printing unzooms the view with the print styles and restores both a second later', async () => {
    for (let i = 0; i < 5; i++) await pressKeys(driver, '=');
    assert.equal((await zoomState(driver)).level, '150%');
    await driver.findElement(By.id('export-dropdown-btn')).click();
    await driver.findElement(By.id('print-pdf-btn')).click();
    const state = () => driver.executeScript(() => ({
      level: document.getElementById('zoom-level').textContent,
      printStyles: document.getElementById('print-styles')?.textContent.startsWith('@media print') ?? false,
      menuOpen: document.getElementById('export-dropdown-menu').classList.contains('show'),
    }));
    assert.deepEqual(await state(), { level: '100%', printStyles: true, menuOpen: false });
    const restored = await eventually(state, (now) => now.level === '150%');
    assert.deepEqual(restored, { level: '150%', printStyles: false, menuOpen: false });
  });

  await t.test('printing from the editor leaves the editor and its text off paper', async () => {
    await driver.findElement(By.id('edit-btn')).click();
    await driver.findElement(By.id('export-dropdown-btn')).click();
    await driver.findElement(By.id('print-pdf-btn')).click();
    // The print styles, applied to the screen as paper would get them.
    const printed = await driver.executeScript(() => {
      document.getElementById('print-styles').sheet.cssRules[0].media.mediaText = 'all';
      return {
        editor: getComputedStyle(document.getElementById('edit-mode-container')).display,
        reading: getComputedStyle(document.getElementById('velloquin')).display,
        header: getComputedStyle(document.querySelector('.header')).display,
      };
    });
    assert.deepEqual(printed, { editor: 'none', reading: 'block', header: 'none' });
    const printStylesGone = () => driver.executeScript(() => document.getElementById('print-styles') === null);
    assert.equal(await eventually(printStylesGone, (gone) => gone), true);
    await driver.findElement(By.id('close-editor-btn')).click();
  });

  await t.test('each file path keeps its zoom for the run; content without a path shows at 100', async () => {
    const other = writeDocument('```mermaid\ngraph TD\n  Zebra --> Done\n```\n\nhalf**bold** text\n', { name: 'other.md' });
    await driver.findElement(By.id('zoom-reset-btn')).click();
    for (let i = 0; i < 5; i++) await pressKeys(driver, '=');
    assert.equal(await loadDocument(driver, other), true);
    assert.equal((await zoomState(driver)).level, '100%');

    // Diagram text and a term split by formatting are not found.
    await pressKeys(driver, 'f');
    const input = await driver.findElement(By.css('.search-dialog .search-input'));
    const counter = () => driver.findElement(By.css('.search-counter')).getText();
    assert.equal(await driver.executeScript(() => document.querySelectorAll('.mermaid-diagram-container svg').length), 1);
    await input.sendKeys('Zebra');
    assert.equal(await counter(), '0/0');
    await input.clear();
    await input.sendKeys('halfbold');
    assert.equal(await counter(), '0/0');

    assert.equal(await loadDocument(driver, file), true);
    assert.equal(await driver.executeScript(() => document.querySelector('.search-dialog').style.display), 'none', 'a load closes the find bar');
    assert.equal((await zoomState(driver)).level, '150%');
    await inPage(driver, `return (await import('/main.js')).loadMarkdownContent('# Dropped', 'dropped.md');`);
    assert.equal((await zoomState(driver)).level, '100%');
  });
});

test('in the dark theme the editor keeps its light look and the HTML export stays light', async (t) => {
  const app = await startQuillmere({ env: { GTK_THEME: 'Adwaita:dark' } });
  t.after(() => app.stop());
  const { driver } = app;
  const file = writeDocument(`${DOCUMENT}| 3 | 4 |\n\nSome \`inline code\` too.\n`, { name: 'dark.md' });
  assert.equal(await loadDocument(driver, file), true);
  assert.equal(await driver.executeScript(() => matchMedia('(prefers-color-scheme: dark)').matches), true);

  await driver.findElement(By.id('edit-btn')).click();
  await driver.wait(() => driver.executeScript(() => document.querySelector('#editor-preview pre') !== null), 5000);
  const looks = await driver.executeScript(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    return {
      inlineCode: style('#editor-preview p code').backgroundColor,
      codeBlock: style('#editor-preview pre').backgroundColor,
      evenRow: style('#editor-preview tr:nth-child(even)').backgroundColor,
      save: style('#save-markdown-btn').backgroundImage,
      done: [style('#close-editor-btn').backgroundColor, style('#close-editor-btn').color],
    };
  });
  assert.deepEqual(looks, {
    inlineCode: 'rgb(248, 249, 250)',
    codeBlock: 'rgb(248, 249, 250)',
    evenRow: 'rgb(248, 249, 250)',
    save: 'linear-gradient(135deg, rgb(5, 150, 105), rgb(4, 120, 87))',
    done: ['rgb(255, 255, 255)', 'rgb(55, 65, 81)'],
  });
  await driver.findElement(By.id('close-editor-btn')).click();

  const target = path.join(app.scratch, 'dark.html');
  await saveThroughDialog(() => driver.findElement(By.id('export-main-btn')).click(), target);
  const html = fs.readFileSync(target, 'utf8');
  assert.doesNotMatch(html, /prefers-color-scheme: dark/);
  assert.ok(html.includes('rgb(215, 58, 73)'), 'the light code colours are copied');
  assert.ok(!html.includes('rgb(255, 123, 114)'), 'the dark code colours are not');
});

test('document ids do not stand in for the page\'s libraries', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;
  const ids = ['mermaid', 'PizZip', 'docx', 'docxReady', 'generateDocxFromMarkdown', 'hljs', 'highlightJsReady', 'DOMPurify'];
  const file = writeDocument([
    '# Clobber',
    '',
    ...ids.map((id) => `<a id="${id}" href="#x">${id}</a>`),
    '<img id="mermaid" alt="" src="data:,">',
    '',
    '```mermaid\ngraph TD\n  Start --> Done\n```',
    '',
    '```js\nconst kept = 1;\n```',
    '',
  ].join('\n'), { name: 'clobber.md' });
  assert.equal(await loadDocument(driver, file), true);
  const view = await driver.executeScript(() => ({
    diagrams: document.querySelectorAll('#markdown-content .mermaid-diagram-container svg').length,
    coloured: document.querySelectorAll('#markdown-content .hljs-keyword').length,
  }));
  assert.deepEqual(view, { diagrams: 1, coloured: 1 });

  const target = path.join(app.scratch, 'clobber.docx');
  await driver.findElement(By.id('export-dropdown-btn')).click();
  await saveThroughDialog(() => driver.findElement(By.id('export-docx-btn')).click(), target);
  const xml = new PizZip(fs.readFileSync(target)).file('word/document.xml').asText();
  assert.match(xml, /<w:t[^>]*>Clobber<\/w:t>/);
});

// The program with 3,000 paragraphs "Alpha beta gamma <i>." open and the find bar shown.
async function findInLongDocument(t) {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const paragraphs = Array.from({ length: 3000 }, (_, i) => `Alpha beta gamma ${i}.`);
  assert.equal(await loadDocument(app.driver, writeDocument(`${paragraphs.join('\n\n')}\n`, { name: 'long.md' })), true);
  await pressKeys(app.driver, 'f');
  return app.driver;
}

// Page script that types into the find field as input events, as fast as a script can.
const FIND_FIELD = `
  // The whole document's elements: those drawn and those the view keeps out of the page.
  const { documentRoots } = await import('/document-view/document-view.js');
  const inDocument = (selector) => [...documentRoots(document.getElementById('markdown-content'))]
    .flatMap((root) => (root.querySelectorAll ? [...root.querySelectorAll(selector)] : []));
  const input = document.querySelector('.search-dialog .search-input');
  const counter = document.querySelector('.search-counter');
  const type = (text) => {
    input.value = text;
    input.dispatchEvent(new InputEvent('input', { inputType: 'insertText' }));
  };
  // Waits until done() holds, looking after every task, so that no slice of the search goes unseen.
  const channel = new MessageChannel();
  const until = async (done) => {
    for (const deadline = Date.now() + 20000; !done() && Date.now() < deadline;) {
      await new Promise((resolve) => {
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
      });
    }
  };`;

// Page script: `scrolled(to)` moves the reading view to `to(view)` and gives way once the page
// has had the scroll event and the frame after it.
const SCROLLED = `
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const scrolled = async (to) => {
    const view = document.getElementById('velloquin');
    const seen = new Promise((resolve) => view.addEventListener('scroll', resolve, { once: true }));
    const before = view.scrollTop;
    view.scrollTop = to(view);
    if (view.scrollTop !== before) await seen;
    await nextFrame();
  };`;

test('a long search leaves the field free: a newer term replaces it, and closing restores the text', async (t) => {
  const driver = await findInLongDocument(t);
  const typed = await inPage(driver, `${FIND_FIELD}
    type('a');
    // The marks come in slices: when the first ones are there, not all 15,000 are.
    const marked = () => inDocument('.search-highlight').length;
    await until(() => marked() > 0);
    const markedAtFirst = marked();
    type('al');
    // Done when the newer term's marks are all in place and none of the older term's is left.
    const settled = () => {
      const marks = inDocument('.search-highlight');
      return marks.length === 3000 && marks.every((mark) => mark.textContent === 'Al');
    };
    await until(settled);
    const marks = inDocument('.search-highlight');
    return {
      partlyMarkedAtFirst: markedAtFirst > 0 && markedAtFirst < 3000 * 5,
      counter: counter.textContent,
      marks: marks.length,
      texts: [...new Set(marks.map((mark) => mark.textContent))],
      numbered: marks.every((mark, i) => mark.dataset.searchResult === String(i)),
    };`);
  assert.deepEqual(typed.value, { partlyMarkedAtFirst: true, counter: '1/3000', marks: 3000, texts: ['Al'], numbered: true });

  // Closing puts back the marks in sight at once and the others in the frames that follow.
  await inPage(driver, `${SCROLLED}
    await scrolled((view) => view.scrollHeight / 2);`);
  await driver.findElement(By.css('.search-dialog .search-input')).sendKeys(Key.ESCAPE);
  const inSight = await driver.executeScript(() => [...document.querySelectorAll('.search-highlight')]
    .filter((mark) => {
      const { top, bottom } = mark.getBoundingClientRect();
      return bottom >= 0 && top <= window.innerHeight;
    }).length);
  assert.equal(inSight, 0);
  const restored = async () => (await inPage(driver, `${FIND_FIELD}
    return inDocument('p').every((p, i) => p.childNodes.length === 1 && p.textContent === 'Alpha beta gamma ' + i + '.');`)).value;
  assert.equal(await eventually(restored, (value) => value === true, 20000), true);
});

test('find in a long document: the last match at once, and a changed document counted anew', async (t) => {
  const driver = await findInLongDocument(t);
  const TYPE = `${FIND_FIELD}${SCROLLED}
    const marks = () => inDocument('.search-highlight');
    const numbered = () => marks().every((mark, i) => mark.dataset.searchResult === String(i));`;

  await t.test('Shift+Enter from the first match goes to the last without marking every match before it', async () => {
    const result = await inPage(driver, `${TYPE}
      type('a');
      await until(() => counter.textContent === '1/15000');
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', shiftKey: true, bubbles: true }));
      const current = document.querySelector('.search-highlight-current');
      const atOnce = {
        counter: counter.textContent,
        current: [current.dataset.searchResult, current.parentElement.textContent],
        partlyMarked: marks().length < 15000,
      };
      await until(() => marks().length === 15000);
      const currents = [...document.querySelectorAll('.search-highlight-current')];
      return { atOnce, marks: marks().length, numbered: numbered(), currents: currents.map((mark) => mark.dataset.searchResult) };`);
    assert.deepEqual(result.value, {
      atOnce: { counter: '15000/15000', current: ['14999', 'Alpha beta gamma 2999.'], partlyMarked: true },
      marks: 15000,
      numbered: true,
      currents: ['14999'],
    });
  });

  await t.test('text added to the document under a far mark is found by the next search, the old match once', async () => {
    // The last paragraph's whole text is the match, so its mark is all that stands for it.
    const result = await inPage(driver, `${TYPE}
      type('Alpha beta gamma 2999.');
      await until(() => counter.textContent === '1/1');
      // The view glides to the match; once it rests there, it is taken back to the top.
      const view = document.getElementById('velloquin');
      const inSight = (element) => {
        const { top, bottom } = element.getBoundingClientRect();
        return bottom >= 0 && top <= window.innerHeight;
      };
      for (let last = null, deadline = Date.now() + 20000; Date.now() < deadline;) {
        const resting = marks().length === 1 && inSight(marks()[0]) && view.scrollTop === last;
        if (resting) break;
        last = view.scrollTop;
        await nextFrame();
      }
      await scrolled(() => 0);
      const content = document.getElementById('markdown-content');
      const added = document.createElement('p');
      added.textContent = 'Late: Alpha beta gamma 2999.';
      content.append(added);
      type('Alpha beta gamma 2999');
      await until(() => marks().length === 2);
      const found = { counter: counter.textContent, numbered: numbered(), texts: marks().map((mark) => mark.parentElement.textContent) };
      added.remove();
      type('');
      return found;`);
    assert.deepEqual(result.value, { counter: '1/2', numbered: true, texts: ['Alpha beta gamma 2999.', 'Late: Alpha beta gamma 2999.'] });
  });
});
