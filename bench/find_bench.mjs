// Find and zoom in the real program, driven through WebDriver with real key presses, over a
// 2 MB and a 10 MiB document:
//   typing  a user's search, key by key into the find field: "e", then "eading", back to "e",
//           then empty, a few rounds. The figures: the longest time the page did not answer
//           (the longest gap between two ticks of a 5 ms timer or two animation frames), the
//           longest and median time from a key press to the frame that shows it in the field,
//           and from the first "e" to its count shown. The yardstick in the same run is the
//           same keys typed into a plain text field on the same page with the find bar idle.
//   close   Escape with every match of "e" marked: the longest gap.
//   zoom    Ctrl+= and Ctrl+- a few times each, in a wide and a narrow window: the longest gap.
//
//   xvfb-run -a node bench/find_bench.mjs [rounds, default 3] [sizes, default 2MB,10MiB]
//   QUILLMERE_PROGRAM=build-page/quillmere picks the program (default build/quillmere).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Key } from 'selenium-webdriver';

import { inPage, startQuillmere } from '../tests/e2e/harness.mjs';

const rounds = Number(process.argv[2] ?? 3);
const SIZES = { '2MB': 2e6, '10MiB': 10 * 1024 * 1024 };
const sizes = (process.argv[3] ?? '2MB,10MiB').split(',');
const GOAL_MS = 100;
// How long the background marking and putting back is waited for.
const WAIT_LIMIT_MS = 120000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Prose in the usual Markdown forms: headings, emphasis, code, links, lists, tables, quotes.
function section(index) {
  return `## Section ${index}

Paragraph with *emphasis*, **strong text**, \`inline code\` and a [link](https://example.com/${index}).
${'The reading view must stay usable for long documents, so this line repeats a few times. '.repeat(4)}

- first item of list ${index}
- second item with ~~struck~~ text

| Name | Value | Note |
|:-----|------:|:----:|
| alpha | ${index} | left |
| beta | ${index * 2} | right |

> A quoted line in section ${index}, where the search finds its letters too.

`;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmere-find-bench-'));
function writeDocument(bytes) {
  const parts = ['# Find benchmark\n\n'];
  let size = parts[0].length;
  for (let index = 1; size < bytes; index += 1) {
    parts.push(section(index));
    size += parts[parts.length - 1].length;
  }
  const file = path.join(scratch, `find-${bytes}.md`);
  fs.writeFileSync(file, parts.join(''));
  return file;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function run(driver, body, ...args) {
  const result = await inPage(driver, body, ...args);
  if ('rejected' in result) throw new Error(`in the page: ${JSON.stringify(result.rejected)}`);
  return result.value;
}

// The probe: the longest gap between two ticks of a 5 ms timer or two animation frames while
// it runs, and for each key pressed in a text field, the time from the key press to the first
// task after the next frame (the frame that shows it). The key's own time stamp counts when the
// press waited in the queue.
const PROBE = `
  if (!window.benchProbe) {
    const probe = { running: false, last: 0, longest: 0, keys: [] };
    const tick = () => {
      const now = performance.now();
      if (probe.running) probe.longest = Math.max(probe.longest, now - probe.last);
      probe.last = now;
    };
    setInterval(tick, 5);
    const frame = () => { tick(); requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
    document.addEventListener('keydown', (event) => {
      if (!probe.running || event.target.tagName !== 'INPUT') return;
      const now = performance.now();
      const start = event.timeStamp > now - 10000 && event.timeStamp <= now ? event.timeStamp : now;
      requestAnimationFrame(() => setTimeout(() => probe.keys.push(performance.now() - start), 0));
    }, true);
    window.benchProbe = probe;
  }
  const probe = window.benchProbe;
  if (args[0] === 'start') {
    Object.assign(probe, { running: true, last: performance.now(), longest: 0, keys: [] });
    return null;
  }
  probe.running = false;
  return { longest: probe.longest, keys: probe.keys };`;

const LOAD = `
  if (!(await (await import('/main.js')).loadMarkdownFile(args[0]))) throw new Error('not loaded');
  await new Promise((r) => setTimeout(r, 1000));`;

// A plain text field over the page, for the yardstick.
const PLAIN_FIELD = `
  const field = document.createElement('input');
  field.id = 'bench-plain-field';
  field.style.cssText = 'position:fixed;top:5rem;left:1rem;width:300px;z-index:1000';
  document.body.appendChild(field);`;

const counterText = (driver) => driver.executeScript(() => document.querySelector('.search-counter')?.textContent ?? '');
const markCount = (driver) => driver.executeScript(() => document.querySelectorAll('.search-highlight').length);

// One round of a user's search: keys with the pauses of someone typing and reading.
async function typeRound(field, driver, { timeFirstCount }) {
  let counted = null;
  const start = Date.now();
  await field.sendKeys('e');
  if (timeFirstCount) {
    while (!/^1\/\d+$/.test(await counterText(driver)) && Date.now() - start < 60000) await sleep(5);
    counted = Date.now() - start;
  }
  await sleep(1000);
  for (const key of 'ading') { await field.sendKeys(key); await sleep(150); }
  await sleep(1000);
  for (let i = 0; i < 5; i += 1) { await field.sendKeys(Key.BACK_SPACE); await sleep(150); }
  await sleep(1000);
  await field.sendKeys(Key.BACK_SPACE);
  await sleep(500);
  return counted;
}

async function typingRounds(driver, field, timeFirstCount) {
  const results = [];
  for (let round = 0; round < rounds; round += 1) {
    await run(driver, PROBE, 'start');
    const counted = await typeRound(field, driver, { timeFirstCount });
    const { longest, keys } = await run(driver, PROBE, 'stop');
    const left = await field.getAttribute('value');
    if (left !== '') throw new Error(`the field holds ${JSON.stringify(left)} after a round`);
    results.push({ counted, longest, keyMax: Math.max(...keys), keyMedian: median(keys) });
  }
  return {
    counted: timeFirstCount ? median(results.map((r) => r.counted)) : null,
    longest: median(results.map((r) => r.longest)),
    keyMax: median(results.map((r) => r.keyMax)),
    keyMedian: median(results.map((r) => r.keyMedian)),
  };
}

async function pressControl(driver, key) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

// The longest gap from just before `act` until the page has been quiet for a second.
async function longestGapOf(driver, act) {
  await run(driver, PROBE, 'start');
  await act();
  await sleep(1000);
  return (await run(driver, PROBE, 'stop')).longest;
}

const ms = (value) => `${value.toFixed(0)} ms`;

async function measure(label, bytes) {
  const file = writeDocument(bytes);
  const app = await startQuillmere();
  const { driver } = app;
  try {
    await driver.manage().setTimeouts({ script: 600000 });
    await driver.manage().window().setRect({ width: 1600, height: 1000 });
    await run(driver, LOAD, file);
    await run(driver, PROBE, 'start');
    await run(driver, PLAIN_FIELD);
    const plain = await driver.findElement({ id: 'bench-plain-field' });
    await plain.click();
    const idle = await typingRounds(driver, plain, false);

    await pressControl(driver, 'f');
    const field = await driver.findElement({ css: '.search-dialog .search-input' });
    const find = await typingRounds(driver, field, true);
    const matches = await (async () => {
      await field.sendKeys('e');
      while (!/^1\/\d+$/.test(await counterText(driver))) await sleep(20);
      return Number((await counterText(driver)).split('/')[1]);
    })();
    console.log(`  ${label}, ${matches} matches of "e"`);
    console.log(`    longest gap while typing: find ${ms(find.longest)}, plain field ${ms(idle.longest)}`
      + ` (ratio ${(find.longest / idle.longest).toFixed(2)}; goal ${GOAL_MS} ms, ratio ${(find.longest / GOAL_MS).toFixed(2)})`);
    console.log(`    key to shown in the field: longest ${ms(find.keyMax)} (plain ${ms(idle.keyMax)}),`
      + ` median ${ms(find.keyMedian)} (plain ${ms(idle.keyMedian)})`);
    console.log(`    "e" typed to its count shown: ${ms(find.counted)} (goal 1000 ms, ratio ${(find.counted / 1000).toFixed(2)})`);

    const markStart = Date.now();
    while ((await markCount(driver)) < matches && Date.now() - markStart < WAIT_LIMIT_MS) await sleep(200);
    const marked = await markCount(driver);
    console.log(marked === matches ? `    every match marked after ${ms(Date.now() - markStart)} more`
      : `    ${marked} of the matches marked after ${ms(WAIT_LIMIT_MS)}`);
    const closing = await longestGapOf(driver, () => field.sendKeys(Key.ESCAPE));
    const clearStart = Date.now();
    while ((await markCount(driver)) > 0 && Date.now() - clearStart < WAIT_LIMIT_MS) await sleep(200);
    const left = await markCount(driver);
    console.log(`    Escape with ${marked} marks: longest gap ${ms(closing)} (goal ${GOAL_MS} ms, ratio ${(closing / GOAL_MS).toFixed(2)}),`
      + (left === 0 ? ` every mark gone after ${ms(Date.now() - clearStart)} more` : ` ${left} marks left after ${ms(WAIT_LIMIT_MS)}`));

    // Wide, the text keeps its widest layout at every level; narrow, each level lays it out anew.
    for (const [width, note] of [[1600, 'wide window'], [800, 'narrow window']]) {
      await driver.manage().window().setRect({ width, height: 1000 });
      await sleep(2000);
      const zooms = [];
      for (const key of ['=', '=', '=', '-', '-', '-']) zooms.push(await longestGapOf(driver, () => pressControl(driver, key)));
      const quiet = await longestGapOf(driver, () => sleep(0));
      // The yardstick: the same text laid out anew at another width by the window itself.
      const resized = await longestGapOf(driver, () => driver.manage().window().setRect({ width: width + 80, height: 1000 }));
      console.log(`    zoom Ctrl+= / Ctrl+-, ${note}: longest gap median ${ms(median(zooms))}, worst ${ms(Math.max(...zooms))}`
        + ` (page left alone ${ms(quiet)}, window 80 px wider ${ms(resized)}, ratio ${(median(zooms) / resized).toFixed(2)};`
        + ` goal ${GOAL_MS} ms, ratio ${(median(zooms) / GOAL_MS).toFixed(2)})`);
    }
  } finally {
    await app.stop();
  }
}

try {
  console.log(`== Find and zoom (medians of ${rounds} rounds)`);
  for (const label of sizes) await measure(label, SIZES[label]);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
