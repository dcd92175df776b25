// The standalone HTML document that the HTML export writes, and the names exports propose.

import { withoutMarkdownEnding } from './file-paths.js';
import { TRUSTED_IMAGE_HOSTS } from './trusted-image-hosts.js';

// extension without its dot: "html", "docx".
export function exportFileName(title, extension) {
  return `${withoutMarkdownEnding(title)}.${extension}`;
}

// Text only: quotes stay, since the title never lands inside an attribute.
function escapeHtml(text) {
  return String(text)
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('\u00a0', '&nbsp;');
}

// The exported file keeps the program's promise about remote content wherever it is opened:
// images from the document's own disk, data URLs and the trusted hosts, and no other fetch
// of any kind, whatever the document's style values, SVG paint or raw HTML name.
export const EXPORT_CONTENT_POLICY = [
  "default-src 'none'",
  `img-src data: file: ${TRUSTED_IMAGE_HOSTS.map((host) => `https://${host}`).join(' ')}`,
  "style-src 'unsafe-inline'",
].join('; ');

// The exported page is light whatever the reader's browser prefers (its body is dark text on
// white), so rules for a dark colour scheme would draw dark code and table rows on dark.
export function isDarkSchemeRule(rule) {
  return /prefers-color-scheme:\s*dark/i.test(rule.media?.mediaText ?? '');
}

// Rules that make the copied page rules read well as a page of their own, in a browser
// and on paper.
const STANDALONE_STYLES = `
        /* Enhanced standalone styles */
        body {
            font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, 'Helvetica Neue', Arial, sans-serif;
            line-height: 1.6;
            color: #333;
            background-color: #fff;
            margin: 0;
            padding: 2rem;
            max-width: 900px;
            margin: 0 auto;
        }

        /* Print styles */
        @media print {
            body {
                margin: 1rem;
                padding: 0;
            }
            .content {
                box-shadow: none;
            }
        }

        /* Ensure images are responsive */
        img {
            max-width: 100%;
            height: auto;
        }

        /* Table improvements */
        table {
            border-collapse: collapse;
            width: 100%;
            margin: 1rem 0;
        }
        th, td {
            border: 1px solid #ddd;
            padding: 0.5rem;
            text-align: left;
        }
        th {
            background-color: #f5f5f5;
            font-weight: bold;
        }

        /* Code improvements */
        pre, code {
            background-color: #f5f5f5;
            border-radius: 3px;
        }
        pre {
            padding: 1rem;
            overflow-x: auto;
        }
        code {
            padding: 0.2rem 0.4rem;
            font-family: 'Monaco', 'Consolas', 'Courier New', monospace;
        }

        /* Mermaid diagram styling */
        .mermaid-diagram-container {
            background: #fafafa;
            border: 1px solid #e1e4e8;
            border-radius: 6px;
            padding: 1rem;
            margin: 1rem 0;
            text-align: center;
        }
        .mermaid-diagram-container svg {
            max-width: 100%;
            height: auto;
        }`;

// content: the reading view's inner HTML as rendered; copiedRules: the page's style rules
// as one text; generatedAt: the local date and time as the user reads it.
export function exportDocumentText({ content, title, copiedRules, generatedAt }) {
  const safeTitle = escapeHtml(title);
  return [
    '<!DOCTYPE html>',
    '<html lang="en">',
    '<head>',
    '    <meta charset="UTF-8">',
    `    <meta http-equiv="Content-Security-Policy" content="${EXPORT_CONTENT_POLICY}">`,
    '    <meta name="viewport" content="width=device-width, initial-scale=1.0">',
    `    <title>${safeTitle}</title>`,
    '    <style>',
    copiedRules,
    STANDALONE_STYLES,
    '    </style>',
    '</head>',
    '<body>',
    '    <div class="content">',
    `        ${content}`,
    '    </div>',
    '    ',
    '    <!-- Footer with generation info -->',
    '    <footer style="margin-top: 3rem; padding-top: 1rem; border-top: 1px solid #eee; font-size: 0.875rem; color: #666; text-align: center;">',
    `        <p>Generated from ${safeTitle} on ${generatedAt}</p>`,
    '        <p>Created with <span style="color: #007bff;">Quillmere</span></p>',
    '    </footer>',
    '</body>',
    '</html>',
  ].join('\n');
}
