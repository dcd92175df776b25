// The page's modules form layers: each imports only from its own layer or those below,
// and no chain of imports comes back to where it started.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const SRC = path.join(import.meta.dirname, '../../src');

// Lowest first; a file directly in src/ (main.js) wires the page and sits on top.
const LAYERS = ['rules', 'shell', 'document-view', 'areas', ''];
// Filled from node_modules at build time; any layer may use it.
const VENDOR = 'vendor/';

const STATIC_IMPORT = /^\s*(?:import|export)\s[^;'"]*?from\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm;
const DYNAMIC_IMPORT = /(?<![\w$.])import\s*\(\s*['"]([^'"]+)['"]\s*\)/g;

function specifiersOf(text) {
  const found = [];
  for (const match of text.matchAll(STATIC_IMPORT)) found.push(match[1] ?? match[2]);
  for (const match of text.matchAll(DYNAMIC_IMPORT)) found.push(match[1]);
  return found;
}

// Paths are relative to src/ with forward slashes: the page's '/x/y.js' is 'x/y.js'.
function resolveSpecifier(specifier, from) {
  if (specifier.startsWith('/')) return specifier.slice(1);
  if (specifier.startsWith('.')) return path.posix.join(path.posix.dirname(from), specifier);
  return null;
}

function layerOf(file) {
  const folder = file.includes('/') ? file.slice(0, file.indexOf('/')) : '';
  return LAYERS.indexOf(folder);
}

// `files` maps each module's path to its text; gives the problems found, as sentences.
function importProblems(files) {
  const problems = [];
  const graph = new Map();
  for (const [file, text] of files) {
    if (layerOf(file) < 0) problems.push(`${file} is in no layer`);
    const targets = [];
    for (const specifier of specifiersOf(text)) {
      const target = resolveSpecifier(specifier, file);
      if (target === null) {
        problems.push(`${file} imports '${specifier}', which is no page path`);
      } else if (target.startsWith(VENDOR)) {
        continue;
      } else if (!files.has(target)) {
        problems.push(`${file} imports '${specifier}', which does not exist`);
      } else {
        if (layerOf(target) > layerOf(file)) problems.push(`${file} imports ${target} from a higher layer`);
        targets.push(target);
      }
    }
    graph.set(file, targets);
  }
  return [...problems, ...cyclesIn(graph)];
}

// One report for each cycle met in a depth-first walk, as its path of files.
function cyclesIn(graph) {
  const cycles = [];
  const done = new Set();
  const onPath = [];
  function visit(file) {
    const start = onPath.indexOf(file);
    if (start >= 0) {
      cycles.push(`import cycle: ${[...onPath.slice(start), file].join(' -> ')}`);
      return;
    }
    if (done.has(file)) return;
    onPath.push(file);
    for (const target of graph.get(file)) visit(target);
    onPath.pop();
    done.add(file);
  }
  for (const file of graph.keys()) visit(file);
  return cycles;
}

function pageModules() {
  return fs.readdirSync(SRC, { recursive: true })
    .map((name) => name.split(path.sep).join('/'))
    .filter((name) => name.endsWith('.js') && !name.startsWith(VENDOR))
    .sort()
    .map((name) => [name, fs.readFileSync(path.join(SRC, name), 'utf8')]);
}

test("the page's imports follow the layers and form no cycle", () => {
  assert.deepEqual(importProblems(new Map(pageModules())), []);
});

test('the check names a cycle, an import from a higher layer and a missing file', () => {
  const files = new Map([
    ['areas/a.js', "import { b } from '/areas/b.js';\nimport { x } from '/vendor/x.js';"],
    ['areas/b.js', "export { c } from './c.js';"],
    ['areas/c.js', "const later = () => import('/areas/a.js');"],
    ['rules/r.js', "import {\n  a,\n} from '../areas/a.js';\nimport '/rules/gone.js';"],
    ['main.js', "import { r } from '/rules/r.js';"],
  ]);
  assert.deepEqual(importProblems(files), [
    "rules/r.js imports areas/a.js from a higher layer",
    "rules/r.js imports '/rules/gone.js', which does not exist",
    'import cycle: areas/a.js -> areas/b.js -> areas/c.js -> areas/a.js',
  ]);
});
