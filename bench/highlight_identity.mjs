// Checks that a change to the host's code colouring leaves its output byte-identical: `save`
// colours a corpus of code blocks with one build and records inputs and outputs; `compare`
// colours the recorded inputs with another build and reports every block that the first build
// coloured and the second writes differently or not at all (blocks that the second leaves
// uncoloured are run again a few times first, as they may lie near their time budget). Blocks
// that only the second colours (the first ran out of time on them) are counted, not failed.
// The corpus, each block its own call: the bench's one-line samples; every fenced block with a
// language in the READMEs under node_modules, whole (lines joined by "&#10;", the only way a
// coloured block holds several lines) and line by line; the lines of the repository's C++,
// JavaScript and shell files and of the YAML, Python and shell files under node_modules, one by
// one and in blocks of 20; a few Ruby and Rust lines. Files are taken in sorted path order.
// Usage: node bench/highlight_identity.mjs save BUILD_DIR FILE
//        node bench/highlight_identity.mjs compare BUILD_DIR FILE
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [mode, build, file] = process.argv.slice(2);
if (!['save', 'compare'].includes(mode) || !build || !file) {
  console.error('usage: node bench/highlight_identity.mjs save|compare BUILD_DIR FILE');
  process.exit(2);
}
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');

const escapeCode = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const block = (language, lines) => `<pre><code class="language-${language}">${lines.map(escapeCode).join('&#10;')}</code></pre>\n`;

function filesUnder(folder, test) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && test(entry.name)) found.push(full);
    }
  };
  walk(folder);
  return found.sort();
}

const RUBY = [
  'class Greeter < Base; attr_reader :name; end',
  'def greet(name) = puts "Hello #{name}" if name # hi',
  "items.each_with_index { |item, i| printf('%d: %s\\n', i, item) }",
  'VALUES = %w[one two three].map(&:upcase).freeze',
  'raise ArgumentError, "bad #{value.inspect}" unless value =~ /\\A\\d+\\z/',
  'module Foo; def self.bar(*args, **opts, &block) = block&.call(args, opts); end',
  'x = <<~TEXT',
  'hash = { a: 1, "b" => 2, :c => [3, 4] }.transform_values { _1 * 2 }',
];
const RUST = [
  'fn main() { let v: Vec<i32> = (1..10).collect(); println!("{v:?}"); }',
  'impl<T: Display + Clone> Trait for Wrapper<T> where T: Send { fn show(&self) -> String { format!("{}", self.0) } }',
  "pub(crate) async fn fetch<'a>(url: &'a str) -> Result<Bytes, Box<dyn Error>> { Ok(get(url).await?.bytes().await?) }",
  '#[derive(Debug, Clone, PartialEq)] struct Point { x: f64, y: f64 }',
  'match value { Some(n) if n > 0 => n as u8, Some(_) | None => 0 }',
  'let s = r#"raw "string""#; let c = b\'x\'; // comment /* nested */',
  'macro_rules! square { ($x:expr) => { $x * $x }; }',
];

function corpus() {
  const blocks = [];
  for (const line of fs.readFileSync(path.join(root, 'bench/one_line_samples.txt'), 'utf8').split('\n')) {
    const tab = line.indexOf('\t');
    if (tab > 0) blocks.push(`<pre><code class="language-${line.slice(0, tab)}">${line.slice(tab + 1)}</code></pre>\n`);
  }
  const modules = path.join(root, 'node_modules');
  for (const readme of filesUnder(modules, (name) => /^readme.*\.md$/i.test(name))) {
    const lines = fs.readFileSync(readme, 'utf8').split(/\r?\n/);
    for (const line of lines.slice(0, 200)) if (line.trim()) blocks.push(block('markdown', [line]));
    for (let i = 0; i < lines.length; ++i) {
      const open = /^\s*(`{3,}|~{3,})\s*([^\s`{]+)/.exec(lines[i]);
      if (!open) continue;
      const body = [];
      let j = i + 1;
      while (j < lines.length && !lines[j].trim().startsWith(open[1])) body.push(lines[j++]);
      blocks.push(block(open[2], body));
      for (const line of body) if (line.trim()) blocks.push(block(open[2], [line]));
      i = j;
    }
  }
  const sources = [
    ['cpp', filesUnder(path.join(root, 'host'), (name) => /\.(cpp|hpp)$/.test(name))],
    ['js', filesUnder(path.join(root, 'tests'), (name) => /\.m?js$/.test(name))],
    ['bash', filesUnder(path.join(root, 'scripts'), (name) => name.endsWith('.sh'))],
    ['yaml', filesUnder(modules, (name) => /\.ya?ml$/.test(name))],
    ['python', filesUnder(modules, (name) => name.endsWith('.py'))],
    ['sh', filesUnder(modules, (name) => name.endsWith('.sh'))],
  ];
  for (const [language, files] of sources) {
    for (const source of files) {
      const lines = fs.readFileSync(source, 'utf8').split(/\r?\n/).slice(0, 400);
      for (const line of lines) if (line.trim()) blocks.push(block(language, [line]));
      for (let i = 0; i < lines.length; i += 20) blocks.push(block(language, lines.slice(i, i + 20)));
    }
  }
  for (const line of RUBY) blocks.push(block('ruby', [line]));
  for (const line of RUST) blocks.push(block('rust', [line]));
  return blocks;
}

function colour(inputs) {
  const run = spawnSync(path.join(build, 'bench/highlight_batch'), { input: inputs.join('\0'), maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`highlight_batch failed: ${run.stderr}`);
  const outputs = run.stdout.toString('utf8').split('\0');
  outputs.pop();
  if (outputs.length !== inputs.length) throw new Error(`${inputs.length} inputs, ${outputs.length} outputs`);
  return outputs;
}

const coloured = (html) => html.startsWith('<pre style=');

function firstDifference(a, b) {
  let at = 0;
  while (at < a.length && a[at] === b[at]) ++at;
  const around = (text) => JSON.stringify(text.slice(Math.max(0, at - 60), at + 60));
  return `at offset ${at}:\n  before ${around(a)}\n  after  ${around(b)}`;
}

if (mode === 'save') {
  const inputs = corpus();
  const outputs = colour(inputs);
  fs.writeFileSync(file, JSON.stringify({ inputs, outputs }));
  console.log(`${inputs.length} blocks, ${outputs.filter(coloured).length} coloured, saved to ${file}`);
} else {
  const { inputs, outputs: before } = JSON.parse(fs.readFileSync(file, 'utf8'));
  // A block near its time budget may fall either side of it from run to run: run those again.
  const after = colour(inputs);
  for (let attempt = 0; attempt < 3; ++attempt) {
    const again = inputs.map((_, i) => i).filter((i) => coloured(before[i]) && !coloured(after[i]));
    if (!again.length) break;
    colour(again.map((i) => inputs[i])).forEach((html, k) => { after[again[k]] = html; });
  }
  const kinds = { identical: [], 'coloured only now': [], 'coloured only before': [], 'coloured differently': [] };
  for (let i = 0; i < inputs.length; ++i) {
    if (after[i] === before[i]) kinds.identical.push(i);
    else if (!coloured(before[i])) kinds[coloured(after[i]) ? 'coloured only now' : 'coloured differently'].push(i);
    else kinds[coloured(after[i]) ? 'coloured differently' : 'coloured only before'].push(i);
  }
  console.log(`${inputs.length} blocks, ${before.filter(coloured).length} coloured before: ` +
    Object.entries(kinds).map(([kind, list]) => `${list.length} ${kind}`).join(', '));
  const faults = [...kinds['coloured differently'], ...kinds['coloured only before']];
  for (const i of faults.slice(0, 10)) console.log(`block ${i} ${JSON.stringify(inputs[i].slice(0, 120))}\n${firstDifference(before[i], after[i])}`);
  process.exit(faults.length ? 1 : 0);
}
