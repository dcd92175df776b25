// Random Markdown from a small grammar of block and inline fragments, rendered by our parser,
// pulldown-cmark (the byte-for-byte oracle) and commonmark.js 0.31.2 (CommonMark's own), with
// cmark-gfm as a third voice. Inputs on which we differ from pulldown-cmark are cut down (lines,
// then words) while they still differ, and the cut-down inputs are printed in groups:
//   "commonmark.js agrees with us"     pulldown-cmark departs from CommonMark there
//   "commonmark.js agrees with pulldown-cmark"   a fault of ours, unless an extension explains it
//   "all differ"                       to be read one by one
// Ours and pulldown-cmark each run as one long-lived process for the whole run: pulldown-cmark's
// is built here with cargo, offline, from Debian's source of /usr/bin/pulldown-cmark
// (librust-pulldown-cmark-dev), and checked against that program on the first inputs.
// Usage: node bench/markdown_differential.mjs BUILD_DIR [COUNT, default 45000] [SEED, default 1]
import { spawn, spawnSync } from 'node:child_process';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Parser, HtmlRenderer } from 'commonmark';

const [build = 'build', countText = '45000', seedText = '1'] = process.argv.slice(2);

const crate = fileURLToPath(new URL('pulldown_batch/', import.meta.url));
const cargo = spawnSync('cargo', ['build', '--release', '--quiet', '--target-dir', resolve(build, 'pulldown_batch')],
  { cwd: crate, stdio: 'inherit' });
if (cargo.status !== 0) throw new Error('building bench/pulldown_batch failed (it needs cargo and librust-pulldown-cmark-dev)');

// A process that answers each text ended by NUL with its HTML ended by NUL, in order.
function batchRenderer(command) {
  const child = spawn(command, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  let partial = [];
  child.stdout.on('data', (chunk) => {
    for (let at = 0; ;) {
      const end = chunk.indexOf(0, at);
      if (end < 0) {
        partial.push(chunk.subarray(at));
        break;
      }
      partial.push(chunk.subarray(at, end));
      waiting.shift()(Buffer.concat(partial).toString('utf8'));
      partial = [];
      at = end + 1;
    }
  });
  child.on('exit', (code, signal) => {
    if (waiting.length === 0) return;
    console.error(`${command} stopped with ${code ?? signal} before answering`);
    process.exit(1);
  });
  return {
    render(texts) {
      const answers = texts.map(() => new Promise((done) => waiting.push(done)));
      child.stdin.write(texts.map((text) => `${text}\0`).join(''));
      return Promise.all(answers);
    },
    close: () => child.stdin.end(),
  };
}
const ourRenderer = batchRenderer(`${build}/bench/markdown_render_batch`);
const pulldownRenderer = batchRenderer(resolve(build, 'pulldown_batch/release/pulldown-batch'));
const ours = (texts) => ourRenderer.render(texts);
const pulldown = (texts) => pulldownRenderer.render(texts);

let seed = Number(seedText) >>> 0 || 1;
function random(n) {
  // xorshift32: the same inputs for the same seed on any machine
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed % n;
}
const pick = (list) => list[random(list.length)];

const INDENTS = ['', '', '', ' ', '  ', '   ', '    ', '\t', ' \t', '      '];
const CONTAINERS = ['> ', '>', '- ', '* ', '+ ', '1. ', '2) ', '-\t', '- [ ] ', '- [x] ', '10. '];
const BLOCKS = ['# h', '## h #', '***', '---', '- - -', '===', '~~~', '```', '```js', '~~~ py x', '    code',
  '<div>', '</div>', '<!--', '-->', '<pre>', '</pre>', '<b>', '| a | b |', '|---|:-:|', '| c |', 'a|b', '-|-',
  '[x]: /u', '[x]: /u "t"', '[x]:', '  /v', '[^n]: note', '[^m]:', '[^n]', '[ ] t', '[x] t', ''];
const INLINES = ['a', 'word', '*a*', '**b**', '_c_', '__d__', '~~e~~', '~f~', '`g`', '``h`', '[l](/u)',
  '![i](/p)', '[x]', '[x][]', '[^n]', '[^m]', '<b>', '</b>', '&amp;', '&#42;', '\\*', '\\', '*', '_', '|', '  ',
  'http://x.y', '<http://x.y>', '"q"', "'q'", '[', ']', '(', ')', '!'];

function randomLine() {
  if (random(4) === 0) return pick(['', '', ' ', '\t']);
  let line = pick(INDENTS);
  for (let depth = random(4); depth > 0; --depth) line += pick(CONTAINERS) + (random(3) ? '' : pick(INDENTS));
  if (random(2)) line += pick(BLOCKS);
  for (let words = random(4); words > 0; --words) line += (random(2) ? ' ' : '') + pick(INLINES);
  return line;
}

function randomDocument() {
  const lines = [];
  for (let count = 1 + random(8); count > 0; --count) lines.push(randomLine());
  return lines.join('\n') + (random(5) ? '\n' : '');
}

function runTool(command, args, text) {
  return new Promise((resolve) => {
    const child = spawn(command, args);
    const chunks = [];
    child.stdout.on('data', (chunk) => chunks.push(chunk));
    child.on('close', () => resolve(Buffer.concat(chunks).toString('utf8')));
    child.stdin.end(text);
  });
}

async function all(texts, command, args) {
  const results = new Array(texts.length);
  let next = 0;
  const worker = async () => {
    while (next < texts.length) {
      const i = next++;
      results[i] = await runTool(command, args, texts[i]);
    }
  };
  await Promise.all(Array.from({ length: 8 }, worker));
  return results;
}

// pulldown-cmark keeps a space before a soft break and at a paragraph's end; CommonMark drops it.
const normalized = (html) => html.replace(/ (?=\n|<\/)/g, '').replace(/&#x27;/g, "'");
const commonmark = (text) => new HtmlRenderer().render(new Parser().parse(text));

// Ever smaller inputs that still differ: first without a whole line, then without a word of one.
function* smallerInputs(text) {
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; ++i) yield [...lines.slice(0, i), ...lines.slice(i + 1)].join('\n');
  for (let i = 0; i < lines.length; ++i) {
    const words = lines[i].split(/(?<= )/);
    for (let w = 0; w < words.length && words.length > 1; ++w) {
      yield [...lines.slice(0, i), [...words.slice(0, w), ...words.slice(w + 1)].join(''), ...lines.slice(i + 1)].join('\n');
    }
  }
}

async function cutDown(text) {
  for (let changed = true; changed;) {
    const candidates = [...smallerInputs(text)];
    const [mine, theirs] = await Promise.all([ours(candidates), pulldown(candidates)]);
    const smaller = candidates.findIndex((c, i) => normalized(mine[i]) !== normalized(theirs[i]));
    changed = smaller >= 0;
    if (changed) text = candidates[smaller];
  }
  return text;
}

const count = Number(countText);
const texts = Array.from({ length: count }, randomDocument);
const [mine, theirs] = await Promise.all([ours(texts), pulldown(texts)]);
// The batch renderer must be the oracle itself: the first inputs go through /usr/bin/pulldown-cmark too.
const CHECKED = Math.min(count, 300);
const oracle = await all(texts.slice(0, CHECKED), 'pulldown-cmark', ['-T', '-F', '-S', '-L']);
const unlike = oracle.findIndex((html, i) => html !== theirs[i]);
if (unlike >= 0) throw new Error(`pulldown-batch differs from /usr/bin/pulldown-cmark on ${JSON.stringify(texts[unlike])}`);
const differing = texts.flatMap((text, i) => (normalized(mine[i]) !== normalized(theirs[i]) ? [i] : []));
console.log(`${count} inputs, ${differing.length} differ from pulldown-cmark`);

// Where commonmark.js gives our HTML for the whole input, pulldown-cmark departs from CommonMark:
// only a sample of those is cut down, to show which departures they are. Every other input is.
const SAMPLED_AGREEMENTS = 40;
const groups = new Map();
let agreements = 0;
for (const i of differing) {
  if (normalized(commonmark(texts[i])) === normalized(mine[i]) && ++agreements > SAMPLED_AGREEMENTS) continue;
  const small = await cutDown(texts[i]);
  const [[us], [them]] = await Promise.all([ours([small]), pulldown([small])]);
  const cm = commonmark(small);
  const group = normalized(cm) === normalized(us) ? 'commonmark.js agrees with us'
    : normalized(cm) === normalized(them) ? 'commonmark.js agrees with pulldown-cmark' : 'all differ';
  if (!groups.has(group)) groups.set(group, new Map());
  const cases = groups.get(group);
  if (!cases.has(small)) {
    const [gfm] = await all([small], 'cmark-gfm', ['--unsafe', '-e', 'table', '-e', 'strikethrough', '-e', 'tasklist', '-e', 'footnotes']);
    cases.set(small, { us, them, cm, gfm, seen: 0 });
  }
  cases.get(small).seen++;
}
ourRenderer.close();
pulldownRenderer.close();
console.log(`${agreements} of them give commonmark.js's HTML as a whole; ${Math.min(agreements, SAMPLED_AGREEMENTS)} of those cut down`);
for (const [group, cases] of groups) {
  console.log(`\n=== ${group}: ${cases.size} distinct cut-down inputs`);
  for (const [small, c] of cases) {
    console.log(`\n--- ${JSON.stringify(small)} (from ${c.seen})`);
    console.log(`ours:          ${JSON.stringify(c.us)}`);
    console.log(`pulldown-cmark: ${JSON.stringify(c.them)}`);
    console.log(`commonmark.js: ${JSON.stringify(c.cm)}`);
    console.log(`cmark-gfm:     ${JSON.stringify(c.gfm)}`);
  }
}
