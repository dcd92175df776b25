#!/usr/bin/env bash
# Quillmere beside the Markdown editors ghostwriter, ReText and Apostrophe (Debian's packages,
# installed when missing), each program under its own Xvfb and timed alike by what it draws
# (build/bench/screen_poller):
#   open  process start with the file argument until the preview is drawn and still
#   key   one character typed at the end of the first paragraph until the preview shows it
#   PSS   of the whole process tree once the document is open (/proc/*/smaps_rollup)
# "floor" (build/bench/webview_floor, a bare GTK window and web view showing a small page) is timed
# alike as the platform's own floor for opening; it is no editor, so it has no key figure.
# Rounds are interleaved (every program once per round, the order turning), figures are medians.
#
# Usage: bench/peers.sh [build folder, default build]
#   PEERS_ROUNDS=5  PEERS_SIZES="5k 1m 10m"  PEERS_PROGRAMS="quillmere floor ghostwriter retext apostrophe"
#   PEERS_OPEN_TIMEOUT=300 (seconds; per open)  PEERS_KEY_TIMEOUT=60
#   PEERS_QUILLMERE=path of a built program to time instead of the build folder's
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
rounds=${PEERS_ROUNDS:-5}
sizes=(${PEERS_SIZES:-5k 1m 10m})
programs=(${PEERS_PROGRAMS:-quillmere floor ghostwriter retext apostrophe})
open_timeout=${PEERS_OPEN_TIMEOUT:-300}
key_timeout=${PEERS_KEY_TIMEOUT:-60}

missing=()
for package in ghostwriter retext apostrophe; do
  [[ " ${programs[*]} " == *" $package "* ]] || continue
  command -v "$package" > /dev/null || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
if [ -n "${PEERS_QUILLMERE:-}" ]; then
  cmake --build "$build" -j4 --target screen_poller webview_floor > /dev/null
else
  cmake --build "$build" -j4 --target quillmere screen_poller webview_floor > /dev/null
fi
poller="$build/bench/screen_poller"

work=$(mktemp -d /tmp/quillmere-peers.XXXXXX)
xvfb_pids=()
cleanup() {
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# -- documents: a short first paragraph (it fits one line in every editor), then sections
node - "$work" <<'EOF'
const fs = require('node:fs');
const section = (i) => `## Section ${i}

Paragraph ${i} with *emphasis*, **strong text**, \`inline code\` and a [link](https://example.com/${i}). The reader keeps going through the text of this section.

- first item of list ${i}
- second item with ~~struck~~ text

| Name | Value |
|:-----|------:|
| alpha | ${i} |

\`\`\`python
def section_${i}(value):
    return value * ${i}
\`\`\`

> A quoted line in section ${i}.

`;
for (const [name, bytes] of [['5k', 5 * 1024], ['1m', 1 << 20], ['10m', 10 << 20]]) {
  const parts = ['Opening line.\n\n'];
  let size = parts[0].length;
  for (let i = 1; size < bytes; i += 1) {
    parts.push(section(i));
    size += parts.at(-1).length;
  }
  fs.writeFileSync(`${process.argv[2]}/doc-${name}.md`, parts.join(''));
}
EOF

# -- one Xvfb per program, white root so that only drawn windows count as ink
declare -A display_of
for program in "${programs[@]}"; do
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -wr -nolisten tcp 3> "$work/display-$program" 2> /dev/null &
  xvfb_pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display-$program" ] && break; sleep 0.1; done
  display_of[$program]=":$(cat "$work/display-$program")"
  mkdir -p "$work/home-$program"
done

# Each program has its own home, kept from run to run as a user's is, whose settings show the
# preview beside the editor.
prepare_home() {
  local home=$work/home-$1
  mkdir -p "$home/config/glib-2.0/settings"
  case $1 in
    retext) mkdir -p "$home/config/ReText project"
            printf '[General]\ndefaultPreviewState=live-preview\n' > "$home/config/ReText project/ReText.conf" ;;
    apostrophe) printf "[org/gnome/gitlab/somas/Apostrophe]\npreview-active=true\npreview-mode='half-width'\n" \
                  > "$home/config/glib-2.0/settings/keyfile" ;;
  esac
}

command_of() {
  case $1 in
    quillmere) echo "${PEERS_QUILLMERE:-$build/quillmere}" ;;
    floor) echo "$build/bench/webview_floor" ;;
    *) echo "$1" ;;
  esac
}

# The preview's rectangle when the document has opened, the live preview's beside the editor and
# a point in the editor, as per mille of the program's window.
open_box_of() {
  case $1 in
    quillmere|floor) echo "250 200 750 900" ;;
    *) preview_box_of "$1" ;;
  esac
}
preview_box_of() {
  case $1 in
    quillmere) echo "560 200 970 950" ;;
    ghostwriter) echo "640 120 970 900" ;;
    retext) echo "560 135 970 950" ;;
    apostrophe) echo "560 150 970 950" ;;
  esac
}
editor_point_of() {
  case $1 in
    ghostwriter) echo "350 500" ;;
    *) echo "250 500" ;;
  esac
}

process_tree() {
  local pids=("$1") queue=("$1")
  while [ ${#queue[@]} -gt 0 ]; do
    local parent=${queue[0]}
    queue=("${queue[@]:1}")
    for child in $(ps -o pid= --ppid "$parent" 2> /dev/null); do
      pids+=("$child")
      queue+=("$child")
    done
  done
  echo "${pids[@]}"
}

pss_mb() {
  local total=0 kb
  for pid in $(process_tree "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2> /dev/null || true)
    total=$((total + ${kb:-0}))
  done
  echo $((total / 1024))
}

record() { echo "$1 $2 $3 $4" >> "$work/results"; }

# One run: open the document, take the PSS, then (small sizes) type one character.
run_once() {
  local program=$1 size=$2
  export DISPLAY=${display_of[$program]}
  prepare_home "$program"
  local home=$work/home-$program
  cp "$work/doc-$size.md" "$work/open-$program.md"
  local output=$work/poll-$program
  # The pointer rests outside the window to be, so that a hover style under it is no change.
  xdotool mousemove 0 0
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    GSETTINGS_BACKEND=keyfile QTWEBENGINE_DISABLE_SANDBOX=1 NO_AT_BRIDGE=1 \
    "$poller" open $(open_box_of "$program") 1500 "$open_timeout" -- "$(command_of "$program")" "$work/open-$program.md" \
    > "$output" 2> "$work/log-$program" < /dev/null
  local pid opened
  pid=$(awk '$1 == "pid" {print $2}' "$output")
  opened=$(awk '$1 == "open" {print $2}' "$output")
  record open "$size" "$program" "$opened"
  if [ "$opened" != none ]; then
    record pss "$size" "$program" "$(pss_mb "$pid")"
    if [ "$size" != 10m ] && [ "$program" != floor ]; then
      local wx wy ww wh x0 y0 x1 y1 ex ey
      read -r wx wy ww wh <<< "$("$poller" window)"
      read -r x0 y0 x1 y1 <<< "$(preview_box_of "$program")"
      # The preview's rectangle on the screen (the editor's blinking caret stays outside it).
      local preview="$((wx + ww * x0 / 1000)) $((wy + wh * y0 / 1000)) $((ww * (x1 - x0) / 1000)) $((wh * (y1 - y0) / 1000))"
      if [ "$program" = quillmere ]; then
        # The reading view's 编辑 button, right-aligned in the header.
        xdotool mousemove $((wx + ww - 305)) $((wy + 35)) click 1
        "$poller" still $preview 1000 "$key_timeout" > /dev/null
      fi
      read -r ex ey <<< "$(editor_point_of "$program")"
      xdotool mousemove $((wx + ww * ex / 1000)) $((wy + wh * ey / 1000)) click 1
      xdotool key ctrl+Home End
      "$poller" still $preview 1000 "$key_timeout" > /dev/null
      record key "$size" "$program" "$("$poller" key x $preview 300 "$key_timeout" | awk '{print $2}')"
    fi
  fi
  local tree
  tree=$(process_tree "$pid")
  kill -KILL -- "-$pid" $tree 2> /dev/null || true
  # Gone, or a zombie left to an init that does not reap.
  while [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2> /dev/null)" != Z ]; do sleep 0.1; done
}

: > "$work/results"
# A first open fills each program's caches (fonts, media registry) as a user's first start does.
for program in "${programs[@]}"; do
  PEERS_SIZES=5k run_once "$program" 5k
done
: > "$work/results"
for round in $(seq "$rounds"); do
  for size in "${sizes[@]}"; do
    count=${#programs[@]}
    for index in $(seq 0 $((count - 1))); do
      program=${programs[$(((index + round) % count))]}
      # The floor's page is the same whatever the document.
      [ "$program" = floor ] && [ "$size" != 5k ] && continue
      run_once "$program" "$size"
      shown=3
      [ "$program" = floor ] && shown=2
      echo "round $round $size $program: $(grep " $size $program " "$work/results" | tail -n $shown | awk '{print $1 "=" $4}' | tr '\n' ' ')" >&2
    done
  done
done

# -- medians and ratios of Quillmere to the fastest (smallest) peer
node - "$work/results" <<'EOF'
const fs = require('node:fs');
const rows = fs.readFileSync(process.argv[2], 'utf8').trim().split('\n').map((line) => line.split(' '));
const median = (values) => {
  const sorted = values.map((v) => (v === 'none' || v === '' ? Infinity : Number(v))).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : undefined;
};
const cases = [...new Set(rows.map(([what, size]) => `${what} ${size}`))];
const show = (what, value) => (value === Infinity ? 'none' : what === 'pss' ? `${value} MB` : `${value.toFixed(2)} s`);
console.log('case        | quillmere  | fastest peer          | ratio');
for (const name of cases) {
  const [what, size] = name.split(' ');
  const byProgram = {};
  for (const [w, s, program, value] of rows) if (w === what && s === size) (byProgram[program] ??= []).push(value);
  const ours = median(byProgram.quillmere ?? []);
  const peers = Object.entries(byProgram).filter(([p]) => p !== 'quillmere' && p !== 'floor').map(([p, v]) => [p, median(v)]);
  peers.sort((a, b) => a[1] - b[1]);
  const [peer, theirs] = peers[0] ?? ['-', undefined];
  const ratio = ours !== undefined && theirs !== undefined && Number.isFinite(theirs) && Number.isFinite(ours)
    ? `${(ours / theirs).toFixed(2)}x` : '-';
  const all = peers.map(([p, v]) => `${p} ${show(what, v)}`).join(', ');
  const floor = median(byProgram.floor ?? []);
  if (floor !== undefined && Number.isFinite(floor)) {
    const toPeer = Number.isFinite(theirs ?? NaN) ? `${(floor / theirs).toFixed(2)}x` : '-';
    const ofFloor = Number.isFinite(ours ?? NaN) ? `${(ours / floor).toFixed(2)}x` : '-';
    console.log(`${`${name} floor`.padEnd(11)} | ${show(what, floor).padEnd(10)} | ${`${peer} ${theirs === undefined ? '-' : show(what, theirs)}`.padEnd(21)} | ${toPeer}   (bare web view; quillmere ${ofFloor} of it)`);
  }
  console.log(`${name.padEnd(11)} | ${ours === undefined ? '-' : show(what, ours).padEnd(10)} | ${`${peer} ${theirs === undefined ? '-' : show(what, theirs)}`.padEnd(21)} | ${ratio}   (${all})`);
}
EOF
