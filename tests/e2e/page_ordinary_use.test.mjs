// Faults of ordinary use: recent names shown as they are, a new document's first save giving
// it the controls of an opened file, sequence diagrams drawn as mermaid draws them, and the
// editor's pane label giving way in a narrow pane.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { By, Key } from 'selenium-webdriver';

import {
  eventually, inPage, loadDocument, openNativeWindow, startVisibleQuillmere, stopUnguarded, typeChosenPath, writeDocuments,
} from './harness.mjs';

async function startVisible(t) {
  const app = await startVisibleQuillmere();
  t.after(() => stopUnguarded(app));
  return app;
}

// The header's document controls that are shown.
const shownControls = (driver) => driver.executeScript(() => ['edit-btn', 'zoom-controls', 'export-button-group']
  .filter((id) => document.getElementById(id).style.display !== 'none'));

test('recent names and a new document\'s first save', async (t) => {
  const files = writeDocuments({ 'R&D <notes>.md': '# R&D\n', '<img src=x>.md': '# Image name\n' });
  const { driver } = await startVisible(t);

  await t.test('a recent entry shows its name and path exactly as they are', async () => {
    for (const file of Object.values(files)) assert.equal(await loadDocument(driver, file, { skipDirtyPrompt: true }), true);
    await driver.findElement(By.id('recent-files-btn')).click();
    const rows = await driver.executeScript(() => [...document.querySelectorAll('.recent-file-item')].map((row) => ({
      name: row.querySelector('.recent-file-name').textContent,
      tooltip: row.querySelector('.recent-file-name').title,
      path: row.querySelector('.recent-file-path').textContent,
      markup: row.querySelector('.recent-file-content').children.length + row.querySelectorAll('img').length,
    })));
    assert.deepEqual(rows.slice(0, 2), [
      { name: '<img src=x>.md', tooltip: files['<img src=x>.md'], path: files['<img src=x>.md'], markup: 2 },
      { name: 'R&D <notes>.md', tooltip: files['R&D <notes>.md'], path: files['R&D <notes>.md'], markup: 2 },
    ]);
    await driver.findElement(By.css('.recent-files-close')).click();
  });

  await t.test('after its first save a new document can be edited, zoomed and exported from the reading view', async () => {
    await inPage(driver, `return (await import('/main.js')).createNewMarkdown();`);
    assert.deepEqual(await shownControls(driver), []);
    await driver.findElement(By.css('.editor-pane #editor-textarea')).sendKeys('# First save');
    const target = path.join(path.dirname(files['R&D <notes>.md']), 'first.md');
    const chooser = await openNativeWindow(() => driver.findElement(By.id('save-markdown-btn')).click());
    await typeChosenPath(chooser, target);
    await eventually(() => driver.executeScript(() => document.getElementById('save-status').textContent), (text) => text === '刚刚保存');
    assert.equal(fs.readFileSync(target, 'utf8'), '# First save');

    await driver.findElement(By.id('close-editor-btn')).click();
    const view = await eventually(() => driver.executeScript(() => ({
      heading: document.querySelector('#markdown-content h1')?.textContent ?? null,
      edit: document.getElementById('edit-btn').textContent,
    })), (state) => state.heading === 'First save');
    assert.deepEqual(view, { heading: 'First save', edit: '编辑' });
    assert.deepEqual(await shownControls(driver), ['edit-btn', 'zoom-controls', 'export-button-group']);

    await driver.findElement(By.id('zoom-in-btn')).click();
    assert.equal(await driver.findElement(By.id('zoom-level')).getText(), '110%');
    await driver.findElement(By.id('edit-btn')).click();
    const editor = await eventually(() => driver.executeScript(() => ({
      shown: document.getElementById('edit-mode-container').style.display,
      text: document.getElementById('editor-textarea').value,
    })), (state) => state.shown === 'flex');
    assert.deepEqual(editor, { shown: 'flex', text: '# First save' });
  });
});

test('a sequence diagram is drawn as mermaid draws it: names centred in their boxes and filled black', async (t) => {
  const files = writeDocuments({
    'sequence.md': '# Sequence\n\n```mermaid\nsequenceDiagram\n    Alice->>Bob: Hello Bob, how are you?\n    Bob-->>Alice: Fine, thanks\n```\n',
  });
  const { driver } = await startVisible(t);
  assert.equal(await loadDocument(driver, files['sequence.md'], { skipDirtyPrompt: true }), true);
  const actors = await driver.executeScript(() => [...document.querySelectorAll('.mermaid-diagram-container g')]
    .filter((group) => group.querySelector(':scope > rect.actor') && group.querySelector(':scope > text.actor'))
    .map((group) => {
      const box = group.querySelector(':scope > rect.actor').getBoundingClientRect();
      const name = group.querySelector(':scope > text.actor');
      const shown = name.getBoundingClientRect();
      const style = getComputedStyle(name.querySelector('tspan') ?? name);
      return {
        name: name.textContent,
        offCentre: Math.round(Math.abs((shown.left + shown.right) / 2 - (box.left + box.right) / 2)),
        inside: shown.left >= box.left && shown.right <= box.right,
        fill: style.fill,
        stroke: style.stroke,
      };
    }));
  // Two actors, each drawn at the top and the bottom of the diagram.
  assert.equal(actors.length, 4);
  for (const actor of actors) {
    assert.ok(actor.offCentre <= 2, `${actor.name} is ${actor.offCentre}px off the centre of its box`);
    assert.deepEqual([actor.inside, actor.fill, actor.stroke], [true, 'rgb(0, 0, 0)', 'none'], actor.name);
  }
});

test('at a 20% split with a seven-digit count the pane label shortens with an ellipsis', async (t) => {
  const line = 'word '.repeat(19) + '\n';
  const files = writeDocuments({ 'long.md': line.repeat(Math.ceil(1_000_000 / line.length)) });
  const { driver } = await startVisible(t);
  await driver.manage().setTimeouts({ script: 60000 });
  assert.equal(await loadDocument(driver, files['long.md'], { skipDirtyPrompt: true }), true);
  await driver.findElement(By.id('edit-btn')).click();
  await eventually(() => driver.executeScript(() => document.getElementById('edit-mode-container').style.display), (shown) => shown === 'flex', 30000);
  // Entering the editor ends by focusing its text, which may come after the divider took the focus.
  await eventually(async () => {
    await driver.executeScript(() => document.getElementById('editor-resizer').focus());
    await driver.actions().sendKeys(Key.HOME).perform();
    return driver.executeScript(() => document.getElementById('editor-resizer').getAttribute('aria-valuenow'));
  }, (split) => split === '20');
  const heading = await driver.executeScript(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    const label = document.querySelector('.editor-pane-label');
    const toolbar = [...document.querySelectorAll('#editor-format-toolbar > *')]
      .filter((part) => part.getClientRects().length > 0)
      .map((part) => part.getBoundingClientRect());
    return {
      split: document.getElementById('editor-resizer').getAttribute('aria-valuenow'),
      count: document.getElementById('editor-character-count').textContent,
      labelEnd: box('.editor-pane-label').right,
      toolbarStart: Math.min(...toolbar.map((part) => part.left)),
      toolbarEnd: Math.max(...toolbar.map((part) => part.right)),
      countStart: box('#editor-character-count').left,
      countEnd: box('#editor-character-count').right,
      headingEnd: box('.editor-pane-heading').right,
      cut: label.scrollWidth > label.clientWidth,
      ellipsis: getComputedStyle(label).textOverflow,
    };
  });
  assert.equal(heading.split, '20');
  assert.match(heading.count, /^\d,\d{3},\d{3} 个字符$/);
  assert.ok(heading.labelEnd <= heading.toolbarStart, `the label ends at ${heading.labelEnd}, under the toolbar from ${heading.toolbarStart}`);
  assert.ok(heading.toolbarEnd <= heading.countStart, `the toolbar ends at ${heading.toolbarEnd}, over the count from ${heading.countStart}`);
  assert.ok(heading.countEnd <= heading.headingEnd, 'the count is whole');
  assert.deepEqual([heading.cut, heading.ellipsis], [true, 'ellipsis']);
});
