// The Word export's builder run as the page runs it: the real PizZip and docx scripts and
// docx-generator.js in one global scope, with the host's rendering and the HTML parser
// stood in for by fixed block lists.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import PizZip from 'pizzip';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// An element as the builder reads it: its tag, its whole text and the list items inside it.
function block(tagName, text, items = []) {
  return { tagName, textContent: text, querySelectorAll: (selector) => (selector === 'li' ? items : []) };
}
const item = (text) => ({ textContent: text });

function pageWithRenderedBlocks(blocks) {
  const page = {
    console: { error() {} },
    TextEncoder,
    TextDecoder,
    Blob,
    DOMParser: class {
      parseFromString(html) {
        assert.equal(html, '<rendered/>');
        return { body: { children: blocks } };
      }
    },
  };
  page.window = page;
  page.self = page;
  page.hostBridge = {
    callHostCommand: async (name, args) => {
      assert.equal(name, 'parse_markdown');
      page.renderedMarkdown = args.markdownContent;
      return '<rendered/>';
    },
  };
  const context = vm.createContext(page);
  for (const script of ['node_modules/pizzip/dist/pizzip.min.js', 'node_modules/docx/dist/index.iife.js', 'src/areas/docx-generator.js']) {
    vm.runInContext(fs.readFileSync(path.join(root, script), 'utf8'), context, { filename: script });
  }
  // A top-level var of a classic script is a property of the page's global object.
  page.docx = vm.runInContext('docx', context);
  return page;
}

// Each paragraph of word/document.xml as {style, text, numbering}.
async function wordParagraphs(blocks, title = 'Title') {
  const page = pageWithRenderedBlocks(blocks);
  assert.equal(page.docxReady, true);
  const bytes = await page.generateDocxFromMarkdown('# source', title);
  assert.equal(page.renderedMarkdown, '# source');
  const xml = new PizZip(bytes).file('word/document.xml').asText();
  return [...xml.matchAll(/<w:p>([\s\S]*?)<\/w:p>|<w:p\/>/g)].map(([, inner = '']) => ({
    style: inner.match(/<w:pStyle w:val="([^"]+)"/)?.[1] ?? null,
    text: [...inner.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]).join(''),
    numbering: inner.match(/<w:numId w:val="(\d+)"/)?.[1] ?? null,
    indent: inner.match(/<w:ind w:left="(\d+)"/)?.[1] ?? null,
  }));
}

test('block kinds map to Word paragraphs; other blocks give nothing', async () => {
  const paragraphs = await wordParagraphs([
    block('H1', 'One'),
    block('P', 'Text with bold'),
    block('H4', 'Four'),
    block('H6', 'Six'),
    block('TABLE', 'a b'),
    block('HR', ''),
    block('BLOCKQUOTE', 'Quoted'),
    block('PRE', 'code\nline'),
    block('DIV', 'footnotes'),
    block('P', ''),
  ]);
  assert.deepEqual(paragraphs.map(({ style, text, indent }) => [style, text, indent]), [
    ['Title', 'Title', null],
    ['Heading1', 'One', null],
    [null, 'Text with bold', null],
    ['Heading3', 'Four', null],
    ['Heading3', 'Six', null],
    ['Quote', 'Quoted', '720'],
    ['Code', 'code\nline', null],
    [null, '', null],
  ]);
});

test('list items become level-0 paragraphs; ordered lists share one numbering', async () => {
  const nested = item('outer inner');
  const paragraphs = await wordParagraphs([
    block('UL', 'outer inner', [nested, item('inner')]),
    block('OL', '1 2', [item('first'), item('second')]),
    block('P', 'between'),
    block('OL', '3 4', [item('third'), item('fourth')]),
  ]);
  const lists = paragraphs.filter((p) => p.numbering !== null);
  assert.deepEqual(lists.map((p) => p.text), ['outer inner', 'inner', 'first', 'second', 'third', 'fourth']);
  const [bullet, ordered] = [lists[0].numbering, lists[2].numbering];
  assert.notEqual(bullet, ordered);
  assert.deepEqual(lists.map((p) => p.numbering), [bullet, bullet, ordered, ordered, ordered, ordered]);
});

test('a document of only a table and a rule, titled from ".md", holds one empty title paragraph', async () => {
  const paragraphs = await wordParagraphs([block('TABLE', 'a'), block('HR', '')], '');
  assert.deepEqual(paragraphs, [{ style: 'Title', text: '', numbering: null, indent: null }]);
});
