#!/usr/bin/env bash
# Runs every benchmark and soak on the built program and prints their figures and ratios.
# Usage: bench/run.sh [build folder, default build]   (after scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j"$(nproc)" --target quillmere screen_poller url_bench markdown_bench highlight_bench highlight_batch watch_soak docx_export_bench

echo "== URL parsing";              bash bench/url.sh "$build"
echo "== Markdown to HTML";         sh bench/markdown_bench.sh "$build"
echo "== Code-block highlighting";  "$build/bench/highlight_bench"
echo "== Highlighting beside vscode-textmate"; node bench/highlight_yardstick.mjs "$build"
echo "== Watching the open file";   "$build/bench/watch_soak"
echo "== DOCX export payload";      "$build/bench/docx_export_bench"
echo "== Opening documents of 5 KB to 50 MB";  QUILLMERE_PROGRAM="$build/quillmere" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/page_load_bench.mjs
echo "== Editor";                   QUILLMERE_PROGRAM="$build/quillmere" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/editor_bench.mjs
echo "== Jumping to the end";       QUILLMERE_PROGRAM="$build/quillmere" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/jump_bench.mjs
echo "== Find and zoom";            QUILLMERE_PROGRAM="$build/quillmere" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/find_bench.mjs
echo "== Bridge with 20 MB messages"; QUILLMERE_PROGRAM="$build/quillmere" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/bridge_bench.mjs
echo "== Beside the peer editors";   bash bench/peers.sh "$build"
