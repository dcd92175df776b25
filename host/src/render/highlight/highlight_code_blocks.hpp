#pragma once
// The last step of rendering Markdown: code blocks whose text holds no line break (a one-line
// block written as raw HTML, or a fenced block without lines) are coloured on the host with
// inline styles; every other block is left for the page to colour.

#include <string>

namespace quillmere::highlight {

// Every `<pre><code class="language-L">code</code></pre>` without a line feed in the code is
// replaced by the highlighted block, or by its escaped form when no syntax fits; the rest of the
// HTML comes back unchanged. Loads the syntax and theme sets on the first call of the process.
std::string highlight_code_blocks(std::string html);

}  // namespace quillmere::highlight
