// The page-to-host bridge with large messages, in the real program: a 20 MB text sent to `greet`
// and back (time), and a 20 MB `parse_markdown` (time and the host process's peak memory above
// its resting size). With QUILLMERE_BASELINE_PROGRAM set, the same runs on that build too and the
// ratios of the two are printed (the yardstick: the program as it was before a bridge change).
//
//   xvfb-run -a node bench/bridge_bench.mjs [runs]
//   QUILLMERE_PROGRAM=build/quillmere picks the program (default build/quillmere).
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

const runs = Number(process.argv[2] ?? 5);
const TEXT_BYTES = 20 * 1000 * 1000;

// Mostly ASCII Markdown with some two- and three-byte characters, about TEXT_BYTES of UTF-8.
const MAKE_TEXT = `
  const unit = '## Heading\\n\\nA paragraph with *emphasis*, \\\`code\\\`, café and 漢字 in it.\\n\\n- item\\n\\n';
  const bytes = new TextEncoder().encode(unit).length;
  globalThis.benchText = unit.repeat(Math.ceil(args[0] / bytes));
  return new TextEncoder().encode(globalThis.benchText).length;`;

const ROUND_TRIP = `
  const start = performance.now();
  const reply = await hostBridge.callHostCommand('greet', { name: globalThis.benchText });
  const ms = performance.now() - start;
  if (!reply.includes(globalThis.benchText)) throw new Error('the greeting lost the text');
  return ms;`;

const PARSE = `
  const start = performance.now();
  const html = await hostBridge.callHostCommand('parse_markdown', { markdownContent: globalThis.benchText });
  const ms = performance.now() - start;
  if (!html.startsWith('<h2>')) throw new Error('unexpected HTML: ' + html.slice(0, 80));
  return ms;`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function statusKb(pid, field) {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return Number(line.split(/\s+/)[1]);
}

async function measure(program) {
  process.env.QUILLMERE_PROGRAM = program;
  // The harness reads the program's path when it is first imported.
  const { inPage, startQuillmere } = await import(`../tests/e2e/harness.mjs?program=${encodeURIComponent(program)}`);
  const app = await startQuillmere();
  await app.driver.manage().setTimeouts({ script: 600000 });
  const run = async (body, ...args) => {
    const result = await inPage(app.driver, body, ...args);
    if ('rejected' in result) throw new Error(String(result.rejected));
    return result.value;
  };
  try {
    const pid = Number(fs.readFileSync(`${app.scratch}/exit-code.pid`, 'utf8'));
    const textBytes = await run(MAKE_TEXT, TEXT_BYTES);
    // Runs a call and gives its time and the host's peak above its resting size (in MB).
    const timed = async (body) => {
      await sleep(500);
      const resting = statusKb(pid, 'VmRSS');
      fs.writeFileSync(`/proc/${pid}/clear_refs`, '5'); // the peak starts again from the resting size
      const ms = await run(body);
      return { ms, peak: (statusKb(pid, 'VmHWM') - resting) / 1024 };
    };
    const roundTrips = [];
    const parses = [];
    for (let i = 0; i < runs; i += 1) roundTrips.push(await timed(ROUND_TRIP));
    for (let i = 0; i < runs; i += 1) parses.push(await timed(PARSE));
    return {
      textBytes,
      roundTrip: median(roundTrips.map((r) => r.ms)),
      roundTripPeak: median(roundTrips.map((r) => r.peak)),
      parse: median(parses.map((r) => r.ms)),
      peak: median(parses.map((r) => r.peak)),
    };
  } finally {
    await app.stop();
  }
}

function report(label, figures) {
  const input = figures.textBytes / 1e6;
  console.log(`${label}: ${input.toFixed(1)} MB text; median of ${runs}`);
  console.log(`  greet round trip             ${figures.roundTrip.toFixed(0).padStart(7)} ms, host peak ${figures.roundTripPeak.toFixed(0)} MB above resting`);
  console.log(`  parse_markdown               ${figures.parse.toFixed(0).padStart(7)} ms`);
  console.log(`  its host peak above resting  ${figures.peak.toFixed(0).padStart(7)} MB  (${(figures.peak / input).toFixed(1)}x the input; goal at most 4x)`);
}

const ours = await measure(process.env.QUILLMERE_PROGRAM ?? new URL('../build/quillmere', import.meta.url).pathname);
report('this build', ours);
if (process.env.QUILLMERE_BASELINE_PROGRAM) {
  const theirs = await measure(process.env.QUILLMERE_BASELINE_PROGRAM);
  report('baseline', theirs);
  console.log(`round trip ${(theirs.roundTrip / ours.roundTrip).toFixed(1)}x faster (goal at least 10x); parse_markdown ${(theirs.parse / ours.parse).toFixed(1)}x faster; peak ${(theirs.peak / ours.peak).toFixed(1)}x smaller`);
}
