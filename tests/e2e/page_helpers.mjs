// Helpers for the page's end-to-end tests: loading a document through the page's own
// loader, and standing in for the system's web browser.
import { inPage } from './harness.mjs';

// The page's own loader, as the open dialog or the launch file would call it.
export async function loadDocument(driver, filePath) {
  const result = await inPage(driver, `return (await import('/main.js')).loadMarkdownFile(args[0]);`, filePath);
  if ('rejected' in result) throw new Error(String(result.rejected));
  return result.value;
}

// The recording browser lives in the harness, which the browser hand-off tests share.
export { readRecordedUrls, withRecordingBrowser } from './harness.mjs';
