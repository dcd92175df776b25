// Native file dialogs and message boxes; they replace the page's alert and confirm.
(() => {
  'use strict';
  const { framework } = window.__quillmereBridge;

  const chooseOpenPath = (options) => framework('dialog.open', options);
  const chooseSavePath = (options) => framework('dialog.save', options);
  // Puts the box up and returns at once: nothing in the page waits for the user.
  const showMessageDialog = (text) => {
    framework('dialog.message', { text: String(text) }).catch((error) => console.error(error));
  };
  const showConfirmDialog = (text) => framework('dialog.confirm', { text: String(text) });

  window.hostBridge = Object.freeze({
    ...window.hostBridge,
    chooseOpenPath,
    chooseSavePath,
    showMessageDialog,
    showConfirmDialog,
  });
  window.alert = showMessageDialog;
  window.confirm = showConfirmDialog;
})();
