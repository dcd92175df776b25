// The input types of a text area's input events for what the editor view calls the user's
// changes ("input.type", "delete.backward", ...): names of dot-separated parts, where a
// longer name refines a shorter one.

// Most specific first.
const USER_EVENT_INPUT_TYPES = [
  ['input.type.compose', 'insertCompositionText'],
  ['input.type', 'insertText'],
  ['input.paste', 'insertFromPaste'],
  ['input.drop', 'insertFromDrop'],
  ['move.drop', 'insertFromDrop'],
  ['delete.backward', 'deleteContentBackward'],
  ['delete.forward', 'deleteContentForward'],
  ['delete.cut', 'deleteByCut'],
  ['delete.selection', 'deleteContent'],
];

function refines(userEvent, name) {
  return userEvent === name || userEvent.startsWith(`${name}.`);
}

// The input type of a change, or null for one without a user event (the page's own).
export function inputTypeOfUserEvent(userEvent) {
  if (!userEvent) return null;
  const found = USER_EVENT_INPUT_TYPES.find(([name]) => refines(userEvent, name));
  return found ? found[1] : 'input';
}
