// Which TextMate grammars the code highlighter carries, and under which names and extensions.
// Shared by the build-time packer and the test that compares our tokenizer with vscode-textmate,
// so both work on exactly the same grammars.

import fs from 'node:fs';
import path from 'node:path';
import { grammars as catalogue } from 'tm-grammars';

// Never carried, not even as embedded grammars: the highlighter must not know TypeScript (its
// blocks are left to the page) nor Mermaid (the page draws those blocks as diagrams).
const EXCLUDED = new Set(['typescript', 'tsx', 'mermaid']);

export function grammarDirectory(modulesDir) {
  return path.join(modulesDir, 'tm-grammars', 'grammars');
}

function readGrammar(modulesDir, name) {
  const raw = JSON.parse(fs.readFileSync(path.join(grammarDirectory(modulesDir), `${name}.json`), 'utf8'));
  // Injections are not part of our tokenizer; both sides leave them out.
  delete raw.injections;
  delete raw.injectionSelector;
  return raw;
}

// { syntaxes: [{name, scope, extensions}], grammars: Map(scopeName -> raw grammar) }
export function selectGrammars(modulesDir, syntaxListFile) {
  const chosen = JSON.parse(fs.readFileSync(syntaxListFile, 'utf8'));
  const byName = new Map(catalogue.map((entry) => [entry.name, entry]));
  const grammars = new Map();
  const syntaxes = [];
  const pending = [];
  for (const { grammar: name, displayName } of chosen) {
    const raw = readGrammar(modulesDir, name);
    const meta = byName.get(name) ?? {};
    const fileTypes = Array.isArray(raw.fileTypes) ? raw.fileTypes.filter((t) => typeof t === 'string') : [];
    const extensions = fileTypes.length > 0 ? fileTypes : [name, ...(meta.aliases ?? [])];
    syntaxes.push({ name: displayName ?? raw.displayName ?? meta.displayName ?? name, scope: raw.scopeName, extensions });
    pending.push(name);
  }
  const seen = new Set();
  while (pending.length > 0) {
    const name = pending.shift();
    if (seen.has(name) || EXCLUDED.has(name)) continue;
    seen.add(name);
    const raw = readGrammar(modulesDir, name);
    grammars.set(raw.scopeName, raw);
    pending.push(...(byName.get(name)?.embedded ?? []));
  }
  for (const syntax of syntaxes) {
    for (const token of [syntax.name, ...syntax.extensions]) {
      if (['typescript', 'ts', 'mermaid'].includes(token.toLowerCase())) {
        throw new Error(`syntax ${syntax.name} must not answer to ${token}`);
      }
    }
  }
  return { syntaxes, grammars };
}
