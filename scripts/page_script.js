// Page script of the shell's windows: injected at document start, after the boot globals and
// the framework's page-side API, before the page's own scripts. Three sections, each an
// immediately invoked function with its own once-only guard.
//
// The build passes this file through CMake's configure_file (@ONLY): the maker's domain is
// filled in below, so write no other word between two at-signs.

// 1. Desktop bridge: answers the panel's text-to-speech window messages through the speech
// commands.
(function() {
'use strict';
if (window.__TAMZO_DESKTOP_BRIDGE_INSTALLED__) return;
window.__TAMZO_DESKTOP_BRIDGE_INSTALLED__ = true;
window.__TAMZO_DESKTOP__ = true;

var MAKER_DOMAIN = '@TAMZO_MAKER_DOMAIN@';
var TYPE_PREFIX = 'tamzo.tts.';
var TEXT_LIMIT = 400;  // UTF-16 code units
var DEFAULT_LANG = 'fa-IR';
var DEFAULT_RATE = 1.0;
var MAX_RATE = 2;

// Taken now, before any script of the page can replace them.
var P = Promise;
var Url = URL;

// The framework's invoke function; nothing when it is missing or the call throws.
function invoke(name, args) {
  try {
    var api = window.desktopShell;
    if (!api || typeof api.invoke !== 'function') api = window.__desktopShellIpc;
    if (!api || typeof api.invoke !== 'function') return undefined;
    return api.invoke(name, args);
  } catch (error) {
    return undefined;
  }
}

function isThenable(value) {
  return !!value && (typeof value === 'object' || typeof value === 'function') &&
      typeof value.then === 'function';
}

function ignoreFailure(answer) {
  if (isThenable(answer)) {
    try {
      answer.then(undefined, function() {});
    } catch (error) {
    }
  }
}

// Speech probe: one tts_available call per document. Until it answers, and for good after
// a failure, speech counts as not available.
var probed = false;
var available = false;

function probe() {
  if (probed) return P.resolve(available);
  probed = true;
  var answer = invoke('tts_available', {});
  if (!isThenable(answer)) return P.resolve(false);
  return P.resolve(answer).then(
      function(value) {
        available = !!value;
        return available;
      },
      function() {
        available = false;
        return false;
      });
}

function isTrusted(origin) {
  if (typeof origin !== 'string') return false;
  if (origin === window.location.origin) return true;
  var host;
  try {
    host = new Url(origin).hostname;
  } catch (error) {
    return false;
  }
  if (host === 'localhost' || host === '127.0.0.1') return true;
  var suffix = '.' + MAKER_DOMAIN;
  return host === MAKER_DOMAIN ||
      (host.length >= suffix.length && host.slice(-suffix.length) === suffix);
}

function speak(data) {
  var text = typeof data.text === 'string' ? data.text.slice(0, TEXT_LIMIT).trim() : '';
  if (!text) return;
  var lang = typeof data.lang === 'string' ? data.lang : DEFAULT_LANG;
  var rate = data.rate;
  if (typeof rate !== 'number' || !(rate > 0 && rate <= MAX_RATE)) rate = DEFAULT_RATE;
  probe().then(function(ok) {
    if (ok) ignoreFailure(invoke('tts_speak', {text: text, lang: lang, rate: rate}));
  });
}

function stop() {
  if (available) ignoreFailure(invoke('tts_stop', {}));
}

function ping(event) {
  var origin = event.origin;
  var target = event.source || window;
  probe().then(function(ok) {
    if (!ok) return;
    try {
      target.postMessage({type: 'tamzo.tts.pong'}, origin === 'null' ? '*' : origin);
    } catch (error) {
    }
  });
}

window.addEventListener('message', function(event) {
  try {
    var data = event.data;
    if (data === undefined || data === null) return;
    var type = data.type;
    if (typeof type !== 'string' || type.indexOf(TYPE_PREFIX) !== 0) return;
    if (!isTrusted(event.origin)) return;
    if (type === 'tamzo.tts.speak') {
      speak(data);
    } else if (type === 'tamzo.tts.stop') {
      stop();
    } else if (type === 'tamzo.tts.ping') {
      ping(event);
    }
  } catch (error) {
  }
});
})();

// 2. Launcher scope guard: when the maker's launcher entry page takes over the window, sends
// the top frame back to the panel's start address (window.__TZ_PANEL_URL).
(function() {
'use strict';
if (window.__TZ_SCOPE_GUARD__) return;
window.__TZ_SCOPE_GUARD__ = true;

var KEPT_QUERY_KEYS =
    ['auth', 'next', 'redirect', 'share', 'tamzo_sso', 'signin', 'login', 'ticket'];
var LAUNCHER_PATHS = ['', '/', '/index.html', '/index.htm', '/home'];
var BROWSER_PANEL_PATH = '/app/browser';
var PANEL_PATH = /^\/app\/[^\/]+/;
var BOUNCE_KEY = 'tamzo.scope.bounce';
var BOUNCE_WINDOW_MS = 15000;
var MAX_BOUNCES = 3;
var MAX_ADDRESS_BOUNCES = 2;
var ADDRESS_COUNTER = /[?&]tzb=(\d+)/;

// Taken now, before any script of the page can replace them.
var Url = URL;
var Params = URLSearchParams;
var json = JSON;

function parse(text) {
  try {
    return new Url(text);
  } catch (error) {
    return null;
  }
}

// Opaque origins ("null") are never the same origin as anything.
function sameOrigin(a, b) {
  return a.origin !== 'null' && a.origin === b.origin;
}

function isLauncherPath(path) {
  return LAUNCHER_PATHS.indexOf(path) !== -1;
}

// The address to send the page back to, or "" to leave it alone. No side effects.
function scopeTarget(start, here, referrer) {
  try {
    var startUrl = parse(start);
    var hereUrl = parse(here);
    if (!startUrl || !hereUrl || !sameOrigin(hereUrl, startUrl)) return '';
    var panel = PANEL_PATH.exec(startUrl.pathname);
    if (!panel) return '';
    var panelPath = panel[0];
    if (panelPath === BROWSER_PANEL_PATH) return '';
    var path = hereUrl.pathname;
    if (path === panelPath || path.indexOf(panelPath + '/') === 0) return '';
    var query = new Params(hereUrl.search);
    for (var i = 0; i < KEPT_QUERY_KEYS.length; i++) {
      if (query.has(KEPT_QUERY_KEYS[i])) return '';
    }
    if (isLauncherPath(path)) return startUrl.href;
    if (typeof referrer === 'string' && referrer !== '') {
      var from = parse(referrer);
      if (from && sameOrigin(from, startUrl) && isLauncherPath(from.pathname)) {
        return startUrl.href;
      }
    }
    return '';
  } catch (error) {
    return '';
  }
}
window.__tzScopeTarget = scopeTarget;

function decodedName(pair) {
  var name = pair.split('=')[0].replace(/\+/g, ' ');
  try {
    return decodeURIComponent(name);
  } catch (error) {
    return name;
  }
}

// `address` with its query key tzb set to `count`: the first tzb pair takes the value, later
// ones go, and the other pairs stay as they were written.
function withAddressCounter(address, count) {
  var url = new Url(address);
  var pairs = url.search ? url.search.slice(1).split('&') : [];
  var kept = [];
  var placed = false;
  for (var i = 0; i < pairs.length; i++) {
    if (decodedName(pairs[i]) !== 'tzb') {
      kept.push(pairs[i]);
    } else if (!placed) {
      kept.push('tzb=' + count);
      placed = true;
    }
  }
  if (!placed) kept.push('tzb=' + count);
  url.search = '?' + kept.join('&');
  return url.href;
}

// Send-backs so far within the bounce window; throws when session storage is unusable or
// its record is not JSON.
function storedBounces(storage, now) {
  var raw = storage.getItem(BOUNCE_KEY);
  if (raw === null || raw === undefined) return 0;
  var record = json.parse(raw);
  if (record && typeof record.t === 'number' && now - record.t < BOUNCE_WINDOW_MS &&
      typeof record.n === 'number') {
    return Math.trunc(record.n);
  }
  return 0;
}

try {
  if (window.top !== window) return;
  var start = window.__TZ_PANEL_URL;
  if (typeof start !== 'string' || start === '') return;
  var location = window.location;
  var here = String(location.href);
  var referrer = '';
  try {
    referrer = String(window.document.referrer || '');
  } catch (error) {
    referrer = '';
  }
  var target = scopeTarget(start, here, referrer);
  if (target === '') return;

  var count;
  try {
    var storage = window.sessionStorage;
    var now = Date.now();
    count = storedBounces(storage, now);
    if (count >= MAX_BOUNCES) return;
    storage.setItem(BOUNCE_KEY, json.stringify({n: count + 1, t: now}));
  } catch (error) {
    count = undefined;
  }
  if (count !== undefined) {
    location.replace(target);
    return;
  }

  // Session storage failed: the count travels in the address instead.
  var found = ADDRESS_COUNTER.exec(here);
  var addressCount = found ? parseInt(found[1], 10) : 0;
  if (addressCount >= MAX_ADDRESS_BOUNCES) return;
  location.replace(withAddressCounter(target, addressCount + 1));
} catch (error) {
}
})();

// 3. Catalogue install bridge: its own immediately invoked function with its own once-only
// guard goes here.
