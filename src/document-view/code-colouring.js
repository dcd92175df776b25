import { isWorthColouring } from '/rules/code-colouring-limits.js';
import { CODE_PIECE_CLASS } from '/document-view/code-pieces.js';
import { scriptGlobal } from '/shell/page-shell.js';
import { boundCombiningMarks } from '/document-view/bounded-marks.js';
import { IN_SIGHT, nextSlice } from '/document-view/scheduler.js';

// -- Which blocks, and colouring one ---------------------------------------------------

function declaredLanguage(code) {
  const languageClass = [...code.classList].find((name) => name.startsWith('language-'));
  return languageClass ? languageClass.slice('language-'.length) : null;
}

function isColourable(code) {
  if (code.closest(`.mermaid-diagram-container, .mermaid-error, .${CODE_PIECE_CLASS}`)) return false;
  const language = declaredLanguage(code);
  if (language !== null && !scriptGlobal('hljs').getLanguage(language)) return false;
  return isWorthColouring(code.textContent, language !== null);
}

function colourHere(code) {
  try {
    scriptGlobal('hljs').highlightElement(code);
    boundCombiningMarks(code);
  } catch (error) {
    console.error('Code block colouring failed:', error);
  }
}

export function codeBlocksIn(root) {
  if (!(root instanceof Element)) return [];
  const blocks = [...root.querySelectorAll('pre code:not(.hljs)')];
  if (root.matches('code:not(.hljs)') && root.parentElement?.closest('pre')) blocks.push(root);
  return blocks;
}

// -- The colouring workers ---------------------------------------------------------

// highlight.js cannot be interrupted, and one block in automatic detection holds its thread
// for 50 to 170 ms: colouring a long document's blocks took most of its drawing. Blocks
// past the first screen are therefore coloured in workers, and the page only puts in the
// coloured HTML. One worker alone took twice as long as the drawing itself, so there are a
// few, started as the blocks waiting for them need.
const MAX_WORKERS = Math.max(1, Math.min(3, (navigator.hardwareConcurrency ?? 2) - 1));
const workers = [];
let workersFailed = false;
let nextRequest = 0;
// What each request sent to a worker waits for: its answer, or null when the workers failed.
const answering = new Map();

function failWorkers(error) {
  console.error('Code colouring workers failed; colouring goes on in the page:', error);
  workersFailed = true;
  for (const { worker } of workers.splice(0)) worker.terminate();
  for (const answer of answering.values()) answer(null);
  answering.clear();
}

function startWorker() {
  try {
    const entry = { worker: new Worker('/document-view/code-colouring-worker.js'), waiting: 0 };
    entry.worker.onmessage = ({ data }) => {
      entry.waiting -= 1;
      answering.get(data.id)?.(data);
      answering.delete(data.id);
    };
    entry.worker.onerror = (event) => failWorkers(event.message);
    workers.push(entry);
    return entry;
  } catch (error) {
    failWorkers(error);
    return null;
  }
}

// The worker with the fewest blocks waiting, a new one when all are busy and more may start.
function leastBusyWorker() {
  const least = workers.reduce((best, entry) => (best && best.waiting <= entry.waiting ? best : entry), null);
  if (workersFailed || (least && least.waiting === 0) || workers.length === MAX_WORKERS) return least;
  return startWorker();
}

// Gives { coloured } once a worker has answered, or null when there is no worker.
function askWorker(code) {
  const target = leastBusyWorker();
  if (!target) return Promise.resolve(null);
  const id = nextRequest++;
  const block = {
    className: code.className,
    parentClassName: code.parentNode?.className ?? '',
    childCount: code.children.length,
    text: code.textContent,
  };
  target.waiting += 1;
  return new Promise((resolve) => {
    answering.set(id, resolve);
    target.worker.postMessage({ id, block });
  });
}

// What highlight.js itself would have done to the element, from the worker's answer.
function putInColours(code, coloured) {
  code.innerHTML = coloured.html;
  code.dataset.highlighted = 'yes';
  code.classList.add(...coloured.classes);
  boundCombiningMarks(code);
}

// -- Colouring a document's blocks ----------------------------------------------------

// A few blocks at a time are with each worker, so that a document left for another leaves
// little behind there.
const BLOCKS_WITH_WORKERS = 4 * MAX_WORKERS;

// Colours the blocks of one drawing: `add(blocks, atOnce)` takes blocks in document order,
// coloured in the page when `atOnce` (the first screen), else by the workers;
// `workUntil(deadline)` colours in the page until the deadline and gives true while blocks
// are left; `nextWork()` settles when there is something to do again. Blocks a later drawing
// has taken out of the document are skipped.
export function codeColouring() {
  const here = [];
  const away = [];
  let nextHere = 0;
  let nextAway = 0;
  let withWorkers = 0;
  let wake = null;

  const wakeUp = () => {
    wake?.();
    wake = null;
  };
  const sendMore = () => {
    while (withWorkers < BLOCKS_WITH_WORKERS && nextAway < away.length) {
      const code = away[nextAway++];
      if (!code.isConnected || !isColourable(code)) continue;
      withWorkers += 1;
      askWorker(code).then((answer) => {
        withWorkers -= 1;
        if (answer === null) here.push(code);
        else if (answer.coloured && code.isConnected) putInColours(code, answer.coloured);
        sendMore();
        wakeUp();
      });
    }
  };
  return {
    add(blocks, atOnce) {
      (atOnce ? here : away).push(...blocks);
      sendMore();
    },
    workUntil(deadline) {
      while (nextHere < here.length && performance.now() < deadline) {
        const code = here[nextHere++];
        if (code.isConnected && isColourable(code)) colourHere(code);
      }
      return nextHere < here.length || nextAway < away.length || withWorkers > 0;
    },
    nextWork() {
      if (nextHere < here.length) return nextSlice(IN_SIGHT);
      return new Promise((resolve) => { wake = resolve; });
    },
  };
}
