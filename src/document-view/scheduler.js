// -- One scheduler for the page's sliced work ----------------------------------------

// Long work (drawing a document, a preview update, find's texts and marks, colouring and
// diagrams) runs in slices with the page answering between them. Every slice of every task
// is given out here, one per task of the page's event loop, to the most urgent task waiting,
// and all slices share one budget: several works at once then slow each other down instead
// of adding their slices up into one long pause.
export const SLICE_BUDGET_MS = 8;

// Most urgent first: what a jump (End, a link, a match) goes to; what is in sight or was
// just typed; find; everything else (far blocks, colouring, diagrams).
export const JUMP = 0;
export const IN_SIGHT = 1;
export const FIND = 2;
export const BACKGROUND = 3;

const waiting = [[], [], [], []];
let sliceEnd = 0;

// A zero-delay timer set from a timer's task is held back 4 ms once such timers nest, as
// each slice's does: 0.9 s lost over 200 slices. A message posted to the page itself comes
// back at once, frames and input still coming in between.
const channel = new MessageChannel();
channel.port1.onmessage = () => {
  const queue = waiting.find((entries) => entries.length > 0);
  if (!queue) return;
  beginSlice();
  const { resolve, isCurrent } = queue.shift();
  resolve(isCurrent());
};

// Settles at the start of this task's next slice: true, or false (at once, without waiting
// for a turn) once `isCurrent()` no longer holds, when a newer document or update took over.
export function nextSlice(priority = BACKGROUND, isCurrent = () => true) {
  if (!isCurrent()) return Promise.resolve(false);
  return new Promise((resolve) => {
    waiting[priority].push({ resolve, isCurrent });
    channel.port2.postMessage(null);
  });
}

// Starts a slice outside the scheduler's turns (the work a key press begins in its own task),
// unless one is going on.
export function beginSlice() {
  if (sliceIsOver()) sliceEnd = performance.now() + SLICE_BUDGET_MS;
}

export function sliceIsOver() {
  return performance.now() >= sliceEnd;
}

// The time the current slice ends by.
export function sliceDeadline() {
  return sliceEnd;
}
