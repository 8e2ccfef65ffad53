// Runs the configured page script in a node `vm` context that stands in for one document of
// a shell window: window, location, document, sessionStorage, postMessage, message listeners
// and the framework's invoke function, each recording what the script does with it.
//
// The test files are run as: node TEST_FILE CONFIGURED_PAGE_SCRIPT MAKER_DOMAIN
'use strict';

const fs = require('node:fs');
const vm = require('node:vm');

const PANEL = 'https://localhost/app/fenwardesk?standalone=1&sv=1.0.0.11';

function scriptUnderTest() {
  const [path, domain] = process.argv.slice(2);
  if (!path || !domain) {
    throw new Error('usage: node TEST_FILE CONFIGURED_PAGE_SCRIPT MAKER_DOMAIN');
  }
  return {path, domain, text: fs.readFileSync(path, 'utf8')};
}

// Values that crossed from the script's realm, as plain values of this one.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Session storage of one window: `mode` "ok", or where it fails: "access" (reading
// window.sessionStorage throws), "read" (getItem throws), "write" (setItem throws).
class FakeStorage {
  constructor(mode = 'ok') {
    this.mode = mode;
    this.items = new Map();
    this.writes = 0;
  }
  object() {
    const self = this;
    return {
      getItem(key) {
        if (self.mode === 'read') throw new Error('SecurityError');
        return self.items.has(key) ? self.items.get(key) : null;
      },
      setItem(key, value) {
        if (self.mode === 'write') throw new Error('QuotaExceededError');
        self.writes++;
        self.items.set(key, String(value));
      },
      removeItem(key) {
        self.items.delete(key);
      },
    };
  }
  record() {
    const raw = this.items.get('tamzo.scope.bounce');
    return raw === undefined ? undefined : JSON.parse(raw);
  }
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return {promise, resolve, reject};
}

// How the fake invoke function answers tts_available: true/false/any value (resolves to it),
// "reject", "throw" (the call throws), "plain" (answers true without a promise), "pending"
// (answered later through page.answerProbe).
function makeInvoke(page, available) {
  return function invoke(name, args) {
    page.invokes.push({name, args: plain(args)});
    if (name !== 'tts_available') return Promise.reject('not recorded by the bridge');
    switch (available) {
      case 'reject':
        return Promise.reject('tts_available: not yet available');
      case 'throw':
        throw new Error('invoke broke');
      case 'plain':
        return true;
      case 'pending':
        page.probe = deferred();
        return page.probe.promise;
      default:
        return Promise.resolve(available);
    }
  };
}

// A fake window of another frame that records what is posted to it.
function fakeFrame(page, name) {
  return {
    postMessage(data, targetOrigin) {
      page.posted.push({to: name, data: plain(data), targetOrigin});
    },
  };
}

// Options:
//   href        the document's address (default PANEL)
//   panelUrl    window.__TZ_PANEL_URL; leave out for PANEL, null to leave it undefined
//   referrer    document.referrer, or "throws" for a referrer that cannot be read
//   inner       true: the document is an inner frame (window.top is another window)
//   storage     a FakeStorage shared by the loads of one window (default: a new one)
//   now         milliseconds since the epoch that Date.now answers (default 1.7e12)
//   api         "shell" (window.desktopShell), "ipc" (only window.__desktopShellIpc), "none"
//   available   how tts_available answers (see makeInvoke; default true)
//   globals     extra globals set before the script runs
//   postThrows  window.postMessage throws
//   replaceThrows location.replace throws
function loadPage(text, options = {}) {
  const href = options.href ?? PANEL;
  const storage = options.storage ?? new FakeStorage();
  const page = {
    invokes: [],
    replaced: [],
    assigned: [],
    posted: [],
    listeners: [],
    storage,
    probe: null,
  };
  const context = vm.createContext({});
  const window = vm.runInContext('globalThis', context);
  const realm = vm.runInContext('({Date, Promise})', context);
  const now = options.now ?? 1.7e12;
  realm.Date.now = () => now;

  let current = href;
  const location = {
    get href() {
      return current;
    },
    set href(value) {
      page.assigned.push(String(value));
    },
    get origin() {
      return new URL(current).origin;
    },
    replace(value) {
      if (options.replaceThrows) throw new Error('replace refused');
      page.replaced.push(String(value));
    },
    assign(value) {
      page.assigned.push(String(value));
    },
  };
  const document = {};
  Object.defineProperty(document, 'referrer', {
    get() {
      if (options.referrer === 'throws') throw new Error('no referrer');
      return options.referrer ?? '';
    },
  });

  Object.assign(window, {
    window,
    self: window,
    top: options.inner ? fakeFrame(page, 'top') : window,
    location,
    document,
    URL,
    URLSearchParams,
    addEventListener(type, listener) {
      page.listeners.push({type, listener});
    },
    postMessage(data, targetOrigin) {
      if (options.postThrows) throw new Error('DataCloneError');
      page.posted.push({to: 'self', data: plain(data), targetOrigin});
    },
  });
  Object.defineProperty(window, 'sessionStorage', {
    get() {
      if (storage.mode === 'access') throw new Error('SecurityError');
      return storage.object();
    },
  });
  if (options.panelUrl !== null) window.__TZ_PANEL_URL = options.panelUrl ?? PANEL;
  window.__TZ_BOOT_LANG = '';
  const api = options.api ?? 'shell';
  const invoke = makeInvoke(page, 'available' in options ? options.available : true);
  if (api === 'shell') window.desktopShell = {invoke};
  if (api === 'shell' || api === 'ipc') window.__desktopShellIpc = {invoke};
  Object.assign(window, options.globals ?? {});

  page.window = window;
  page.run = () => vm.runInContext(text, context, {filename: 'page_script.js'});
  page.frame = (name) => fakeFrame(page, name);
  // Delivers a window message to the script's listeners, as the engine would.
  page.dispatch = (data, ...rest) => {
    const origin = rest.length > 0 ? rest[0] : new URL(current).origin;
    const source = rest.length > 1 ? rest[1] : window;
    for (const {type, listener} of page.listeners) {
      if (type === 'message') listener({data, origin, source});
    }
  };
  page.answerProbe = (value) => page.probe.resolve(value);
  page.calls = (name) => page.invokes.filter((call) => call.name === name);
  page.pongs = () => page.posted.filter((post) => post.data && post.data.type === 'tamzo.tts.pong');
  page.run();
  return page;
}

// Lets every answer of a promise (and what it starts) arrive.
async function settle() {
  for (let i = 0; i < 3; i++) await new Promise((done) => setImmediate(done));
}

// Rejections that nobody handled, for the tests to check that there were none.
const unhandled = [];
process.on('unhandledRejection', (reason) => unhandled.push(reason));

module.exports = {
  PANEL,
  FakeStorage,
  loadPage,
  scriptUnderTest,
  settle,
  unhandled
};
