// Places to cut HTML: parsed part by part at them, each part after the first standing alone in
// a body, HTML must give the nodes it gives parsed whole. parse5, which follows the HTML
// standard's parsing algorithm, is the judge over hand-picked cases and generated documents.
import test from 'node:test';
import assert from 'node:assert/strict';

import { parse, serialize } from 'parse5';

import { cutPointScanner } from '../../src/rules/html-cut-points.js';

function cutPoints(html) {
  const points = [];
  const scanner = cutPointScanner(html, 0);
  for (let point = scanner.next(); point !== -1; point = scanner.next()) {
    if (point !== null) points.push(point);
  }
  return points;
}

const childNamed = (node, name) => node.childNodes.find((child) => child.nodeName === name);
function parsedParts(html, inBody) {
  const root = childNamed(parse(inBody ? `<body>${html}` : html), 'html');
  return { head: serialize(childNamed(root, 'head')), body: serialize(childNamed(root, 'body')) };
}

// The body parsed part by part at every place to cut, against the body parsed whole.
function partsAgreeWithWhole(html) {
  const points = cutPoints(html);
  const whole = parsedParts(html, false);
  const starts = [0, ...points];
  const parts = starts.map((start, index) => parsedParts(html.slice(start, starts[index + 1] ?? html.length), index > 0));
  return { points, agrees: parts.map((part) => part.body).join('') === whole.body && parts[0].head === whole.head };
}

test('places to cut: before top-level start tags, and none once the parser state is not plain', () => {
  const cases = [
    { name: 'host blocks', html: '<h1>T</h1>\n<p>a <em>b</em></p>\n<ul>\n<li>x</li>\n</ul>\n<hr />\n', cuts: ['\n<p>', '\n<ul>', '\n<hr />'] },
    { name: 'text with a less-than sign and a comment', html: '<p>a < b</p>\n<!-- c -->\n<p>c</p>', cuts: ['\n<p>c'] },
    { name: 'white space after text stays with the text', html: '<p>a</p>text \n<p>b</p>', cuts: ['<p>b'] },
    { name: 'an attribute holding ">" and upper-case names', html: '<P TITLE="a>b">x</P><DIV>y</DIV>', cuts: ['<DIV>'] },
    { name: 'a raw-text element ends the places to cut', html: '<p>a</p><style>p{}</style><p>b</p>', cuts: ['<style>'] },
    { name: 'an element left open', html: '<p>a</p><div><p>b</p><p>c</p>', cuts: ['<div>'] },
    { name: 'a misnested end tag', html: '<b><p>x</b></p><p>y</p>', cuts: [] },
    { name: 'an end tag of a void element', html: '<p>x</p></br><p>y</p>', cuts: [] },
    { name: 'a comment that ends at once', html: '<p>x</p><!--><div><p>y</p><!-- c --><p>z</p>', cuts: [] },
    { name: 'a tag name that lower-cases to another outside ASCII', html: '<p>x</p><mar\u212a>y</mark><p>z</p>', cuts: [] },
    { name: 'a quote inside an attribute name', html: '<p>x</p><p a"b>y</p><p>z</p>', cuts: [] },
    { name: 'nothing but text', html: 'just text', cuts: [] },
    { name: 'paragraphs closed by the next start tag', html: '<p>a\n<p>b\n<div>c</div></p>\n<p>d</p>', cuts: ['\n<p>d'] },
    { name: 'a paragraph closed under an open formatting element', html: '<p><b>a<div>b</div></p><p>c</p>', cuts: [] },
    { name: 'a link left open before the next link', html: '<p><a href=x>a<a href=y>b</a></p><p>c</p>', cuts: ['<p>c'] },
    { name: 'a link left open under an open element', html: '<a href=x><b>a<a href=y>b</a></a><p>c</p>', cuts: [] },
    { name: 'an inline svg', html: '<p>a</p><svg width="9"><g><path d="M0 0"/><rect x=1 /></g><title>t</title></svg><p>b</p>', cuts: ['<svg', '<p>b'] },
    { name: 'an svg element whose "/>" ends a plain value', html: '<svg><g><rect x=1/></g></svg><p>b</p>', cuts: [] },
    { name: 'an HTML element breaking out of an svg', html: '<svg><g><p>x</p></g></svg><p>b</p>', cuts: [] },
    { name: 'custom elements left open, closed by what holds them', html: '<p>a <x-y>b</p>\n<div><s-t><span>c</div><p>d</p>', cuts: ['\n<div>', '<p>d'] },
    { name: 'a custom element left open under formatting', html: '<p><b>a<x-y>b</p><p>c</p>', cuts: [] },
    { name: 'a heading that closes a paragraph in a heading', html: '<h2><p>a<h3>b</h3><p>c</p>', cuts: [] },
  ];
  for (const { name, html, cuts } of cases) {
    const points = cutPoints(html);
    assert.deepEqual(points.map((point, index) => html.slice(point).startsWith(cuts[index]) && cuts[index]), cuts, name);
    assert.equal(partsAgreeWithWhole(html).agrees, true, name);
  }
});

// A small generator of documents: nested plain elements, as the host writes them, mixed with
// the constructs on which the parser's state turns (raw text, tables, forms, foreign content,
// misnesting, formatting elements carried across blocks, odd tokens).
function random(seed) {
  let state = seed >>> 0;
  return (count) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % count;
  };
}

const ODD = [
  '<style>p{}</style>', '<script>if (a < b) x()</script>', '<textarea><b></textarea>', '<title>t</title>',
  '<svg><circle/><p>in svg</p></svg>', '<math><mi>x</mi></math>', '<form>', '</form>', '<select><option>o</select>',
  '<table>', '</table>', '<tr>', '<td>', '</td>', '</tr>', '<caption>', '<colgroup>', '<col>', '<template>t</template>',
  '<noscript>n</noscript>', '<xmp>x</xmp>', '<iframe>i</iframe>', '<listing>', '<nobr>', '<ruby><rt>r</ruby>', '<button>',
  '<marquee>', '<object>', '<b>', '</b>', '<i>', '</p>', '</div>', '<p>', '<li>', '<dd>', '<a href=x>', '</a>', '<h1>', '</h2>',
  '<div/>', '<br/>', '</br>', '<b', '<b a"b>', '< p>', '</ p>', '<?x?>', '<!DOCTYPE html>', '<!x>', '</>', '<x-y>', '<!-->',
  '<!--->', '<!-- a --!> b -->', '<!-- c -->', 'a < b', '&amp;', '\n', '<img src="a>b">', '<input type=hidden>', '<meta>',
  '<link>', '<base>', '<body class=b>', '<html>', '<image>', '<plaintext>',
];
const BLOCKS = ['p', 'div', 'h2', 'blockquote', 'pre', 'details', 'section', 'center', 'figure'];
const INLINES = ['em', 'strong', 'b', 'code', 'a', 'span', 'del', 'sup', 'kbd'];

function generatedDocument(pick, withOdd) {
  const text = () => ['words', 'a < b', '&lt;x&gt;', ' ', '\n', 'x'][pick(6)];
  const inline = (depth) => {
    if (depth > 2 || pick(3) === 0) return text();
    const tag = INLINES[pick(INLINES.length)];
    return `<${tag}${pick(4) === 0 ? ' class="c>d"' : ''}>${inline(depth + 1)}${text()}</${tag}>`;
  };
  const block = (depth) => {
    const kind = pick(withOdd ? 8 : 7);
    if (kind === 0) return `<ul>\n<li>${inline(0)}</li>\n<li><p>${inline(0)}</p></li>\n</ul>\n`;
    if (kind === 1) return `<table>\n<thead>\n<tr>\n<th>h</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>${inline(0)}</td>\n</tr>\n</tbody>\n</table>\n`;
    if (kind === 2) return `<hr />\n<p>${inline(0)}<br />${inline(0)}</p>\n<img src="a.png" alt="x">\n`;
    if (kind === 3 && depth < 3) {
      const tag = BLOCKS[pick(BLOCKS.length)];
      return `<${tag}>\n${block(depth + 1)}${block(depth + 1)}</${tag}>\n`;
    }
    if (kind === 4) return `<b><p>${inline(0)}</p></b>\n<table><b>fostered</b><tr><td>c</td></tr></table>\n`;
    if (kind === 5) return `<!-- note -->\n<a href="#x"><a href="#y">${inline(0)}</a></a>\n`;
    // Paragraphs that READMEs leave to the parser to close: by a block's start tag, or "<p>"
    // where "</p>" was meant, the stray "</p>" after them standing for an empty one.
    if (kind === 6 && pick(2) === 0) return `<p align="center">\n${inline(0)}\n<p>\n<p>${inline(0)}</p>\n`;
    if (kind === 6 && pick(4) === 0) {
      const holder = ['p', 'div', 'span', 'li', 'em', 'a'][pick(6)];
      return `<${holder}>${text()}<my-tag>${inline(0)}${pick(2) ? '<x-y>' : ''}${text()}</${holder}>\n`;
    }
    if (kind === 6 && pick(4) === 0) {
      const inside = ['<path d="M0 0"/>', '<rect x=1/>', '<rect x=1 />', '<g>', '</g>', '<title>t</title>', '<desc><b>d</b></desc>',
        '<foreignObject><p>f</p></foreignObject>', '<p>', '<linearGradient id=g></linearGradient>', 'text', '<!-- c -->', '<svg>', '</svg>'];
      return `<svg viewBox="0 0 9 9">${Array.from({ length: 1 + pick(4) }, () => inside[pick(inside.length)]).join('')}</svg>\n`;
    }
    if (kind === 6 && pick(3) === 0) return `<p><a href="#x">${text()}<a href="#y">${inline(0)}</a></p>\n`;
    if (kind === 6) return `<p>${inline(0)}<${BLOCKS[pick(BLOCKS.length)]}>${inline(0)}${pick(2) ? '' : '<h3>h</h3>'}</p>\n`;
    if (kind === 7) return ODD[pick(ODD.length)];
    return `<p>${inline(0)}</p>\n`;
  };
  return Array.from({ length: 3 + pick(12) }, () => block(0)).join('');
}

test('generated documents parse part by part as they parse whole', () => {
  let cuts = 0;
  for (let seed = 1; seed <= 3000; seed += 1) {
    const pick = random(seed);
    const html = generatedDocument(pick, seed % 3 !== 0);
    const { points, agrees } = partsAgreeWithWhole(html);
    assert.equal(agrees, true, `seed ${seed}: ${JSON.stringify(html)} cut at ${points}`);
    cuts += points.length;
  }
  assert.ok(cuts > 5000, `${cuts} places to cut in all`);
});
