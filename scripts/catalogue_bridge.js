// Catalogue install bridge: on the catalogue panel's pages, answers the panel's install,
// list and launch window messages through the catalogue commands. It leaves no named global:
// its once-only mark is a symbol-keyed, non-enumerable property of the window. Joined into
// page_script.js, whose MAKER_DOMAIN, Err and invoke it uses.
(function() {
'use strict';
try {
  var MARK = Symbol.for('tamzo.tirvan.bridge');
  if (window[MARK]) return;

  var PANEL_PATH = '/app/tirvan-desktop';
  var BATCH_BYTES = 2097152;  // bytes go to the shell in batches of at least 2 MiB
  var SLICE_BYTES = 0x8000;   // bytes per String.fromCharCode call
  var REPORT_MS = 500;
  var SIZE_SLACK = 4096;
  // https://, any labels, the maker's domain, then a slash at once (no port).
  var ADDRESS =
      new RegExp('^https://([a-z0-9-]+\\.)*' + MAKER_DOMAIN.replace(/\./g, '\\.') + '/', 'i');

  var location = window.location;
  var path = location.pathname;
  if (typeof path !== 'string') return;
  if (path !== PANEL_PATH && path.indexOf(PANEL_PATH + '/') !== 0) return;
  if (!window.desktopShell && !window.__desktopShellIpc) return;
  Object.defineProperty(window, MARK, {value: true});

  // Taken now, before any script of the page can replace them.
  var P = Promise;
  var Bytes = Uint8Array;
  var fromCharCode = String.fromCharCode;
  var decodeComponent = decodeURIComponent;
  var now = Date.now;
  var fetchBody = window.fetch;
  var toBase64 = window.btoa;
  var Abort = typeof window.AbortController === 'function' ? window.AbortController : null;
  var origin = location.origin;

  // Jobs by key as text, from registration to their end (no prototype, so any key is safe).
  var jobs = Object.create(null);
  // Jobs waiting for the catalogue slot, in arrival order; one job runs at a time.
  var waiting = [];
  var running = null;
} catch (error) {
  return;
}

function noop() {}

// A catalogue command's answer, always as a promise: rejected with what the call threw.
function request(name, args) {
  try {
    return P.resolve(invoke(name, args));
  } catch (error) {
    return P.reject(error);
  }
}

function textOf(value) {
  try {
    return String(value);
  } catch (error) {
    return 'error';
  }
}

// A failure's message, or its text form when it has none.
function reasonOf(failure) {
  try {
    if (failure !== null && failure !== undefined) {
      var message = failure.message;
      if (typeof message === 'string' && message !== '') return message;
    }
  } catch (error) {
  }
  return textOf(failure);
}

function reply(message) {
  try {
    window.postMessage(message, origin);
  } catch (error) {
  }
}

function sendHello() {
  reply({tamzoTirvanReply: 1, op: 'hello', ok: true});
}

function sendState(key, state) {
  reply({tamzoTirvanReply: 1, op: 'state', key: key, state: state});
}

// A job's final state: `field` is "reason" or "path".
function sendEnd(key, state, field, value) {
  var message = {tamzoTirvanReply: 1, op: 'state', key: key, state: state};
  message[field] = value;
  reply(message);
}

function sendProgress(key, received, total, rate) {
  reply({
    tamzoTirvanReply: 1,
    op: 'progress',
    key: key,
    received: received,
    total: total,
    rate: rate,
  });
}

// Removes the job's entry, unless a later request with the same key has replaced it.
function forget(job) {
  if (jobs[job.name] === job) delete jobs[job.name];
}

// The last segment of the address before its query, percent-decoded; throws when the
// percent-encoding is malformed.
function fileName(url, name) {
  var segments = url.split('?')[0].split('/');
  var last = segments[segments.length - 1];
  return decodeComponent(last === '' ? name + '.exe' : last);
}

// The catalogue's size: a positive number, else 0 (unknown).
function catalogueSize(size) {
  var value = Number(size);
  return isFinite(value) && value > 0 ? value : 0;
}

// Joins the buffered chunks and hands them to the shell as base64.
function flush(transfer) {
  if (transfer.buffered === 0) {
    transfer.chunks = [];
    return P.resolve();
  }
  var bytes = new Bytes(transfer.buffered);
  var offset = 0;
  for (var i = 0; i < transfer.chunks.length; i++) {
    bytes.set(transfer.chunks[i], offset);
    offset += transfer.chunks[i].length;
  }
  transfer.chunks = [];
  transfer.buffered = 0;
  var slices = [];
  for (var at = 0; at < bytes.length; at += SLICE_BYTES) {
    slices.push(fromCharCode.apply(null, bytes.subarray(at, at + SLICE_BYTES)));
  }
  return request('tamzo_tirvan_chunk', {data: toBase64.call(window, slices.join(''))});
}

// Reads the body to its end; a full batch is flushed before the next read.
function readBody(job, reader, transfer) {
  return reader.read().then(function(step) {
    if (job.cancelled) throw new Err('cancelled');
    if (step.done) return flush(transfer);
    var chunk = step.value;
    transfer.chunks.push(chunk);
    transfer.buffered += chunk.length;
    transfer.received += chunk.length;
    var time = now();
    var passed = time - transfer.reportTime;
    if (passed >= REPORT_MS) {
      var rate = (transfer.received - transfer.reportBytes) * 1000 / passed;
      transfer.reportTime = time;
      transfer.reportBytes = transfer.received;
      sendProgress(job.key, transfer.received, transfer.total, rate);
    }
    if (transfer.buffered >= BATCH_BYTES) {
      return flush(transfer).then(function() {
        return readBody(job, reader, transfer);
      });
    }
    return readBody(job, reader, transfer);
  });
}

// From the fetch to the install call; resolves to the install command's answer.
function download(job) {
  var init = {credentials: 'include'};
  if (job.controller) init.signal = job.controller.signal;
  return fetchBody.call(window, job.url, init).then(function(response) {
    var status = response.status;
    if (!(status >= 200 && status <= 299) || !response.body) throw new Err('download ' + status);
    var length = Number(response.headers.get('Content-Length'));
    var transfer = {
      total: isFinite(length) && length > 0 ? length : job.size,
      received: 0,
      chunks: [],
      buffered: 0,
      reportTime: now(),
      reportBytes: 0,
    };
    var body = response.body;
    return request('tamzo_tirvan_begin', {
             filename: job.filename,
             total: transfer.total === 0 ? null : transfer.total,
           })
        .then(function() {
          return readBody(job, body.getReader(), transfer);
        })
        .then(function() {
          sendProgress(job.key, transfer.received, transfer.total || transfer.received, 0);
          sendState(job.key, 'verifying');
          if (job.size !== 0 && Math.abs(transfer.received - job.size) > SIZE_SLACK) {
            throw new Err('size differs from the catalogue');
          }
          sendState(job.key, 'installing');
          return request('tamzo_tirvan_install', {kind: job.kind ? job.kind : null});
        });
  });
}

function installerEnded(job, answer) {
  forget(job);
  var exit = answer ? answer.exit : undefined;
  if (exit === 0) {
    var path = answer.path;
    sendEnd(job.key, 'installed', 'path', path === undefined || path === null ? '' : path);
  } else {
    var code = exit === undefined || exit === null ? '?' : textOf(exit);
    sendEnd(job.key, 'failed', 'reason', 'installer exit ' + code);
  }
}

// Frees the shell's slot and its partial file; the next job starts once the shell has
// done so.
function jobFailed(job, failure) {
  var cancelled = job.cancelled;
  forget(job);
  var released = request('tamzo_tirvan_cancel', {}).then(noop, noop);
  sendEnd(job.key, cancelled ? 'cancelled' : 'failed', 'reason', reasonOf(failure));
  return released;
}

// Runs one job to its one final state; never rejects.
function run(job) {
  sendState(job.key, 'downloading');
  return P.resolve()
      .then(function() {
        return download(job);
      })
      .then(
          function(answer) {
            installerEnded(job, answer);
          },
          function(failure) {
            return jobFailed(job, failure);
          })
      .then(undefined, noop);
}

function startNext() {
  if (running || waiting.length === 0) return;
  running = waiting.shift();
  run(running).then(function() {
    running = null;
    startNext();
  });
}

function install(data) {
  var key = data.key;
  var url = typeof data.url === 'string' ? data.url : '';
  if (!ADDRESS.test(url)) {
    sendEnd(key, 'failed', 'reason', 'not a Tamzo address');
    return;
  }
  var job = {
    key: key,
    name: String(key),
    url: url,
    size: catalogueSize(data.size),
    kind: data.kind,
    filename: '',
    cancelled: false,
    controller: Abort ? new Abort() : null,
  };
  jobs[job.name] = job;
  try {
    job.filename = fileName(url, job.name);
  } catch (error) {
    forget(job);
    sendEnd(key, 'failed', 'reason', reasonOf(error));
    return;
  }
  waiting.push(job);
  startNext();
}

// A waiting job ends at once; a running one stops at its next read or through its aborted
// download, and reports its own end.
function cancel(data) {
  var job = jobs[String(data.key)];
  if (!job) return;
  job.cancelled = true;
  var place = waiting.indexOf(job);
  if (place !== -1) {
    waiting.splice(place, 1);
    forget(job);
    sendEnd(job.key, 'cancelled', 'reason', 'cancelled');
    return;
  }
  if (job.controller) {
    try {
      job.controller.abort();
    } catch (error) {
    }
  }
}

function listInstalled(data) {
  var id = data.id;
  request('tamzo_tirvan_installed', {})
      .then(
          function(apps) {
            reply({tamzoTirvanReply: 1, op: 'installed', id: id, apps: apps ? apps : []});
          },
          function() {
            reply({tamzoTirvanReply: 1, op: 'installed', id: id, apps: []});
          });
}

function launch(data) {
  var id = data.id;
  P.resolve()
      .then(function() {
        var path = data.path;
        return request('tamzo_tirvan_launch', {path: path ? String(path) : ''});
      })
      .then(
          function() {
            reply({tamzoTirvanReply: 1, op: 'launched', id: id});
          },
          function(error) {
            reply({tamzoTirvanReply: 1, op: 'launched', id: id, error: textOf(error)});
          });
}

window.addEventListener('message', function(event) {
  try {
    if (event.source !== window) return;
    var data = event.data;
    if (!data || data.tamzoTirvan !== 1) return;
    var op = data.op;
    if (op === 'hello') {
      sendHello();
    } else if (op === 'installed') {
      listInstalled(data);
    } else if (op === 'launch') {
      launch(data);
    } else if (op === 'cancel') {
      cancel(data);
    } else if (op === 'install') {
      install(data);
    }
  } catch (error) {
  }
});
sendHello();
})();
