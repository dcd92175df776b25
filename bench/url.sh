#!/usr/bin/env bash
# Time per parse of typical links: our URL parser beside node's built-in URL, and the ratio.
# Usage: bench/url.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target url_bench >/dev/null

ours=$("$build/bench/url_bench" --benchmark_format=json --benchmark_min_time=1 \
  | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{
      const b=JSON.parse(s).benchmarks[0];console.log(b.time_per_parse*1e9)})')
theirs=$(node bench/url_bench_node.mjs | node -e 'let s="";process.stdin.on("data",d=>s+=d)
  .on("end",()=>console.log(JSON.parse(s).ns_per_parse))')

node -e 'const [ours, theirs] = process.argv.slice(1).map(Number);
  console.log("URL parse, ns per link (bench/url_links.txt)");
  console.log(`quillmere::url::parse  ${ours.toFixed(1)}`);
  console.log(`node URL (ada)         ${theirs.toFixed(1)}`);
  console.log(`ratio ours/node        ${(ours / theirs).toFixed(2)}`);' "$ours" "$theirs"
