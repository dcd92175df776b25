import { callHostCommand } from '/shell/page-shell.js';

// The host watches the open document's file and reports each outside write as "file-changed".
// Gives whether the watch holds the file; never rejects.
export async function startWatchingFile(filePath) {
  try {
    await callHostCommand('start_watching_file', { filePath });
    return true;
  } catch (error) {
    console.error('Watching the file failed:', error);
    return false;
  }
}

export async function stopWatchingFile() {
  try {
    await callHostCommand('stop_watching_file');
  } catch (error) {
    console.error('Stopping the watch failed:', error);
  }
}
