#!/usr/bin/env bash
# Sets up, builds and runs every test: the host's suites, the page's modules and the real
# program end to end under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

ctest --test-dir build --output-on-failure -j"$(nproc)"
node --test tests/page/
xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-concurrency=1 tests/e2e/
