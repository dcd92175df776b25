// The reading view in the real program: what a loaded document shows, what its HTML
// may not do, where its links go, and the page's own dialog and close guard.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import {
  inPage, loadDocument, readRecordedUrls, startQuillmere, withRecordingBrowser, writeDocument,
} from './harness.mjs';

const READING_DOCUMENT = `# Reading view

## Second level

Some *text* with a [web link](https://example.com/from-quillmere) and a [jump to the end](#the-end) and a footnote[^note].

| Left | Centre | Right |
|:-----|:------:|------:|
| a | b | c |

- [x] finished task
- [ ] open task

\`\`\`javascript
function greet(name) {
  return 'hi ' + name;
}
\`\`\`

\`\`\`mermaid
graph TD
  A[Start] --> B[Done]
\`\`\`

\`\`\`mermaid
graph TD
  A[Start -->
\`\`\`

![a missing picture](missing-picture.png)

<script>window.documentScriptRan = true;</script>
<img src="also-missing.png" onerror="window.documentOnerrorRan = true">

${'Filler paragraph to make the view scroll.\n\n'.repeat(80)}
<p id="the-end">The end.</p>

[^note]: The footnote text.
`;

const READING = { name: 'reading.md' };

test('reading view', async (t) => {
  const browser = withRecordingBrowser();
  const app = await startQuillmere({ env: browser.env });
  t.after(async () => {
    await app.stop();
    browser.remove();
  });
  const { driver } = app;
  const file = writeDocument(READING_DOCUMENT, READING);
  assert.equal(await loadDocument(driver, file), true);

  await t.test('shows the document with its title', async () => {
    const view = await driver.executeScript(() => {
      const content = document.getElementById('markdown-content');
      const cells = [...content.querySelectorAll('tbody td')];
      return {
        title: document.title,
        welcomeShown: document.getElementById('welcome-screen').style.display !== 'none',
        headings: [...content.querySelectorAll('h1, h2')].map((h) => h.textContent),
        cellAlignment: cells.map((cell) => getComputedStyle(cell).textAlign),
        taskItems: [...content.querySelectorAll('li')].map((li) => li.textContent.trim()),
        checkBoxes: content.querySelectorAll('input').length,
        footnoteReference: content.querySelector('sup.footnote-reference a')?.textContent,
        footnoteText: content.querySelector('.footnote-definition p')?.textContent,
      };
    });
    assert.equal(view.title, 'Quillmere - reading.md');
    assert.equal(view.welcomeShown, false);
    assert.deepEqual(view.headings, ['Reading view', 'Second level']);
    assert.deepEqual(view.cellAlignment, ['left', 'center', 'right']);
    assert.deepEqual(view.taskItems, ['finished task', 'open task']);
    assert.equal(view.checkBoxes, 0);
    assert.equal(view.footnoteReference, '1');
    assert.equal(view.footnoteText, 'The footnote text.');
  });

  await t.test('colours code and draws diagrams, a broken one as an error box', async () => {
    const view = await driver.executeScript(() => {
      const content = document.getElementById('markdown-content');
      const code = content.querySelector('code.language-javascript');
      const error = content.querySelector('.mermaid-error');
      return {
        codeColoured: code.classList.contains('hljs') && code.querySelector('.hljs-keyword') !== null,
        drawnDiagrams: content.querySelectorAll('.mermaid-diagram-container svg').length,
        diagramHasScript: content.querySelector('.mermaid-diagram-container script, .mermaid-diagram-container [onclick]') !== null,
        errorTitle: error?.querySelector('strong')?.textContent,
        errorSummary: error?.querySelector('summary')?.textContent,
        errorSource: error?.querySelector('details code')?.textContent,
        errorSourceOpen: error?.querySelector('details')?.open,
        mermaidCodeLeft: content.querySelectorAll('code.language-mermaid').length,
        scratchLeftInBody: document.querySelectorAll('body > [id*="mermaid-diagram-"]').length,
      };
    });
    assert.equal(view.codeColoured, true);
    assert.equal(view.drawnDiagrams, 1);
    assert.equal(view.diagramHasScript, false);
    assert.equal(view.errorTitle, '📊 Mermaid 图表渲染失败');
    assert.equal(view.errorSummary, '显示图表源码');
    assert.equal(view.errorSource, 'graph TD\n  A[Start -->\n');
    assert.equal(view.errorSourceOpen, false);
    assert.equal(view.mermaidCodeLeft, 0);
    assert.equal(view.scratchLeftInBody, 0);
  });

  await t.test('missing images show their notice, document scripts never run', async () => {
    const view = await driver.executeScript(() => {
      const notices = [...document.querySelectorAll('#markdown-content .image-error-notice')];
      return {
        notices: notices.map((notice) => [...notice.children].map((line) => line.textContent)),
        scriptRan: window.documentScriptRan ?? false,
        onerrorRan: window.documentOnerrorRan ?? false,
        scriptsInView: document.querySelectorAll('#markdown-content script').length,
      };
    });
    assert.equal(view.notices.length, 2);
    assert.deepEqual(view.notices[0].slice(0, 2), ['📷 图片加载失败', 'a missing picture']);
    assert.match(view.notices[0][2], /\/missing-picture\.png$/);
    assert.equal(view.notices[1][1], '无图片说明');
    assert.equal(view.scriptRan, false);
    assert.equal(view.onerrorRan, false);
    assert.equal(view.scriptsInView, 0);
  });

  await t.test('an in-page anchor scrolls and stays in the page', async () => {
    const before = await driver.executeScript(() => document.getElementById('velloquin').scrollTop);
    await driver.findElement({ css: 'a[href="#the-end"]' }).click();
    await driver.wait(async () =>
      (await driver.executeScript(() => document.getElementById('velloquin').scrollTop)) > before, 5000);
  });

  await t.test('an https link reaches the system browser', async () => {
    await driver.executeScript(() => document.getElementById('velloquin').scrollTo(0, 0));
    await driver.findElement({ css: 'a[href="https://example.com/from-quillmere"]' }).click();
    await driver.wait(() => readRecordedUrls(browser).length > 0, 10000);
    // This link alone: the anchor clicked before it handed nothing to the browser.
    assert.deepEqual(readRecordedUrls(browser), ['https://example.com/from-quillmere']);
    assert.match(await driver.getCurrentUrl(), /index\.html/);
  });

  await t.test('diagrams are drawn below 524,288 UTF-16 code units of Markdown, not from there', async () => {
    const diagram = '```mermaid\ngraph TD\n  A --> B\n```\n\n';
    const cases = [
      { length: 524287, drawn: 1, code: 0 },
      { length: 524288, drawn: 0, code: 1 },
    ];
    for (const c of cases) {
      const filler = 'x'.repeat(c.length - diagram.length - 1) + '\n';
      const large = writeDocument(diagram + filler, READING);
      assert.equal(await loadDocument(driver, large), true);
      const view = await driver.executeScript(() => {
        const content = document.getElementById('markdown-content');
        const code = content.querySelector('code.language-mermaid');
        return {
          drawn: content.querySelectorAll('.mermaid-diagram-container').length,
          code: content.querySelectorAll('code.language-mermaid').length,
          coloured: code ? code.classList.contains('hljs') : false,
        };
      });
      assert.deepEqual(view, { drawn: c.drawn, code: c.code, coloured: false }, `length ${c.length}`);
    }
  });

  await t.test('a failed read shows the failure box with the host message as text', async () => {
    const missing = path.join(path.dirname(file), 'absent.md');
    assert.equal(await loadDocument(driver, missing), false);
    const view = await driver.executeScript(() => {
      const box = document.querySelector('#markdown-content .load-failure');
      return { heading: box?.querySelector('h3')?.textContent, message: box?.querySelector('p')?.textContent, title: document.title };
    });
    const refusal = await inPage(driver, `return hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });`, missing);
    assert.equal(view.heading, '文件加载失败');
    assert.equal(typeof refusal.rejected, 'string');
    assert.equal(view.message, refusal.rejected);
    assert.equal(view.title, 'Quillmere - reading.md');
  });
});

test('page shell', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  const { driver } = app;

  await t.test('Escape answers the three-choice dialog with cancel', async () => {
    await driver.executeScript(() => {
      window.dialogAnswer = undefined;
      import('/main.js').then(({ showThreeChoiceDialog }) => showThreeChoiceDialog({
        title: '<b>标题</b>',
        message: '说明',
        choices: [
          { value: 'keep', label: '保留', kind: 'secondary' },
          { value: 'go', label: '继续', kind: 'primary' },
        ],
      })).then((answer) => { window.dialogAnswer = answer; });
    });
    const dialog = await driver.wait(async () => (await driver.findElements({ css: '.safety-dialog' }))[0], 5000);
    assert.equal(await dialog.findElement({ css: 'h2' }).getText(), '<b>标题</b>');
    assert.equal(await driver.switchTo().activeElement().getText(), '继续');
    await driver.actions().sendKeys('\uE00C').perform();
    await driver.wait(() => driver.executeScript(() => window.dialogAnswer !== undefined), 5000);
    assert.equal(await driver.executeScript(() => window.dialogAnswer), 'cancel');
    assert.equal((await driver.findElements({ css: '.safety-dialog-overlay' })).length, 0);
  });

  await t.test('a choice button answers with its value', async () => {
    const answer = await inPage(driver, `
      const { showThreeChoiceDialog } = await import('/main.js');
      const pending = showThreeChoiceDialog({
        title: 't',
        message: 'm',
        choices: [{ value: 'first', label: 'A' }, { value: 'second', label: 'B', kind: 'danger' }],
      });
      document.querySelector('.safety-dialog-button.danger').click();
      return pending;`);
    assert.equal(answer.value, 'second');
  });

  await t.test('the lazy loader shares a pending load, retries after a failure and gives what the script provides', async () => {
    const result = await inPage(driver, `
      const { loadLocalScript } = await import('/main.js');
      const first = loadLocalScript('/vendor/absent.js', () => false);
      const second = loadLocalScript('/vendor/absent.js', () => false);
      const shared = first === second;
      const failure = await first.catch((error) => error.message);
      const retry = await loadLocalScript('/vendor/absent.js', () => false).catch((error) => error.message);
      const notReady = await loadLocalScript('/document-view/syntax-highlighting.js', () => false).catch((error) => error.message);
      const ready = await loadLocalScript('/never-requested.js', () => 'the library');
      return {
        shared,
        failure,
        retry,
        notReady,
        ready,
        elements: document.querySelectorAll('script[src="/vendor/absent.js"]').length,
        neverRequested: document.querySelectorAll('script[src="/never-requested.js"]').length,
      };`);
    assert.deepEqual(result.value, {
      shared: true,
      failure: '组件加载失败：/vendor/absent.js',
      retry: '组件加载失败：/vendor/absent.js',
      notReady: '组件未就绪：/document-view/syntax-highlighting.js',
      ready: 'the library',
      elements: 2,
      neverRequested: 0,
    });
  });
});

test('closing without unsaved edits closes at once', async (t) => {
  const app = await startQuillmere();
  t.after(() => app.stop());
  await app.driver.close();
  const code = await app.exited(10000);
  assert.equal(code, 0);
});
