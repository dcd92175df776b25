// The Word export's document builder, loaded on the first Word export after PizZip and
// docx. It keeps text and block kinds only: inline formatting, images and tables are
// left out, and every block becomes one plain run.
(function () {
  'use strict';

  const NUMBERING_REFERENCE = 'default-numbering';

  // Word offers three heading levels in the default styles that matter here; deeper
  // headings share the third.
  const HEADING_LEVEL_OF_TAG = {
    H1: 'HEADING_1', H2: 'HEADING_2', H3: 'HEADING_3',
    H4: 'HEADING_3', H5: 'HEADING_3', H6: 'HEADING_3',
  };

  function listParagraphs(list, marker) {
    return [...list.querySelectorAll('li')].map((item) => ({
      text: item.textContent,
      ...marker,
      spacing: { after: 100 },
    }));
  }

  // The paragraph options of one top-level block; none for blocks Word gets nothing of.
  function blockParagraphs(element, docx) {
    const tag = element.tagName.toUpperCase();
    const text = element.textContent;
    if (tag === 'P') return [{ text, spacing: { after: 200 } }];
    if (HEADING_LEVEL_OF_TAG[tag]) {
      return [{ text, heading: docx.HeadingLevel[HEADING_LEVEL_OF_TAG[tag]], spacing: { before: 300, after: 200 } }];
    }
    if (tag === 'UL') return listParagraphs(element, { bullet: { level: 0 } });
    if (tag === 'OL') return listParagraphs(element, { numbering: { reference: NUMBERING_REFERENCE, level: 0 } });
    if (tag === 'BLOCKQUOTE') return [{ text, style: 'Quote', indent: { left: 720 }, spacing: { after: 200 } }];
    if (tag === 'PRE') return [{ text, style: 'Code', spacing: { after: 200 } }];
    return [];
  }

  function wordDocument(title, blocks, docx) {
    const options = [
      { text: title, heading: docx.HeadingLevel.TITLE, spacing: { after: 400 } },
      ...blocks.flatMap((block) => blockParagraphs(block, docx)),
    ];
    return new docx.Document({
      // One numbering for the whole document, so ordered lists count on from each other.
      numbering: {
        config: [{
          reference: NUMBERING_REFERENCE,
          levels: [{
            level: 0,
            format: docx.LevelFormat.DECIMAL,
            text: '%1.',
            alignment: docx.AlignmentType.START,
            style: { paragraph: { indent: { left: 720, hanging: 360 } } },
          }],
        }],
      },
      sections: [{ properties: {}, children: options.map((option) => new docx.Paragraph(option)) }],
    });
  }

  async function generateDocxFromMarkdown(markdownText, title) {
    try {
      const html = await window.hostBridge.callHostCommand('parse_markdown', { markdownContent: markdownText });
      const body = new DOMParser().parseFromString(html, 'text/html').body;
      // Packed straight to bytes: this web view cannot read back a Blob's contents.
      const buffer = await window.docx.Packer.toArrayBuffer(wordDocument(title, [...body.children], window.docx));
      return new Uint8Array(buffer);
    } catch (error) {
      console.error('Building the Word document failed:', error);
      throw error;
    }
  }

  window.generateDocxFromMarkdown = generateDocxFromMarkdown;
  window.docxReady = true;
})();
