// The page's bridge to the host, injected before any page script into the top frame only. Calls
// travel as bytes over the bridge scheme (see bridge_transport.hpp) and replies come back as
// UTF-8, JSON or a string's own text; a refusal reaches the page as the host's plain message
// text, never as an Error object.
(() => {
  'use strict';
  const post = window.fetch.bind(window);
  const encoder = new TextEncoder();
  // A leading U+FEFF is part of the text the host sent (a document's byte-order mark), so no
  // decoder may take it away, as the default one and response.text() both do.
  const utf8Decoder = () => new TextDecoder('utf-8', { ignoreBOM: true });
  const textOf = async (response) => utf8Decoder().decode(await response.arrayBuffer());
  const asPlainText = (error) => {
    throw error && typeof error.message === 'string' ? error.message : String(error);
  };

  // Strings at least this long travel beside the argument object's JSON text as their own UTF-8.
  const TEXT_MEMBER_LENGTH = 1024;

  // The argument object's JSON text and its long strings. A string with a lone surrogate stays in
  // the JSON text, whose escapes keep it as it is; UTF-8 cannot.
  function splitArguments(args) {
    const isPlainObject = args !== null && typeof args === 'object' && !Array.isArray(args) &&
      [Object.prototype, null].includes(Object.getPrototypeOf(args)) && typeof args.toJSON !== 'function';
    if (!isPlainObject) return { json: JSON.stringify(args ?? {}) ?? 'null', texts: [] };
    const rest = {};
    const texts = [];
    for (const key of Object.keys(args)) {
      const value = args[key];
      if (typeof value === 'string' && value.length >= TEXT_MEMBER_LENGTH && value.isWellFormed()) texts.push([key, value]);
      else rest[key] = value;
    }
    return { json: JSON.stringify(rest), texts };
  }

  // The body: length-prefixed fields (see bridge_transport.hpp). Texts are written as UTF-8
  // straight into the body, at most three bytes for each UTF-16 unit.
  function messageBody(name, payload, texts = []) {
    const fields = [name, payload];
    for (const [key, text] of texts) fields.push(key, text);
    let room = 0;
    for (const field of fields) room += 4 + (typeof field === 'string' ? field.length * 3 : field.length);
    const body = new Uint8Array(room);
    const lengths = new DataView(body.buffer);
    let at = 0;
    for (const field of fields) {
      let written = field.length;
      if (typeof field === 'string') written = encoder.encodeInto(field, body.subarray(at + 4)).written;
      else body.set(field, at + 4);
      lengths.setUint32(at, written, true);
      at += 4 + written;
    }
    return body.subarray(0, at);
  }

  // Bodies longer than this go in pieces of this size, so the web view never holds a whole long
  // body (it keeps about twice what each request carries until that request is answered).
  const PIECE_BYTES = 2 << 20;
  let piecedCalls = 0;

  async function deliver(path, body) {
    const response = await post(`ipc://localhost/${path}`, { method: 'POST', body }).catch(asPlainText);
    if (response.status !== 200) throw await textOf(response);
    return response;
  }

  const MEMBERS_TYPE = 'application/x-quillmere-members';

  // An object reply with text members (see bridge_transport.hpp), read as it arrives: the JSON
  // text of its other members, then each member's key and UTF-8 text. A long document's text and
  // HTML taken whole and then decoded kept the page from answering for up to half a second.
  async function objectWithMembers(body) {
    const reader = body.getReader();
    const fields = [];
    const length = new Uint8Array(4);
    let lengthRead = 0;
    let left = -1; // bytes of the field still to come; -1 while its length is read
    let decoder = null;
    let parts = [];
    for (;;) {
      const { done, value: chunk } = await reader.read();
      if (done) break;
      for (let at = 0; at < chunk.length;) {
        if (left < 0) {
          const taken = Math.min(4 - lengthRead, chunk.length - at);
          length.set(chunk.subarray(at, at + taken), lengthRead);
          lengthRead += taken;
          at += taken;
          if (lengthRead < 4) continue;
          left = new DataView(length.buffer).getUint32(0, true);
          lengthRead = 0;
          decoder = utf8Decoder();
          parts = [];
        } else {
          const taken = Math.min(left, chunk.length - at);
          parts.push(decoder.decode(chunk.subarray(at, at + taken), { stream: true }));
          at += taken;
          left -= taken;
        }
        if (left === 0) {
          parts.push(decoder.decode());
          fields.push(parts.join(''));
          left = -1;
        }
      }
    }
    if (left >= 0 || lengthRead > 0 || fields.length % 2 === 0) throw 'The reply ended inside a field';
    const object = JSON.parse(fields[0]);
    for (let i = 1; i < fields.length; i += 2) object[fields[i]] = fields[i + 1];
    return object;
  }

  async function send(kind, name, payload, texts) {
    let body = messageBody(String(name), payload, texts);
    let path = kind;
    if (body.length > PIECE_BYTES) {
      const call = String((piecedCalls += 1));
      for (; body.length > PIECE_BYTES; body = body.subarray(PIECE_BYTES)) await deliver(`piece/${call}`, body.subarray(0, PIECE_BYTES));
      path = `${kind}/${call}`;
    }
    const response = await deliver(path, body);
    const type = response.headers.get('Content-Type');
    if (type === 'application/json') return JSON.parse(await textOf(response));
    if (type === MEMBERS_TYPE) return objectWithMembers(response.body);
    return textOf(response);
  }

  function framework(operation, options) {
    return send('framework', operation, JSON.stringify(options ?? {}));
  }

  function callHostCommand(command, args) {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return send('bytes', command, bytes);
    }
    const { json, texts } = splitArguments(args);
    return send('command', command, json, texts);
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
