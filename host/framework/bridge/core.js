// The page's bridge to the host, injected before any page script into the top frame only. Calls
// travel as bytes over the bridge scheme (name, then payload; see bridge_transport.hpp) and
// replies come back as UTF-8 JSON; a refusal reaches the page as the host's plain message text,
// never as an Error object.
(() => {
  'use strict';
  const post = window.fetch.bind(window);
  const encoder = new TextEncoder();
  const asPlainText = (error) => {
    throw error && typeof error.message === 'string' ? error.message : String(error);
  };

  // The body: the name's byte length, the name, then the payload (bytes, or a text written as UTF-8
  // straight into the body, at most three bytes for each UTF-16 unit).
  function messageBody(name, payload) {
    const nameBytes = encoder.encode(name);
    const start = 4 + nameBytes.length;
    const isText = typeof payload === 'string';
    const body = new Uint8Array(start + (isText ? payload.length * 3 : payload.length));
    new DataView(body.buffer).setUint32(0, nameBytes.length, true);
    body.set(nameBytes, 4);
    if (!isText) {
      body.set(payload, start);
      return body;
    }
    return body.subarray(0, start + encoder.encodeInto(payload, body.subarray(start)).written);
  }

  async function send(kind, name, payload) {
    const body = messageBody(name, payload);
    const response = await post(`ipc://localhost/${kind}`, { method: 'POST', body }).catch(asPlainText);
    if (response.status === 200) return response.json();
    throw await response.text();
  }

  function framework(operation, options) {
    return send('framework', String(operation), JSON.stringify(options ?? {}));
  }

  function callHostCommand(command, args) {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return send('bytes', String(command), bytes);
    }
    return send('command', String(command), JSON.stringify(args ?? {}) ?? 'null');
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
