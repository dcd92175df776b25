// The cost of colouring distinct one-line code blocks, ours beside vscode-textmate (the reference
// TextMate engine, on vscode-oniguruma) tokenizing the same lines with the same grammars: how far
// the one-second goal for 1 MB of such blocks is from what the grammars cost in the engine they
// are written for. Both tokenize each line from the grammar's initial state, as a one-line block
// is; ours also writes the coloured HTML, theirs only tokenizes.
// Each figure is the median of seven runs of 1,000 blocks.
// Figures of 17 Dec 2026, two runs, ours to theirs: Python 0.61 and 0.63, JavaScript 0.47 and
// 0.44, Ruby 0.35 and 0.25, Bash 0.48 and 0.50, C++ 0.63 and 0.68, Rust 0.35 and 0.35, YAML 0.86
// and 0.71, Markdown 0.68 and 0.74. vscode-textmate takes 5.6 to 6.4 s per MB of distinct
// JavaScript one-liners and 7.3 to 8.4 s per MB of C++ ones.
// Usage: node bench/highlight_yardstick.mjs BUILD_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as vsctm from '@shikijs/vscode-textmate';
import oniguruma from 'vscode-oniguruma';
import { selectGrammars } from '../host/tools/highlight_selection.mjs';

const build = process.argv[2];
if (!build) {
  console.error('usage: node bench/highlight_yardstick.mjs BUILD_DIR');
  process.exit(2);
}
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const modules = path.join(root, 'node_modules');
const BLOCKS = 1000;
const RUNS = 7;

const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const { syntaxes, grammars } = selectGrammars(modules, path.join(root, 'host/src/render/highlight/syntaxes.json'));
const registry = new vsctm.Registry({
  onigLib: {
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  },
  loadGrammar: (scopeName) => grammars.get(scopeName) ?? null,
});

const unescape = (html) =>
  html.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The bench's samples, each block ended by its own number as in build/bench/highlight_bench.
const samples = fs.readFileSync(path.join(root, 'bench/one_line_samples.txt'), 'utf8')
  .split('\n').filter(Boolean).map((line) => line.split('\t'));

function grammarFor(language) {
  const syntax = syntaxes.find((s) => s.extensions.includes(language) || s.name.toLowerCase() === language);
  return registry.loadGrammar(syntax.scope);
}

function theirsMs(grammar, lines) {
  const start = performance.now();
  for (const line of lines) grammar.tokenizeLine(line, vsctm.INITIAL);
  return performance.now() - start;
}

// Our batch program colours each NUL-separated text as one call. Its start, loading the sets and
// compiling the grammar's first rules are taken out as the time of a run that colours only the
// first block.
function oursMs(html) {
  const run = (texts) => {
    const start = performance.now();
    const result = spawnSync(path.join(build, 'bench/highlight_batch'), { input: texts.join('\0'), maxBuffer: 1 << 28 });
    if (result.status !== 0) throw new Error(`highlight_batch failed: ${result.stderr}`);
    return { ms: performance.now() - start, out: result.stdout.toString() };
  };
  const warm = html.slice(0, html.indexOf('\n') + 1);
  const base = run([warm]).ms;
  const { ms, out } = run([warm, html]);
  return { ms: ms - base, coloured: out.split('\0')[1].split('<pre style=').length - 1 };
}

// The machine's speed drifts by tens of per cent from one second to the next, so each run times
// theirs and ours back to back and the ratio is the median of the runs' ratios.
for (const [language, code] of samples) {
  const codes = Array.from({ length: BLOCKS }, (_, i) => `${code} ${i}`);
  const html = codes.map((c) => `<pre><code class="language-${language}">${c}</code></pre>\n`).join('');
  const grammar = grammarFor(language);
  const lines = codes.map(unescape);
  theirsMs(grammar, lines);  // compiles the grammar's rules and warms the JIT
  const runs = Array.from({ length: RUNS }, () => {
    const theirs = theirsMs(grammar, lines);
    const ours = oursMs(html);
    return { theirs, ours: ours.ms, coloured: ours.coloured, ratio: ours.ms / theirs };
  });
  const bytes = Buffer.byteLength(html);
  const perBlock = (ms) => `${((ms / BLOCKS) * 1000).toFixed(0)} µs a block (${((ms * (1 << 20)) / bytes).toFixed(0)} ms per MB)`;
  const ours = median(runs.map((r) => r.ours));
  console.log(`${language}: ours ${perBlock(ours)}, ${Math.min(...runs.map((r) => r.coloured))} of ${BLOCKS} coloured; ` +
    `vscode-textmate ${perBlock(median(runs.map((r) => r.theirs)))}; ratio ${median(runs.map((r) => r.ratio)).toFixed(2)}`);
}
