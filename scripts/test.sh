#!/usr/bin/env bash
# Sets up, builds and runs every test: the host's suites, the page's modules, the real program end
# to end under Xvfb, and a short run of each fuzz target built with clang's libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

ctest --test-dir build --output-on-failure -j"$(nproc)"
node --test tests/page/
xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-concurrency=1 tests/e2e/

cmake -S . -B build-fuzz -DQUILLMERE_FUZZERS=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
cmake --build build-fuzz -j"$(nproc)" --target url_fuzz markdown_fuzz
# A fault's report and the input that caused it stay in build-fuzz.
for target in url_fuzz markdown_fuzz; do
  log=build-fuzz/$target.log
  if ! build-fuzz/host/tests/fuzz/$target -runs=20000 -artifact_prefix=build-fuzz/$target- > "$log" 2>&1; then
    echo "$target found a fault; the end of its report ($log):"
    tail -n 60 "$log"
    exit 1
  fi
done
echo "fuzz targets: 2 passed, 0 failed"
