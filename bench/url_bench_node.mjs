// Time per parse of node's built-in URL over bench/url_links.txt; prints nanoseconds per parse.
import { readFileSync } from 'node:fs';

const links = readFileSync(new URL('./url_links.txt', import.meta.url), 'utf8')
  .split('\n')
  .filter((line) => line !== '');

function parseAll(rounds) {
  let length = 0;
  for (let round = 0; round < rounds; round++) {
    for (const link of links) length += new URL(link).href.length;
  }
  return length;
}

parseAll(2000); // let the JIT settle
const rounds = 20000;
const start = process.hrtime.bigint();
const length = parseAll(rounds);
const elapsed = Number(process.hrtime.bigint() - start);
if (length === 0) throw new Error('nothing parsed');
console.log(JSON.stringify({ links: links.length, ns_per_parse: elapsed / (rounds * links.length) }));
