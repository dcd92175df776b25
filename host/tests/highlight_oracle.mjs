// Compares our tokenizer with vscode-textmate (the reference TextMate engine, on vscode-oniguruma)
// on the fixtures in fixtures/highlight/: every token of every line must agree in its span and
// its scopes. Each fixture is named after the grammar's scope name plus ".txt".
//   node highlight_oracle.mjs <highlight_token_dump> <node_modules> <syntaxes.json>

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as vsctm from '@shikijs/vscode-textmate';
import oniguruma from 'vscode-oniguruma';
import { selectGrammars } from '../tools/highlight_selection.mjs';

const [dumpProgram, modulesDir, syntaxListFile] = process.argv.slice(2);
const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures', 'highlight');

const wasm = fs.readFileSync(path.join(modulesDir, 'vscode-oniguruma', 'release', 'onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const { syntaxes, grammars } = selectGrammars(modulesDir, syntaxListFile);
const registry = new vsctm.Registry({
  onigLib: {
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  },
  loadGrammar: (scopeName) => grammars.get(scopeName) ?? null,
});

// vscode-textmate counts UTF-16 code units, we count UTF-8 bytes.
function byteOffset(line, utf16Offset) {
  return Buffer.byteLength(line.slice(0, utf16Offset), 'utf8');
}

function referenceTokens(grammar, lines) {
  let state = vsctm.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    const text = line + '\n';
    return result.tokens.map((t) => [byteOffset(text, t.startIndex), byteOffset(text, t.endIndex), t.scopes]);
  });
}

let compared = 0;
let failed = 0;
const scopes = new Set(syntaxes.map((s) => s.scope));
for (const file of fs.readdirSync(fixtures).filter((f) => f.endsWith('.txt')).sort()) {
  const scopeName = file.slice(0, -4);
  if (!scopes.has(scopeName)) {
    console.log(`not ok ${file}: no syntax with that scope`);
    failed++;
    continue;
  }
  const content = fs.readFileSync(path.join(fixtures, file), 'utf8').replace(/\n$/, '');
  const lines = content.split('\n');
  const grammar = registry.loadGrammar(scopeName);
  const expected = referenceTokens(grammar, lines);
  const ours = execFileSync(dumpProgram, [scopeName, path.join(fixtures, file)], { encoding: 'utf8' })
    .trimEnd().split('\n').map((l) => JSON.parse(l));
  let mismatch = null;
  for (let i = 0; i < lines.length && !mismatch; i++) {
    if (JSON.stringify(expected[i]) !== JSON.stringify(ours[i])) {
      mismatch = `line ${i + 1}: ${lines[i]}\n  expected ${JSON.stringify(expected[i])}\n  actual   ${JSON.stringify(ours[i])}`;
    }
  }
  compared += lines.length;
  if (mismatch) {
    failed++;
    console.log(`not ok ${file}\n${mismatch}`);
  } else {
    console.log(`ok ${file} (${lines.length} lines)`);
  }
}
console.log(`${compared} lines compared`);
console.log(`${fs.readdirSync(fixtures).filter((f) => f.endsWith('.txt')).length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
