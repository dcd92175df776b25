#!/bin/sh
# Markdown throughput and peak memory beside pulldown-cmark and cmark-gfm on one 20 MB corpus:
# the CommonMark examples, the Markdown files under /usr/share/doc, tables, footnotes and code,
# concatenated in a fixed order until 20 MB.
# Usage: bench/markdown_bench.sh BUILD_DIR   (after building the markdown_bench target)
set -eu
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${TMPDIR:-/tmp}/quillmere-markdown-corpus.md

python3 - "$root" "$corpus" <<'PY'
import glob, sys
root, out = sys.argv[1], sys.argv[2]
spec = open(root + '/node_modules/commonmark-spec/spec.txt', encoding='utf-8').read()
pieces = [p.split('\n.\n')[0].replace('\u2192', '\t') + '\n' for p in spec.split('`' * 32 + ' example\n')[1:]]
for path in sorted(glob.glob('/usr/share/doc/**/*.md', recursive=True)):
    pieces.append(open(path, encoding='utf-8', errors='replace').read() + '\n')
for i in range(200):
    pieces.append('| name | value | note |\n|:--|--:|:-:|\n' + ''.join(
        '| row %d | %d | *n* `c` |\n' % (j, i * j) for j in range(20)) + '\n')
    pieces.append('Text with a note[^n%d] and ~~old~~ **new** words.\n\n[^n%d]: The note %d.\n\n' % (i, i, i))
    pieces.append('- [ ] task %d\n- [x] done\n\n```cpp\nint main() { return %d; }\n```\n\n' % (i, i))
text, size, target = [], 0, 20 * 1000 * 1000
while size < target:
    for p in pieces:
        text.append(p)
        size += len(p.encode('utf-8'))
        if size >= target:
            break
open(out, 'w', encoding='utf-8').write(''.join(text))
PY

bytes=$(wc -c < "$corpus")
measure() {  # prints "seconds peak_kb" for the command reading the corpus on standard input
  best=
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$corpus.time" "$@" < "$corpus" > /dev/null
    t=$(cut -d' ' -f1 "$corpus.time")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; kb=$(cut -d' ' -f2 "$corpus.time"); fi
  done
  echo "$best $kb"
}
# parse_markdown's warning lines go to standard error, which is not part of the figures.
set -- $("$build/bench/markdown_bench" "$corpus" 5 2>/dev/null)
ours_mbs=$1 ours_kb=$2 parse_mbs=$5
set -- $(measure pulldown-cmark -T -F -S -L)
pd_mbs=$(echo "scale=1; $bytes / 1000000 / $1" | bc) pd_kb=$2
set -- $(measure cmark-gfm -e table -e strikethrough -e tasklist --unsafe)
cg_mbs=$(echo "scale=1; $bytes / 1000000 / $1" | bc) cg_kb=$2
rm -f "$corpus.time"

echo "corpus: $bytes bytes"
echo "quillmere render_html: $ours_mbs MB/s, peak RSS $ours_kb KB ($(echo "scale=2; $ours_kb * 1024 / $bytes" | bc) x input)"
echo "quillmere parse_markdown (warnings, render_html, highlighting): $parse_mbs MB/s"
echo "pulldown-cmark -T -F -S -L: $pd_mbs MB/s, peak RSS $pd_kb KB (process total)"
echo "cmark-gfm (tables, strikethrough, tasks): $cg_mbs MB/s, peak RSS $cg_kb KB (process total)"
echo "speed ratio ours/pulldown-cmark: $(echo "scale=2; $ours_mbs / $pd_mbs" | bc)"
echo "speed ratio ours/cmark-gfm: $(echo "scale=2; $ours_mbs / $cg_mbs" | bc)"
echo "time ratio parse_markdown/pulldown-cmark: $(echo "scale=2; $pd_mbs / $parse_mbs" | bc) (goal at most 1.5)"
