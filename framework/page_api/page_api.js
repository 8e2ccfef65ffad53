// Page-side API of the desktop framework, injected before each top-level document's
// own scripts. window.desktopShell is the public object; window.__desktopShellIpc is
// the internal one. Calls carry the process's invoke key, which stays in this closure.
(function () {
  "use strict";
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.desktopShellIpc;
  if (!channel) return;

  var KEY = "__DESKTOP_SHELL_INVOKE_KEY__";
  // Taken now, so that later changes by the page cannot see or reroute calls.
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var P = Promise;
  // Big messages go as the body of a request on the framework's own scheme: from about
  // 64 KiB on the engine carries request bodies faster than script messages (at 32 KiB the
  // two are even, below it script messages are faster).
  var fetchRef = typeof window.fetch === "function" ? window.fetch.bind(window) : null;
  var BIG_MESSAGE = 64 * 1024;
  var freeze = Object.freeze;
  var define = Object.defineProperty;

  function text(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string") return error.message;
    return String(error);
  }

  function invoke(cmd, args) {
    var message;
    try {
      if (typeof cmd !== "string") throw new TypeError("the command name must be a string");
      message = stringify({ key: KEY, cmd: cmd, args: args === undefined ? {} : args });
    } catch (error) {
      return P.reject(text(error));
    }
    return send(message).then(
      function (reply) {
        var answer = parse(reply);
        if (answer.ok) return answer.v;
        throw answer.e;
      },
      function (error) {
        throw text(error);
      }
    );
  }

  function send(message) {
    if (!fetchRef || message.length < BIG_MESSAGE) return post(message);
    // A page whose policy refuses the request never reached the native side: post instead.
    return fetchRef("app://ipc/", { method: "POST", body: message, cache: "no-store" }).then(
      function (response) {
        return response.text();
      },
      function () {
        return post(message);
      }
    );
  }

  var listeners = new Map();
  var nextHandler = 1;

  function listen(event, handler) {
    if (typeof handler !== "function") return P.reject("the handler must be a function");
    var id = nextHandler++;
    listeners.set(id, { event: event, handler: handler });
    return invoke("plugin:event|listen", { event: event, handler: id }).then(
      function () {
        return function unlisten() {
          if (!listeners.delete(id)) return P.resolve();
          return invoke("plugin:event|unlisten", { event: event, eventId: id });
        };
      },
      function (error) {
        listeners.delete(id);
        throw error;
      }
    );
  }

  // Called by the native side with the handlers that listen to `event`.
  function deliver(event, payload, ids) {
    for (var i = 0; i < ids.length; i++) {
      var entry = listeners.get(ids[i]);
      if (!entry || entry.event !== event) continue;
      try {
        entry.handler({ event: event, id: ids[i], payload: payload });
      } catch (error) {
        setTimeout(function () {
          throw error;
        });
      }
    }
  }

  var fixed = { writable: false, configurable: false, enumerable: false };
  fixed.value = freeze({ invoke: invoke, listen: listen });
  define(window, "desktopShell", fixed);
  fixed.value = freeze({ invoke: invoke, __event: deliver });
  define(window, "__desktopShellIpc", fixed);
})();
