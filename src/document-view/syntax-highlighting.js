// Sets up highlight.js for the reading view and keeps its style sheet in step with the
// system's light or dark preference. Runs before the main script on DOMContentLoaded.
// The code colouring worker loads it too, for the same detection list.

(function () {
  // Automatic detection only among these, in this order: a short list keeps guesses sane.
  const DETECTED_LANGUAGES = [
    'javascript', 'typescript', 'python', 'rust', 'html', 'css', 'sql', 'json', 'bash', 'shell',
    'yaml', 'xml', 'markdown', 'c', 'cpp', 'java', 'go', 'php', 'ruby', 'swift', 'kotlin',
  ];

  if (typeof document === 'undefined') {
    self.hljs.configure({ languages: DETECTED_LANGUAGES });
    return;
  }

  function setUpHighlighting() {
    if (typeof window.hljs === 'undefined') {
      console.warn('highlight.js is not available; code blocks stay uncoloured');
      return;
    }
    window.hljs.configure({ languages: DETECTED_LANGUAGES });
    window.highlightJsReady = true;

    const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');
    // Found before any document is shown, whose ids could stand in for them later.
    const lightLink = document.getElementById('highlight-theme-light');
    const darkLink = document.getElementById('highlight-theme-dark');
    // The sheets themselves are switched, not their link elements: a disabled link drops its
    // sheet, and the HTML export copies the light colours whatever the scheme on screen.
    window.updateHighlightTheme = function () {
      const light = lightLink?.sheet;
      const dark = darkLink?.sheet;
      if (light) light.disabled = darkScheme.matches;
      if (dark) dark.disabled = !darkScheme.matches;
    };
    window.updateHighlightTheme();
    darkScheme.addEventListener('change', window.updateHighlightTheme);
  }

  document.addEventListener('DOMContentLoaded', setUpHighlighting);
})();
