// Launcher scope guard: when the maker's launcher entry page takes over the window, sends
// the top frame back to the panel's start address (window.__TZ_PANEL_URL). Joined into
// page_script.js.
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
