// Colours code blocks for the page, off its thread, with the page's own highlight.js set-up.
importScripts('/vendor/highlight.min.js', '/document-view/syntax-highlighting.js');

// A stand-in for the code element, with what highlight.js reads and writes of it, so that the
// block gets the library's own treatment: its language classes, aliases and no-highlight.
function colour({ className, parentClassName, childCount, text }) {
  const classes = [];
  const element = {
    className,
    parentNode: { className: parentClassName },
    children: { length: childCount },
    textContent: text,
    innerHTML: '',
    dataset: {},
    classList: { add: (name) => classes.push(name) },
  };
  self.hljs.highlightElement(element);
  return element.dataset.highlighted ? { html: element.innerHTML, classes } : null;
}

self.onmessage = ({ data: { id, block } }) => {
  let coloured = null;
  try {
    coloured = colour(block);
  } catch (error) {
    console.error('Code block colouring failed:', error);
  }
  self.postMessage({ id, coloured });
};
