#!/usr/bin/env bash
# Sets up, builds and starts Quillmere, optionally with a Markdown file: scripts/run.sh [file.md]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/quillmere "$@"
