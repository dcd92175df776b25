// Documents of numbered sections, each with text, a list, a table, a code block and a quote,
// written to `folder` until they reach `bytes`; `opened` goes right after the title.
import fs from 'node:fs';
import path from 'node:path';

function section(index) {
  return `## Section ${index}

Paragraph with *emphasis*, **strong text**, \`inline code\` and a [link](https://example.com/${index}).
${'The reading view must stay usable for long documents, so this line repeats a few times. '.repeat(6)}

- first item of list ${index}
- second item with ~~struck~~ text
- [ ] a task

| Name | Value | Note |
|:-----|------:|:----:|
| alpha | ${index} | left |
| beta | ${index * 2} | right |

\`\`\`javascript
function section${index}(value) {
  const doubled = value * 2;
  return { index: ${index}, doubled };
}
\`\`\`

> A quoted line in section ${index}.

`;
}

// Gives the file and the number of sections, the last being "Section <sections>".
export function writeSectionedDocument(folder, bytes, opened = '') {
  const parts = [`# Large document\n\n${opened}`];
  let size = parts[0].length;
  for (let index = 1; size < bytes; index += 1) {
    const text = section(index);
    parts.push(text);
    size += Buffer.byteLength(text);
  }
  const file = path.join(folder, `doc-${bytes}${opened ? '-opened' : ''}.md`);
  fs.writeFileSync(file, parts.join(''));
  return { file, sections: parts.length - 1 };
}
