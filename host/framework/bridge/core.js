// The page's bridge to the host, injected before any page script. Host replies arrive as JSON text;
// a refusal reaches the page as the host's plain message text, never as an Error object.
(() => {
  'use strict';
  const channel = window.webkit.messageHandlers.quillmereHost;
  const asPlainText = (error) => {
    throw error && typeof error.message === 'string' ? error.message : String(error);
  };
  const parseReply = (reply) => (typeof reply === 'string' ? JSON.parse(reply) : null);

  function send(message) {
    return channel.postMessage(message).then(parseReply, asPlainText);
  }

  function framework(operation, options) {
    return send({ kind: 'framework', operation, options: JSON.stringify(options ?? {}) });
  }

  function callHostCommand(command, args) {
    const message = { kind: 'command', name: String(command) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      // Script messages carry no typed arrays; the bytes travel as Base64 text.
      const bytes = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      message.bytes = btoa(binary);
    } else {
      message.payload = JSON.stringify(args ?? {});
    }
    return send(message);
  }

  const eventHandlers = new Map();
  function subscribeHostEvent(name, handler) {
    if (!eventHandlers.has(name)) eventHandlers.set(name, new Set());
    const entry = (event) => handler(event);
    eventHandlers.get(name).add(entry);
    return Promise.resolve(() => eventHandlers.get(name).delete(entry));
  }

  function deliverEvent(name, payloadJson) {
    const payload = JSON.parse(payloadJson);
    for (const handler of [...(eventHandlers.get(name) ?? [])]) {
      try {
        handler({ event: name, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  const closeGuards = new Set();
  function guardMainWindowClose(handler) {
    closeGuards.add(handler);
    return Promise.resolve(() => closeGuards.delete(handler));
  }

  // Asked by the host for each close request; true lets the window be destroyed.
  async function closeRequested() {
    let prevented = false;
    const request = { preventDefault: () => { prevented = true; } };
    for (const guard of [...closeGuards]) {
      try {
        await guard(request);
      } catch (error) {
        console.error(error);
      }
    }
    return !prevented;
  }

  const dropHandlers = new Set();
  function subscribeFileDrop(handler) {
    dropHandlers.add(handler);
    return Promise.resolve(() => dropHandlers.delete(handler));
  }

  function deliverDrop(eventJson) {
    const payload = JSON.parse(eventJson);
    for (const handler of [...dropHandlers]) {
      try {
        handler({ payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, '__quillmereBridge', {
    value: Object.freeze({ framework, deliverEvent, closeRequested, deliverDrop }),
  });
  Object.defineProperty(window, 'hostBridge', {
    value: Object.freeze({
      callHostCommand,
      subscribeHostEvent,
      showMainWindow: () => framework('window.show', { label: 'main' }),
      destroyMainWindow: () => framework('window.destroy', { label: 'main' }),
      guardMainWindowClose,
      subscribeFileDrop,
    }),
    writable: true,
    configurable: true,
  });
})();
