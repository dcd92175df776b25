// Long and costly documents in the real program: the first screen comes before the rest,
// the page answers while the rest is cut into blocks, only what is near sight is drawn, and
// find and the export act on the whole document.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { By } from 'selenium-webdriver';

import {
  inPage, saveThroughDialog, startQuillmere, TIMER_PROBE, writeDocument,
} from './harness.mjs';

const section = (index) => `## Section ${index}\n\nA paragraph with the word needle and some *emphasis*.\n\n\`\`\`javascript\nconst value${index} = ${index};\n\`\`\`\n\n`;

test('long and costly documents', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-long-'));
  const app = await startQuillmere();
  t.after(async () => {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 120000 });
  const sections = 4000;
  const long = writeDocument(Array.from({ length: sections }, (_, index) => section(index + 1)).join(''), { name: 'long.md', folder });

  await t.test('the first screen is drawn before the rest of a long document', async () => {
    const result = await inPage(driver, `
      const { loadMarkdownFile } = await import('/main.js');
      const content = document.getElementById('markdown-content');
      let atFirstScreen = null;
      const loaded = await loadMarkdownFile(args[0], {
        onFirstScreen: () => {
          const viewer = document.getElementById('velloquin').getBoundingClientRect();
          atFirstScreen = {
            headings: content.querySelectorAll('h2').length,
            screenFilled: content.getBoundingClientRect().bottom >= viewer.bottom,
            editShown: document.getElementById('edit-btn').style.display !== 'none',
          };
        },
      });
      const { documentMarkup } = await import('/document-view/document-view.js');
      return {
        loaded,
        atFirstScreen,
        headings: documentMarkup(content).split('<h2').length - 1,
        drawnHeadings: content.querySelectorAll('h2').length,
        drawnCode: content.querySelectorAll('pre code').length,
        coloured: content.querySelectorAll('code.hljs').length,
      };`, long);
    const { loaded, atFirstScreen, headings, drawnHeadings, drawnCode, coloured } = result.value;
    assert.equal(loaded, true);
    assert.ok(atFirstScreen, 'the first screen was announced');
    assert.equal(atFirstScreen.screenFilled, true);
    assert.equal(atFirstScreen.editShown, true);
    assert.ok(atFirstScreen.headings > 0 && atFirstScreen.headings < sections, `${atFirstScreen.headings} headings at the first screen`);
    assert.equal(headings, sections);
    assert.ok(drawnHeadings < sections / 2, `${drawnHeadings} headings drawn far from sight`);
    assert.ok(drawnCode > 0 && coloured === drawnCode, `${coloured} of ${drawnCode} drawn blocks coloured`);
  });

  await t.test('a timer runs between slices and find counts matches in the whole document', async () => {
    const result = await inPage(driver, `${TIMER_PROBE}
      const { loadMarkdownFile } = await import('/main.js');
      const content = document.getElementById('markdown-content');
      // The blocks cut so far, each with its box.
      const probe = startTimerProbe(() => content.children.length);
      const loaded = loadMarkdownFile(args[0], {
        onFirstScreen: () => {
          document.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true }));
          const input = document.querySelector('.search-input');
          input.value = 'needle';
          input.dispatchEvent(new Event('input'));
        },
      });
      await loaded;
      const headingsSeenByTimers = probe.stop().samples;
      // The search itself goes on in steps of its own after the drawing.
      const counterText = () => document.querySelector('.search-counter').textContent;
      for (let waited = 0; counterText() === '0/0' && waited < 20000; waited += 50) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      const counter = counterText();
      document.querySelector('.search-close').click();
      return { counter, distinctCounts: new Set(headingsSeenByTimers).size };`, long);
    assert.equal(result.value.counter, `1/${sections}`);
    assert.ok(result.value.distinctCounts > 1, `timers saw ${result.value.distinctCounts} stages of the cutting`);
  });

  await t.test('the sliced drawing gives the markup of the one-piece sanitiser', async (t) => {
    const hostile = [
      '<p onclick="window.ran = 2">before</p><script>window.ran = 1</script>',
      '<table><tr><td>cell</td></tr><b>fostered</b></table>',
      '<b>bold<p>misnested</b> paragraph</p>',
      '<svg><g onload="window.ran = 3"><text>svg text</text></g></svg>',
      '<math><mi>x</mi><mtext><b title="t" onclick="window.ran = 6">math text</b></mtext></math>',
      '<template><b onclick="window.ran = 5">template</b></template>',
      '<div>&lt;b text <!-- comment --></div><!-- markup <b>in</b> a comment -->',
      '<div id="cookie" name="x"><form><input name="attributes"></form></div>',
      '<a href="javascript:alert(1)">bad link</a><a href="https://example.com" data-x="1">good link</a>',
      '<details open><summary>more</summary><iframe src="https://example.com"></iframe>text</details>',
      '<pre><code class="language-nothing">not coloured</code></pre>',
      '<p>unclosed paragraph',
    ].join('\n');
    // Elements left open hold the rest of the document; one of them closes halfway.
    const opened = '<div class="outer" onclick="window.ran = 4">\n\n<blockquote id="quote">\n\n<ul><li>open item\n\n';
    const repeated = (closeHalfway) => Array.from({ length: 400 }, (_, index) => `${closeHalfway && index === 200 ? '</blockquote>\n\n' : ''}${hostile}\n\n`).join('');
    const cases = [
      { name: 'at the top level', markdown: `Leading paragraph\n\n${repeated(false)}The last words.\n` },
      { name: 'inside elements left open', markdown: `Leading paragraph\n\n${opened}${repeated(true)}The last words.\n` },
    ];
    for (const [index, { name, markdown }] of cases.entries()) {
      await t.test(name, async () => {
        // A file of its own: the one shown before is watched, and writing it would reload it.
        const file = writeDocument(markdown, { name: `hostile-${index}.md`, folder });
        const result = await inPage(driver, `
          const { loadMarkdownFile, sanitizeHTML } = await import('/main.js');
          const { documentMarkup } = await import('/document-view/document-view.js');
          const content = document.getElementById('markdown-content');
          const loaded = await loadMarkdownFile(args[0]);
          const { html } = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
          return { loaded, same: documentMarkup(content) === sanitizeHTML(html), ran: window.ran ?? null };`, file);
        assert.deepEqual(result.value, { loaded: true, same: true, ran: null });
      });
    }
  });

  await t.test('a document with text and a comment but no element at its top level shows as the one-piece sanitiser gives it', async () => {
    // As a whole such a box looks like a mutation attack to the sanitiser, which cannot remove it.
    const file = writeDocument('</div>\ntext <!-- comment --> &lt;b after\n', { name: 'no-element.md', folder });
    const result = await inPage(driver, `
      const { loadMarkdownFile, sanitizeHTML } = await import('/main.js');
      const { documentMarkup } = await import('/document-view/document-view.js');
      const loaded = await loadMarkdownFile(args[0]);
      const { html } = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
      const content = document.getElementById('markdown-content');
      return { loaded, drawn: documentMarkup(content), whole: sanitizeHTML(html) };`, file);
    assert.equal(result.value.loaded, true);
    assert.equal(result.value.drawn, result.value.whole);
  });

  await t.test('no node is handed out while the parser can still add to it', async () => {
    // The parser moves the bold text out of the open table and keeps filling it from the
    // following pieces; handed out early, it would take unsanitised content into the view.
    const result = await inPage(driver, `
      const { htmlPieceParser } = await import('/document-view/html-pieces.js');
      const html = '<p>first</p><table><b>' + 'word '.repeat(20000) + '<iframe></iframe>bold</b></table><p>last</p>';
      const pieces = htmlPieceParser(html);
      const markup = (node) => node.outerHTML ?? node.textContent;
      const handedOut = [];
      for (let node = pieces.next(); node || pieces.parseMore(); node = pieces.next()) {
        if (node) handedOut.push([node, markup(node)]);
      }
      return { nodes: handedOut.length, grownAfter: handedOut.filter(([node, atHandOut]) => markup(node) !== atHandOut).length };`);
    assert.deepEqual(result.value, { nodes: 4, grownAfter: 0 });
  });

  await t.test('one letter with half a million combining marks shows at once, its text whole', async () => {
    const marks = '\u0301'.repeat(500000);
    const file = writeDocument(`# Marks\n\nBefore a${marks} after.\n`, { name: 'marks.md', folder });
    const result = await inPage(driver, `
      const { loadMarkdownFile } = await import('/main.js');
      const loaded = await loadMarkdownFile(args[0]);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const paragraph = document.querySelector('#markdown-content p');
      const hidden = paragraph.querySelector('span[hidden]');
      return {
        loaded,
        text: paragraph.textContent.length,
        shown: paragraph.innerText.length,
        hiddenMarks: hidden?.textContent.length,
      };`, file);
    assert.deepEqual(result.value, {
      loaded: true,
      text: 'Before a'.length + 500000 + ' after.'.length,
      shown: 'Before a'.length + 30 + ' after.'.length,
      hiddenMarks: 500000 - 30,
    });
  });

  await t.test('many diagrams are drawn one task each, timers run between them', async () => {
    const diagrams = 20;
    const diagram = (index) => `\`\`\`mermaid\ngraph TD\n  A${index} --> B${index}\n\`\`\`\n\n`;
    const file = writeDocument(Array.from({ length: diagrams }, (_, index) => diagram(index)).join(''), { name: 'diagrams.md', folder });
    const result = await inPage(driver, `${TIMER_PROBE}
      const { loadMarkdownFile } = await import('/main.js');
      const probe = startTimerProbe(() => document.querySelectorAll('#markdown-content .mermaid-diagram-container').length);
      const loaded = await loadMarkdownFile(args[0]);
      const drawnSeenByTimers = probe.stop().samples;
      return {
        loaded,
        drawn: document.querySelectorAll('#markdown-content .mermaid-diagram-container svg').length,
        stagesSeen: new Set(drawnSeenByTimers).size,
      };`, file);
    assert.equal(result.value.loaded, true);
    assert.equal(result.value.drawn, diagrams);
    assert.ok(result.value.stagesSeen > diagrams / 2, `timers saw ${result.value.stagesSeen} stages`);
  });

  await t.test('a block highlight.js would take minutes over stays uncoloured, the page answering', async () => {
    // Automatic detection over one long word costs highlight.js seconds per kilobyte.
    const file = writeDocument(`# Word\n\n\`\`\`\n${'x'.repeat(20000)}\n\`\`\`\n\n\`\`\`javascript\nconst a = 1;\n\`\`\`\n`, { name: 'word.md', folder });
    const result = await inPage(driver, `${TIMER_PROBE}
      const { loadMarkdownFile } = await import('/main.js');
      const probe = startTimerProbe();
      const loaded = await loadMarkdownFile(args[0]);
      const { longestGap } = probe.stop();
      const blocks = [...document.querySelectorAll('#markdown-content pre code')];
      return { loaded, coloured: blocks.map((code) => code.classList.contains('hljs')), longestGap };`, file);
    const { longestGap, ...shown } = result.value;
    assert.deepEqual(shown, { loaded: true, coloured: [false, true] });
    // Colouring the long block would hold the page for seconds at a time.
    assert.ok(longestGap < 2000, `the page did not answer for ${Math.round(longestGap)} ms`);
  });

  // One block laid out whole held the page for 4 s at 5 MB.
  await t.test('a fence left open is shown in pieces of its text, those near sight drawn, uncoloured', async () => {
    const lines = Array.from({ length: 40000 }, (_, i) => `const line${i} = ${i}; // in the block left open`);
    const file = writeDocument(`# Open fence\n\n\`\`\`javascript\n${lines.join('\n')}\n`, { name: 'open-fence.md', folder });
    const result = await inPage(driver, `
      const { loadMarkdownFile } = await import('/main.js');
      const { documentMarkup } = await import('/document-view/document-view.js');
      const content = document.getElementById('markdown-content');
      let atFirstScreen = null;
      const loaded = await loadMarkdownFile(args[0], {
        onFirstScreen: () => { atFirstScreen = content.querySelectorAll('pre').length; },
      });
      const whole = document.createElement('template');
      whole.innerHTML = documentMarkup(content);
      const pieces = [...whole.content.querySelectorAll('pre')];
      return {
        loaded,
        atFirstScreen,
        pieces: pieces.length,
        text: pieces.map((pre) => pre.textContent).join('') === args[1],
        ends: [pieces[0].matches('.code-piece-first'), pieces.at(-1).matches('.code-piece-last')],
        coloured: content.querySelectorAll('.hljs').length,
      };`, file, `${lines.join('\n')}\n`);
    const { atFirstScreen, pieces, ...rest } = result.value;
    assert.ok(atFirstScreen > 0 && atFirstScreen < pieces, `${atFirstScreen} of ${pieces} pieces at the first screen`);
    assert.deepEqual(rest, { loaded: true, text: true, ends: [true, true], coloured: 0 });
  });

  await t.test('code past the first screen is coloured off the page as highlight.js colours it in the page', async () => {
    // An alias, a declared and a guessed language, a language named by a bare class, a block
    // its box asks to leave alone, markup to escape, and a block with elements in it.
    const blocks = [
      '```js\nconst a = b < c && d;\n```',
      '```python\ndef f(x):\n    return x\n```',
      '```\nSELECT name FROM users WHERE id = 1;\n```',
      '<pre><code class="python">import os\nprint(os.name)</code></pre>',
      '<pre class="no-highlight"><code>int main() { return 0; }</code></pre>',
      '<pre><code>fn <b>main</b>() { let x = 1; }</code></pre>',
    ].join('\n\n');
    // More than a first slice takes, however fast: the blocks come in later slices.
    const filler = Array.from({ length: 12000 }, (_, index) => `Paragraph ${index} before the code.`).join('\n\n');
    const file = writeDocument(`# Code\n\n${filler}\n\n${blocks}\n`, { name: 'code.md', folder });
    const result = await inPage(driver, `
      const { loadMarkdownFile, sanitizeHTML, whenReadingViewDrawn } = await import('/main.js');
      const original = hljs.highlightElement;
      let inPage = 0;
      hljs.highlightElement = (element) => { inPage += 1; return original(element); };
      const loaded = await loadMarkdownFile(args[0]);
      // The blocks are drawn, and coloured, as the reader comes to them.
      const viewer = document.getElementById('velloquin');
      const drawnCode = () => document.querySelectorAll('#markdown-content pre').length;
      for (let waited = 0; drawnCode() < 6 && waited < 20000; waited += 50) {
        viewer.scrollTop = viewer.scrollHeight;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      await whenReadingViewDrawn();
      hljs.highlightElement = original;
      const shown = [...document.querySelectorAll('#markdown-content pre')].map((pre) => pre.outerHTML);
      const html = await hostBridge.callHostCommand('parse_markdown', { markdownContent: args[1] });
      const expected = document.createElement('div');
      expected.innerHTML = sanitizeHTML(html);
      for (const code of expected.querySelectorAll('pre code')) hljs.highlightElement(code);
      return { loaded, inPage, shown, expected: [...expected.querySelectorAll('pre')].map((pre) => pre.outerHTML) };`,
    file, blocks);
    const { loaded, inPage: colouredInPage, shown, expected } = result.value;
    assert.equal(loaded, true);
    assert.deepEqual(shown, expected);
    assert.match(shown[0], /class="hljs language-javascript"|class="language-js hljs language-javascript"/);
    assert.equal(colouredInPage, 0, 'no block past the first screen was coloured in the page');
  });
});

test('a very long document draws its far part only as the reader or find comes to it', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-far-'));
  const app = await startQuillmere();
  t.after(async () => {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  await app.driver.manage().setTimeouts({ script: 300000 });
  // About 3 MB of HTML: more than the view lays out at once.
  const paragraph = (index) => `Paragraph ${index} of a long report, with *some* emphasis and plain words after it.\n\n`;
  const body = Array.from({ length: 36000 }, (_, index) => paragraph(index)).join('');
  // Inside an element left open the parser holds it open to the end: all that follows is one
  // block, drawn whole.
  const cases = [
    { name: 'at the top level', opened: '', isCut: true },
    { name: 'inside elements left open', opened: '<div class="wrap">\n\n<ol>\n<li>\n\n', isCut: false },
  ];
  for (const [index, { name, opened, isCut }] of cases.entries()) {
    await t.test(name, async () => {
      // A file of its own: the one shown before is watched, and writing it would reload it.
      const file = writeDocument(`# Far\n\n${opened}${body}The farewellword closes it.\n`, { name: `far-${index}.md`, folder });
      const loading = await inPage(app.driver, `
        const { loadMarkdownFile } = await import('/main.js');
        const { documentMarkup } = await import('/document-view/document-view.js');
        const content = document.getElementById('markdown-content');
        const viewer = document.getElementById('velloquin');
        const frames = async (count) => {
          for (let index = 0; index < count; index += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
        };
        const paragraphs = () => [...content.querySelectorAll('p')];
        const rendered = () => paragraphs().filter((paragraph) => paragraph.getClientRects().length > 0).length;
        const loaded = await loadMarkdownFile(args[0]);
        await frames(5);
        const markup = documentMarkup(content);
        const afterLoad = { rendered: rendered(), paragraphs: markup.split('<p>').length - 1, text: markup.includes('farewellword') };
        viewer.scrollTop = viewer.scrollHeight;
        await frames(10);
        const lastShown = paragraphs().at(-1);
        return { loaded, afterLoad, afterScroll: lastShown?.textContent.includes('farewellword') && lastShown.getClientRects().length > 0 };`, file);
      const { loaded, afterLoad, afterScroll } = loading.value;
      if (opened) {
        // The export copies the element left open whole, with what still waits.
        const target = path.join(folder, 'far.html');
        await saveThroughDialog(() => app.driver.findElement(By.id('export-main-btn')).click(), target);
        const exported = fs.readFileSync(target, 'utf8');
        assert.equal(exported.split('class="wrap"').length - 1, 1);
        assert.match(exported, /farewellword closes it\.<\/p>\n<\/li><\/ol><\/div>/);
      }
      const result = await inPage(app.driver, `
        const { sanitizeHTML } = await import('/main.js');
        const content = document.getElementById('markdown-content');
        const viewer = document.getElementById('velloquin');
        const paragraphs = () => [...content.querySelectorAll('p')];
        const rendered = () => paragraphs().filter((paragraph) => paragraph.getClientRects().length > 0).length;
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true }));
        const input = document.querySelector('.search-input');
        input.value = 'farewellword';
        input.dispatchEvent(new Event('input'));
        const markInSight = () => {
          const mark = content.querySelector('.search-highlight-current');
          if (!mark || mark.getClientRects().length === 0) return false;
          const box = mark.getBoundingClientRect();
          const sight = viewer.getBoundingClientRect();
          return box.top >= sight.top && box.bottom <= sight.bottom;
        };
        for (let waited = 0; !markInSight() && waited < 60000; waited += 100) await new Promise((resolve) => setTimeout(resolve, 100));
        const counter = document.querySelector('.search-counter').textContent;
        const found = { markInSight: markInSight() || 'not in sight' };
        document.querySelector('.search-close').click();
        // Its marks put back, the view holds the one-piece sanitiser's markup again.
        const { documentMarkup } = await import('/document-view/document-view.js');
        const { html } = await hostBridge.callHostCommand('read_markdown_document', { filePath: args[0] });
        const same = documentMarkup(content) === sanitizeHTML(html);
        return { counter, ...found, same };`, file);
      const { counter, markInSight, same } = result.value;
      assert.equal(loaded, true);
      assert.equal(afterLoad.text, true, 'the whole text is in the document');
      assert.equal(afterLoad.paragraphs, 36001);
      if (isCut) assert.ok(afterLoad.rendered < 1000, `${afterLoad.rendered} of ${afterLoad.paragraphs} paragraphs rendered after the load`);
      else assert.equal(afterLoad.rendered, afterLoad.paragraphs);
      assert.equal(afterScroll, true, 'scrolling to the bottom drew the last paragraph');
      assert.equal(counter, '1/1');
      assert.equal(markInSight, true);
      assert.equal(same, true);
    });
  }
});

test('End lands at the end of a long document whose far part is denser than its first screen and stays there, Home at its top, and a zoom draws what it brings in sight', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-end-'));
  const app = await startQuillmere();
  t.after(async () => {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  // Short paragraphs first, then long code lines: the heights estimated from the first screen
  // are wrong for the far part, and drawing it moves the end.
  const words = Array.from({ length: 3000 }, (_, index) => `Line ${index}.`).join('\n\n');
  const code = Array.from({ length: 600 }, (_, index) => `\`\`\`\n${'x = 1;\n'.repeat(40)}\`\`\`\n\n## Part ${index}`).join('\n\n');
  const file = writeDocument(`# Start\n\n${words}\n\n${code}\n\n## The last heading\n`, { name: 'end.md', folder });
  const result = await inPage(app.driver, `
    const { loadMarkdownFile } = await import('/main.js');
    await loadMarkdownFile(args[0]);
    const viewer = document.getElementById('velloquin');
    const inSight = (text) => [...document.querySelectorAll('#markdown-content h1, #markdown-content h2')]
      .some((heading) => heading.textContent === text && heading.getBoundingClientRect().bottom <= viewer.getBoundingClientRect().bottom
        && heading.getBoundingClientRect().top >= viewer.getBoundingClientRect().top);
    const press = (key) => document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    const waitFor = async (accept) => {
      for (let waited = 0; !accept() && waited < 15000; waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
      return accept();
    };
    const isAtEnd = () => viewer.scrollTop >= viewer.scrollHeight - viewer.clientHeight - 1;
    press('End');
    const atEnd = await waitFor(() => inSight('The last heading') && isAtEnd());
    press('Home');
    const atTop = await waitFor(() => viewer.scrollTop === 0 && inSight('Start'));
    // Blocks estimated again between the jump and its scroll event lengthen the view: the
    // reader pressed End and stays at the end.
    press('End');
    const estimated = [...document.querySelectorAll('#markdown-content > .content-block')]
      .find((box) => box.childNodes.length === 0 && box.getBoundingClientRect().bottom < viewer.getBoundingClientRect().top);
    estimated.style.height = \`\${estimated.offsetHeight + 20000}px\`;
    const stillAtEnd = await waitFor(() => inSight('The last heading') && isAtEnd());
    // Zoomed out in the middle, the same scroll position shows a part twice as far down, which
    // is drawn without a scroll.
    const blocksInSight = () => [...document.querySelectorAll('#markdown-content > .content-block')].filter((box) => {
      const rect = box.getBoundingClientRect();
      return rect.height > 0 && rect.top < viewer.getBoundingClientRect().bottom && rect.bottom > viewer.getBoundingClientRect().top;
    });
    const drawnInSight = () => blocksInSight().every((box) => box.childNodes.length > 0);
    viewer.scrollTop = viewer.scrollHeight / 3;
    await waitFor(drawnInSight);
    for (let step = 0; step < 5; step += 1) document.getElementById('zoom-out-btn').click();
    const zoomedDrawn = await waitFor(drawnInSight);
    document.getElementById('zoom-reset-btn').click();
    return { atEnd, atTop, stillAtEnd, zoomedDrawn };`, file);
  assert.deepEqual(result.value, { atEnd: true, atTop: true, stillAtEnd: true, zoomedDrawn: true });
});

test('print and the HTML export show a long document whole, its far code coloured and its far diagram drawn', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-whole-'));
  const app = await startQuillmere();
  t.after(async () => {
    await app.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });
  await app.driver.manage().setTimeouts({ script: 120000 });
  // A block with no language is coloured by the page, never by the host.
  const words = Array.from({ length: 3000 }, (_, index) => `Line ${index} of the report.`).join('\n\n');
  const far = '```\nfunction farAway(value) {\n  return value * 2;\n}\n```\n\n```mermaid\ngraph TD\n  Far --> Away\n```\n';
  const file = writeDocument(`# Start\n\n${words}\n\n${far}\nThe last line.\n`, { name: 'whole.md', folder });
  const printed = await inPage(app.driver, `
    const { loadMarkdownFile, whenReadingViewDrawn } = await import('/main.js');
    await loadMarkdownFile(args[0]);
    await whenReadingViewDrawn();
    const content = document.getElementById('markdown-content');
    const state = () => ({
      emptyBoxes: [...content.querySelectorAll(':scope > .content-block')].filter((box) => box.childNodes.length === 0).length,
      diagrams: content.querySelectorAll('.mermaid-diagram-container svg').length,
      coloured: [...content.querySelectorAll('pre code.hljs')].some((code) => code.textContent.includes('farAway')),
    });
    const before = state();
    const onPaper = new Promise((resolve) => { window.print = () => resolve(state()); });
    document.getElementById('print-pdf-btn').click();
    const paper = await onPaper;
    // A second later the far part gives its layout back.
    const waitFor = async (accept) => {
      for (let waited = 0; !accept() && waited < 15000; waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
      return accept();
    };
    const givenBack = await waitFor(() => state().emptyBoxes > 0);
    return { before, paper, givenBack };`, file);
  const { before, paper, givenBack } = printed.value;
  assert.ok(before.emptyBoxes > 0 && before.diagrams === 0, `the far part waits out of the page: ${JSON.stringify(before)}`);
  assert.deepEqual(paper, { emptyBoxes: 0, diagrams: 1, coloured: true });
  assert.equal(givenBack, true);

  // The export after a new load, where nothing far has been drawn yet.
  await inPage(app.driver, `
    const { loadMarkdownFile, whenReadingViewDrawn } = await import('/main.js');
    await loadMarkdownFile(args[0], { skipDirtyPrompt: true });
    await whenReadingViewDrawn();`, file);
  const target = path.join(folder, 'whole.html');
  await saveThroughDialog(() => app.driver.findElement(By.id('export-main-btn')).click(), target);
  const exported = fs.readFileSync(target, 'utf8');
  fs.writeFileSync('/tmp/whole-export.html', exported);
  const farCode = exported.slice(exported.lastIndexOf('<pre', exported.indexOf('farAway')), exported.indexOf('farAway'));
  assert.ok(/class="[^"]*hljs/.test(farCode), `the far block coloured: ${farCode}`);
  assert.ok(/class="mermaid-diagram-container"[^]*?<svg/.test(exported), 'the far diagram drawn');
  assert.ok(exported.includes('Line 2999 of the report.'));
});
