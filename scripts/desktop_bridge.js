// Desktop bridge: answers the panel's text-to-speech window messages through the speech
// commands. Joined into page_script.js, whose MAKER_DOMAIN and invoke it uses.
(function() {
'use strict';
if (window.__TAMZO_DESKTOP_BRIDGE_INSTALLED__) return;
window.__TAMZO_DESKTOP_BRIDGE_INSTALLED__ = true;
window.__TAMZO_DESKTOP__ = true;

var TYPE_PREFIX = 'tamzo.tts.';
var TEXT_LIMIT = 400;  // UTF-16 code units
var DEFAULT_LANG = 'fa-IR';
var DEFAULT_RATE = 1.0;
var MAX_RATE = 2;

// Taken now, before any script of the page can replace them.
var P = Promise;
var Url = URL;

// A speech command's answer as it comes; nothing when there is no shell or the call throws.
function answerOf(name, args) {
  try {
    return invoke(name, args);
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
  var answer = answerOf('tts_available', {});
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
    if (ok) ignoreFailure(answerOf('tts_speak', {text: text, lang: lang, rate: rate}));
  });
}

function stop() {
  if (available) ignoreFailure(answerOf('tts_stop', {}));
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
