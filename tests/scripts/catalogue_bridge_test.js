// The catalogue install bridge of the page script: the panel's window messages, the jobs that
// download a program into the shell, their replies, and one job at a time.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage, scriptUnderTest, unhandled} = require('./fake_page.js');

const {text: SCRIPT, domain: DOMAIN} = scriptUnderTest();
const CATALOGUE = 'https://localhost/app/tirvan-desktop';
const ORIGIN = 'https://localhost';
const FILES = `https://www.${DOMAIN}/files/`;
const MIB = 1048576;
const MARK = Symbol.for('tamzo.tirvan.bridge');

function label(value) {
  return JSON.stringify(value, (key, v) => (typeof v === 'bigint' ? String(v) : v));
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

// Bytes 0..n-1 of a pattern that differs with `seed`.
function bytes(n, seed = 0) {
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = (i * 31 + seed * 7 + (i >> 8)) & 255;
  return out;
}

function concat(parts) {
  return Buffer.concat(parts.map((part) => Buffer.from(part)));
}

// The shell's side: the catalogue commands, answering like the shell unless a test says
// otherwise. An answer is a value (resolves to it), {reject: value}, a function of the
// arguments, or a promise.
function fakeShell() {
  const shell = {calls: [], timeline: [], received: [], answers: {}};
  const defaults = {
    tamzo_tirvan_begin: (args) => {
      shell.received = [];
      return `/tmp/tamzo-tirvan/${args.filename}`;
    },
    tamzo_tirvan_chunk: (args) => {
      shell.received.push(Buffer.from(args.data, 'base64'));
      return concat(shell.received).length;
    },
    tamzo_tirvan_cancel: null,
    tamzo_tirvan_install: {exit: 0},
    tamzo_tirvan_installed: [],
    tamzo_tirvan_launch: null,
  };
  shell.invoke = function(name, args) {
    shell.calls.push(
        {name, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args))});
    shell.timeline.push(name);
    let answer = name in shell.answers ? shell.answers[name] : defaults[name];
    if (answer === undefined) return Promise.reject(`${name}: not faked`);
    if (typeof answer === 'function') answer = answer(args);
    if (answer && typeof answer === 'object' && 'reject' in answer) {
      return Promise.reject(answer.reject);
    }
    return Promise.resolve(answer).then((value) => {
      shell.timeline.push(`${name} answered`);
      return value;
    });
  };
  shell.names = () => shell.calls.map((call) => call.name);
  shell.args = (name) => shell.calls.filter((call) => call.name === name).map((call) => call.args);
  return shell;
}

// The network: addresses mapped to downloads. A download is
//   {status (200), headers ({}), chunks (Uint8Arrays), noBody, reject (fetch rejects with it),
//    stepMs (the clock moves on before each read), hold ({at, promise}: read number `at`
//    waits for the promise)}.
// An abort of the request errors the body, as the engine does.
function fakeNetwork(clock, timeline) {
  const network = {downloads: new Map(), fetches: []};
  network.fetch = function(url, init) {
    const signal = init ? init.signal : undefined;
    network.fetches.push(
        {url: String(url), credentials: init ? init.credentials : undefined, signal: !!signal});
    timeline.push(`fetch ${url}`);
    const download = network.downloads.get(String(url)) || {status: 404, chunks: []};
    if (download.reject) return Promise.reject(download.reject);
    let index = 0;
    let reads = 0;
    const body = download.noBody ?
        null :
        new ReadableStream(
            {
              start(controller) {
                if (!signal) return;
                signal.addEventListener('abort', () => {
                  try {
                    controller.error(new DOMException('The operation was aborted.', 'AbortError'));
                  } catch (error) {
                    // The body had already been read to its end.
                  }
                });
              },
              pull(controller) {
                reads++;
                timeline.push('read');
                const deliver = () => {
                  clock.t += download.stepMs || 0;
                  if (index < download.chunks.length) {
                    controller.enqueue(download.chunks[index++]);
                  } else {
                    controller.close();
                  }
                };
                if (download.hold && reads === download.hold.at) {
                  return download.hold.promise.then(deliver, () => {});
                }
                deliver();
              },
            },
            {highWaterMark: 0});
    return Promise.resolve(
        new Response(body, {status: download.status || 200, headers: download.headers || {}}));
  };
  network.serve = (name, download) => {
    network.downloads.set(FILES + name, download);
    return FILES + name;
  };
  return network;
}

// Loads a page with the bridge's parts faked. Options:
//   href      the page's address (default CATALOGUE)
//   api       "shell" (both page-side objects), "ipc" (only the internal one), "none"
//   abort     false: the engine offers no AbortController
function openPage(options = {}) {
  const href = options.href ?? CATALOGUE;
  const clock = {t: 1.7e12};
  const shell = fakeShell();
  const network = fakeNetwork(clock, shell.timeline);
  const url = new URL(href);
  const location = {
    href,
    origin: url.origin,
    pathname: url.pathname,
    replace() {},
    assign() {},
  };
  const api = options.api ?? 'shell';
  const globals = {
    location,
    fetch: network.fetch,
    btoa,
    Date: {now: () => clock.t},
  };
  if (options.abort !== false) globals.AbortController = AbortController;
  const invoke = (name, args) => shell.invoke(name, args);
  if (api === 'shell') globals.desktopShell = {invoke};
  if (api === 'shell' || api === 'ipc') globals.__desktopShellIpc = {invoke};
  const page = loadPage(SCRIPT, {href, api: 'none', globals});
  page.clock = clock;
  page.shell = shell;
  page.network = network;
  page.replies = () => page.posted.filter((post) => post.data && post.data.tamzoTirvanReply === 1);
  page.request = (data) => page.dispatch({tamzoTirvan: 1, ...data});
  // The replies about job `key` after the start, in order, with their fields in order.
  page.job = (key) =>
      page.replies().filter((post) => post.data.key === key).map((post) => post.data);
  return page;
}

// A job's replies in short: the state words, "progress", and the final reason or path.
function trace(replies) {
  return replies.map((reply) => {
    if (reply.op === 'progress') return 'progress';
    if (reply.reason !== undefined) return `${reply.state}: ${reply.reason}`;
    if (reply.path !== undefined) return `${reply.state} at ${reply.path}`;
    return reply.state;
  });
}

const FINAL = ['installed', 'failed', 'cancelled'];

function finals(replies) {
  return replies.filter((reply) => reply.op === 'state' && FINAL.includes(reply.state));
}

// Lets promise chains, stream reads and what they start run until nothing moves.
async function quiet(page) {
  let last = -1;
  for (let round = 0; round < 200; round++) {
    await new Promise((done) => setImmediate(done));
    const now = page.posted.length + page.shell.timeline.length;
    if (now === last) return;
    last = now;
  }
}

test('the bridge starts only on the catalogue panel\'s pages', async () => {
  const cases = [
    // [address, interface, active]
    [CATALOGUE, 'shell', true],
    [`${CATALOGUE}/`, 'shell', true],
    [`${CATALOGUE}/games/x?y=1`, 'shell', true],
    [`${CATALOGUE}?q=1#f`, 'shell', true],
    [CATALOGUE, 'ipc', true],
    [CATALOGUE, 'none', false],
    [`${CATALOGUE}x`, 'shell', false],
    [`${CATALOGUE}.html`, 'shell', false],
    [`${CATALOGUE}-beta/`, 'shell', false],
    ['https://localhost/app/Tirvan-desktop', 'shell', false],
    ['https://localhost/app/tirvan', 'shell', false],
    ['https://localhost/x/app/tirvan-desktop', 'shell', false],
    ['https://localhost/app/fenwardesk', 'shell', false],
    ['https://localhost/', 'shell', false],
  ];
  // The window's own names, as they are on a page without the bridge.
  const names = (page) => Object.getOwnPropertyNames(page.window).sort();
  for (const [href, api, active] of cases) {
    const what = label({href, api});
    const page = openPage({href, api});
    const ownNames = names(openPage({href: 'https://localhost/app/fenwardesk', api}));
    const listeners = page.listeners.filter((l) => l.type === 'message').length;
    assert.equal(listeners, active ? 2 : 1, what);
    assert.deepEqual(
        page.posted,
        active ? [{
          to: 'self',
          data: {tamzoTirvanReply: 1, op: 'hello', ok: true},
          targetOrigin: new URL(href).origin
        }] :
                 [],
        what);
    assert.equal(page.window[MARK], active ? true : undefined, what);
    assert.deepEqual(names(page), ownNames, what);
    assert.ok(!Object.keys(page.window).some((name) => /tirvan/i.test(name)), what);
    page.request({op: 'hello'});
    await quiet(page);
    assert.equal(page.replies().length, active ? 2 : 0, what);
  }
});

test('a second run in the same document starts nothing more', async () => {
  const page = openPage();
  page.run();
  assert.equal(page.listeners.filter((l) => l.type === 'message').length, 2);
  page.request({op: 'hello'});
  await quiet(page);
  assert.equal(page.replies().length, 2);
});

test('hello, installed and launch requests are answered once each', async () => {
  const apps = [{key: 'tamzo-chess', name: 'Chess', version: '1.2', location: '/opt/t', icon: ''}];
  const cases = [
    // [request, answers of the shell, commands called (name and arguments), reply]
    [{op: 'hello'}, {}, [], {op: 'hello', ok: true}],
    [{op: 'hello', id: 3}, {}, [], {op: 'hello', ok: true}],
    [
      {op: 'installed', id: 7}, {tamzo_tirvan_installed: apps},
      [{name: 'tamzo_tirvan_installed', args: {}}], {op: 'installed', id: 7, apps}
    ],
    [
      {op: 'installed', id: 'a'}, {tamzo_tirvan_installed: []},
      [{name: 'tamzo_tirvan_installed', args: {}}], {op: 'installed', id: 'a', apps: []}
    ],
    [
      {op: 'installed', id: 8}, {tamzo_tirvan_installed: null},
      [{name: 'tamzo_tirvan_installed', args: {}}], {op: 'installed', id: 8, apps: []}
    ],
    [
      {op: 'installed', id: 9}, {tamzo_tirvan_installed: {reject: 'job lost'}},
      [{name: 'tamzo_tirvan_installed', args: {}}], {op: 'installed', id: 9, apps: []}
    ],
    [
      {op: 'launch', id: 1, path: '/opt/tamzo/chess'}, {},
      [{name: 'tamzo_tirvan_launch', args: {path: '/opt/tamzo/chess'}}], {op: 'launched', id: 1}
    ],
    [
      {op: 'launch', id: 2, path: '/opt/x'}, {tamzo_tirvan_launch: {reject: 'not a Tamzo program'}},
      [{name: 'tamzo_tirvan_launch', args: {path: '/opt/x'}}],
      {op: 'launched', id: 2, error: 'not a Tamzo program'}
    ],
    [
      {op: 'launch', id: 3, path: '/opt/tamzo'},
      {tamzo_tirvan_launch: {reject: new TypeError('went wrong')}},
      [{name: 'tamzo_tirvan_launch', args: {path: '/opt/tamzo'}}],
      {op: 'launched', id: 3, error: 'TypeError: went wrong'}
    ],
    [
      {op: 'launch', id: 4}, {}, [{name: 'tamzo_tirvan_launch', args: {path: ''}}],
      {op: 'launched', id: 4}
    ],
    [
      {op: 'launch', id: 5, path: 0}, {}, [{name: 'tamzo_tirvan_launch', args: {path: ''}}],
      {op: 'launched', id: 5}
    ],
    [
      {op: 'launch', id: 6, path: 42}, {}, [{name: 'tamzo_tirvan_launch', args: {path: '42'}}],
      {op: 'launched', id: 6}
    ],
  ];
  for (const [request, answers, calls, expected] of cases) {
    const what = label(request);
    const page = openPage();
    Object.assign(page.shell.answers, answers);
    page.posted.length = 0;
    page.request(request);
    await quiet(page);
    assert.deepEqual(page.shell.calls, calls, what);
    const replies = page.replies();
    assert.equal(replies.length, 1, what);
    // Field order is part of the protocol: tamzoTirvanReply first, then the table's order.
    assert.equal(label(replies[0].data), label({tamzoTirvanReply: 1, ...expected}), what);
    assert.equal(replies[0].targetOrigin, ORIGIN, what);
    assert.equal(replies[0].to, 'self', what);
  }
});

test('without the shell, requests are answered as failures', async () => {
  const page = openPage();
  delete page.window.desktopShell;
  delete page.window.__desktopShellIpc;
  const address = page.network.serve('a.exe', {chunks: [bytes(10)]});
  page.posted.length = 0;
  page.request({op: 'installed', id: 1});
  page.request({op: 'launch', id: 2, path: '/opt/tamzo'});
  page.request({op: 'install', key: 'k', url: address});
  await quiet(page);
  assert.deepEqual(page.replies().map((reply) => reply.data), [
    {tamzoTirvanReply: 1, op: 'state', key: 'k', state: 'downloading'},
    {tamzoTirvanReply: 1, op: 'installed', id: 1, apps: []},
    {tamzoTirvanReply: 1, op: 'launched', id: 2, error: 'Error: no shell'},
    {tamzoTirvanReply: 1, op: 'state', key: 'k', state: 'failed', reason: 'no shell'},
  ]);
});

test('the commands are looked up at each call', async () => {
  const page = openPage();
  const other = [];
  page.window.desktopShell = undefined;
  page.window.__desktopShellIpc = {invoke: (name) => (other.push(name), Promise.resolve(null))};
  page.request({op: 'launch', id: 1, path: '/opt/tamzo'});
  await quiet(page);
  assert.deepEqual(other, ['tamzo_tirvan_launch']);
  assert.deepEqual(page.shell.calls, []);
});

test('messages that are not bridge requests are ignored', async () => {
  const cases = [
    // [data, source: "self", "frame" or null]
    [{tamzoTirvan: 1, op: 'hello'}, 'frame'],
    [{tamzoTirvan: 1, op: 'hello'}, null],
    [{tamzoTirvan: 1, op: 'install', key: 'k', url: `${FILES}a.exe`}, 'frame'],
    [{tamzoTirvan: '1', op: 'hello'}, 'self'],
    [{tamzoTirvan: true, op: 'hello'}, 'self'],
    [{tamzoTirvan: 2, op: 'hello'}, 'self'],
    [{tamzoTirvan: [1], op: 'hello'}, 'self'],
    [{tamzoTirvanReply: 1, op: 'hello', ok: true}, 'self'],
    [{tamzoTirvan: 1, op: 'HELLO'}, 'self'],
    [{tamzoTirvan: 1}, 'self'],
    [{tamzoTirvan: 1, op: 'state', key: 'k', state: 'installed'}, 'self'],
    [{tamzoTirvan: 1, op: 'cancel', key: 'none'}, 'self'],
    [{tamzoTirvan: 1, op: ['hello']}, 'self'],
    [null, 'self'],
    [undefined, 'self'],
    ['tamzoTirvan', 'self'],
    [1, 'self'],
  ];
  for (const [data, from] of cases) {
    const what = label({data, from});
    const page = openPage();
    page.posted.length = 0;
    const source = from === 'self' ? page.window : from === 'frame' ? page.frame('frame') : null;
    assert.doesNotThrow(() => page.dispatch(data, ORIGIN, source), what);
    await quiet(page);
    assert.deepEqual(page.replies(), [], what);
    assert.deepEqual(page.shell.calls, [], what);
    assert.deepEqual(page.network.fetches, [], what);
  }
});

test('an install sends its states in order and its bytes to the shell', async () => {
  const big = [bytes(MIB, 1), bytes(MIB, 2), bytes(MIB, 3), bytes(MIB, 4), bytes(MIB + 7, 5)];
  const cases = [
    // [what, request fields, download, begin arguments, install arguments, final reply, batches]
    [
      'with Content-Length', {size: 3000, kind: 'exe'},
      {headers: {'Content-Length': '3000'}, chunks: [bytes(1000), bytes(2000, 1)]},
      {filename: 'app.exe', total: 3000}, {kind: 'exe'}, {state: 'installed', path: ''}, [3000]
    ],
    [
      'without Content-Length or size', {}, {chunks: [bytes(10), bytes(20, 1), bytes(30, 2)]},
      {filename: 'app.exe', total: null}, {kind: null}, {state: 'installed', path: ''}, [60]
    ],
    [
      'size without Content-Length', {size: 60}, {chunks: [bytes(60)]},
      {filename: 'app.exe', total: 60}, {kind: null}, {state: 'installed', path: ''}, [60]
    ],
    [
      'size given as text', {size: '60'}, {chunks: [bytes(60)]}, {filename: 'app.exe', total: 60},
      {kind: null}, {state: 'installed', path: ''}, [60]
    ],
    [
      'Content-Length 0', {size: 60}, {headers: {'Content-Length': '0'}, chunks: [bytes(60)]},
      {filename: 'app.exe', total: 60}, {kind: null}, {state: 'installed', path: ''}, [60]
    ],
    [
      'Content-Length not a number', {size: 60},
      {headers: {'Content-Length': 'many'}, chunks: [bytes(60)]}, {filename: 'app.exe', total: 60},
      {kind: null}, {state: 'installed', path: ''}, [60]
    ],
    [
      'size that is no size', {size: -5}, {chunks: [bytes(6)]}, {filename: 'app.exe', total: null},
      {kind: null}, {state: 'installed', path: ''}, [6]
    ],
    [
      'empty kind', {kind: ''}, {chunks: [bytes(6)]}, {filename: 'app.exe', total: null},
      {kind: null}, {state: 'installed', path: ''}, [6]
    ],
    [
      'an answer with a path', {kind: 'msi'}, {chunks: [bytes(6)]},
      {filename: 'app.exe', total: null}, {kind: 'msi'},
      {state: 'installed', path: '/opt/tamzo/app'}, [6]
    ],
    [
      'an empty body', {}, {chunks: []}, {filename: 'app.exe', total: null}, {kind: null},
      {state: 'installed', path: ''}, []
    ],
    [
      'batches of 2 MiB', {size: 5 * MIB + 7},
      {headers: {'Content-Length': String(5 * MIB + 7)}, chunks: big},
      {filename: 'app.exe', total: 5 * MIB + 7}, {kind: null}, {state: 'installed', path: ''},
      [2 * MIB, 2 * MIB, MIB + 7]
    ],
  ];
  for (const [what, fields, download, begin, installArgs, final, batches] of cases) {
    const page = openPage();
    if (final.path) page.shell.answers.tamzo_tirvan_install = {exit: 0, path: final.path};
    const url = page.network.serve('app.exe', download);
    page.request({op: 'install', key: 'job', url, ...fields});
    await quiet(page);
    const received = download.chunks.reduce((sum, chunk) => sum + chunk.length, 0);
    const total = Number(download.headers?.['Content-Length']) || begin.total || received;
    const replies = page.job('job');
    assert.deepEqual(
        trace(replies),
        ['downloading', 'progress', 'verifying', 'installing', `installed at ${final.path}`], what);
    assert.equal(
        label(replies[1]), label({
          tamzoTirvanReply: 1,
          op: 'progress',
          key: 'job',
          received,
          total,
          rate: 0,
        }),
        what);
    assert.equal(
        label(replies[4]), label({tamzoTirvanReply: 1, op: 'state', key: 'job', ...final}), what);
    assert.deepEqual(page.network.fetches, [{url, credentials: 'include', signal: true}], what);
    assert.deepEqual(page.shell.args('tamzo_tirvan_begin'), [begin], what);
    assert.deepEqual(page.shell.args('tamzo_tirvan_install'), [installArgs], what);
    assert.deepEqual(page.shell.args('tamzo_tirvan_cancel'), [], what);
    assert.deepEqual(page.shell.received.map((batch) => batch.length), batches, what);
    assert.ok(concat(page.shell.received).equals(concat(download.chunks)), what);
    // One command at a time: each chunk is answered before the next read or command.
    const timeline = page.shell.timeline.filter((entry) => !entry.startsWith('fetch'));
    for (let i = 0; i < timeline.length; i++) {
      if (timeline[i] !== 'tamzo_tirvan_chunk') continue;
      assert.equal(timeline[i + 1], 'tamzo_tirvan_chunk answered', `${what}: ${timeline}`);
    }
    assert.equal(page.replies().filter((r) => r.targetOrigin !== ORIGIN).length, 0, what);
  }
});

test('progress is reported at most every 500 ms, with its rate', async () => {
  const cases = [
    // [milliseconds per read, chunk sizes, expected progress: [received, rate] ...]
    [300, [1000, 1000, 1000, 1000, 500], [[2000, 2000 * 1000 / 600], [4000, 2000 * 1000 / 600]]],
    [250, [100, 100, 100], [[200, 200 * 1000 / 500]]],
    [499, [100, 100, 100], [[200, 200 * 1000 / 998]]],
    [700, [10, 20, 30], [[10, 10 * 1000 / 700], [30, 20 * 1000 / 700], [60, 30 * 1000 / 700]]],
    [0, [10, 20, 30], []],
  ];
  for (const [stepMs, sizes, expected] of cases) {
    const what = label({stepMs, sizes});
    const page = openPage();
    const chunks = sizes.map((n, i) => bytes(n, i));
    const url = page.network.serve('app.exe', {stepMs, chunks});
    page.request({op: 'install', key: 7, url});
    await quiet(page);
    const total = sizes.reduce((a, b) => a + b, 0);
    const progress = page.job(7).filter((reply) => reply.op === 'progress');
    assert.deepEqual(
        progress.map((reply) => [reply.received, reply.total, reply.rate]),
        [...expected.map(([received, rate]) => [received, 0, rate]), [total, total, 0]], what);
  }
});

test('the address must be https on the maker\'s domain, followed by a slash', async () => {
  const upper = DOMAIN.toUpperCase();
  const cases = [
    // [url, accepted]
    [`https://${DOMAIN}/a.exe`, true],
    [`https://www.${DOMAIN}/a.exe`, true],
    [`https://a.b-c.d9.${DOMAIN}/x/a.exe`, true],
    [`HTTPS://WWW.${upper}/a.exe`, true],
    [`https://-.${DOMAIN}/`, true],
    [`http://www.${DOMAIN}/a.exe`, false],
    [`https://www.${DOMAIN}:443/a.exe`, false],
    [`https://www.${DOMAIN}`, false],
    [`https://www.${DOMAIN}?a.exe`, false],
    [`https://www.${DOMAIN}./a.exe`, false],
    [`https://evil${DOMAIN}/a.exe`, false],
    [`https://${DOMAIN}.evil.example/a.exe`, false],
    [`https://x_y.${DOMAIN}/a.exe`, false],
    [`https://.${DOMAIN}/a.exe`, false],
    [`https://a..${DOMAIN}/a.exe`, false],
    [`https://user@${DOMAIN}/a.exe`, false],
    [`https://${DOMAIN.replace(/\./g, 'x')}/a.exe`, false],
    [`https://${DOMAIN.replace(/s/g, '\u017f')}/a.exe`, DOMAIN.indexOf('s') === -1],
    [`https://${DOMAIN.replace(/k/g, '\u212a')}/a.exe`, DOMAIN.indexOf('k') === -1],
    [` https://${DOMAIN}/a.exe`, false],
    [`https://localhost/a.exe`, false],
    ['', false],
    [undefined, false],
    [42, false],
    [{toString: () => `https://${DOMAIN}/a.exe`}, false],
  ];
  for (const [url, accepted] of cases) {
    const what = label(url);
    const page = openPage();
    page.request({op: 'install', key: 'k', url});
    await quiet(page);
    const replies = page.job('k');
    if (accepted) {
      assert.equal(replies[0].state, 'downloading', what);
      assert.equal(page.network.fetches.length, 1, what);
      continue;
    }
    assert.deepEqual(
        replies, [{
          tamzoTirvanReply: 1,
          op: 'state',
          key: 'k',
          state: 'failed',
          reason: 'not a Tamzo address'
        }],
        what);
    assert.deepEqual(page.network.fetches, [], what);
    assert.deepEqual(page.shell.calls, [], what);
    page.request({op: 'cancel', key: 'k'});
    await quiet(page);
    assert.equal(page.job('k').length, 1, `${what}: a job was registered`);
  }
});

test('the file name is the last segment before the query, percent-decoded', async () => {
  const cases = [
    // [url, key, file name]
    [`${FILES}Setup%20V2%20(1).EXE`, 'k', 'Setup V2 (1).EXE'],
    [`${FILES}app.msi?from=/x/y.exe`, 'k', 'app.msi'],
    [`${FILES}a/b/c.exe#part`, 'k', 'c.exe#part'],
    [`${FILES}%D8%AA%D8%A7.exe`, 'k', '\u062a\u0627.exe'],
    [`${FILES}`, 'chess', 'chess.exe'],
    [`${FILES}?name=x.exe`, 'chess', 'chess.exe'],
    [`${FILES}`, 12, '12.exe'],
    [`${FILES}`, 'a%20b', 'a b.exe'],
    [`${FILES}a%2Fb.exe`, 'k', 'a/b.exe'],
  ];
  for (const [url, key, name] of cases) {
    const what = label({url, key});
    const page = openPage();
    page.network.downloads.set(url, {chunks: [bytes(5)]});
    page.request({op: 'install', key, url});
    await quiet(page);
    assert.deepEqual(page.shell.args('tamzo_tirvan_begin'), [{filename: name, total: null}], what);
    assert.deepEqual(trace(page.job(key)).pop(), 'installed at ', what);
  }
});

test('a malformed percent-encoding fails the job and frees its key', async () => {
  let malformed = '';
  try {
    decodeURIComponent('%E0%A4%A');
  } catch (error) {
    malformed = error.message;
  }
  const cases = [
    // [url, key]
    [`${FILES}bad%E0%A4%A.exe`, 'k'],
    [`${FILES}100%.exe`, 'k'],
    [`${FILES}%zz.exe?x=%41`, 'k'],
    [`${FILES}`, '50%'],
  ];
  for (const [url, key] of cases) {
    const what = label({url, key});
    const page = openPage();
    page.network.downloads.set(url, {chunks: [bytes(5)]});
    page.request({op: 'install', key, url});
    await quiet(page);
    const replies = page.job(key);
    assert.equal(replies.length, 1, what);
    assert.equal(
        label(replies[0]), label({
          tamzoTirvanReply: 1,
          op: 'state',
          key,
          state: 'failed',
          reason: malformed,
        }),
        what);
    assert.deepEqual(page.shell.calls, [], what);
    assert.deepEqual(page.network.fetches, [], what);
    // The key is free: a cancel finds nothing, and a good request under it runs.
    page.request({op: 'cancel', key});
    await quiet(page);
    assert.equal(page.job(key).length, 1, what);
    const good = page.network.serve('good.exe', {chunks: [bytes(5)]});
    page.request({op: 'install', key, url: good});
    await quiet(page);
    assert.deepEqual(
        trace(page.job(key).slice(1)),
        ['downloading', 'progress', 'verifying', 'installing', 'installed at '], what);
  }
});

test(
    'a failure ends the job once, and frees the shell\'s slot when it came from a step',
    async () => {
      const cases = [
        // [what, download, answers of the shell, trace, shell slot freed]
        [
          'status 404', {status: 404, chunks: [bytes(5)]}, {},
          ['downloading', 'failed: download 404'], true
        ],
        [
          'status 302', {status: 302, chunks: [bytes(5)]}, {},
          ['downloading', 'failed: download 302'], true
        ],
        ['no body', {noBody: true}, {}, ['downloading', 'failed: download 200'], true],
        [
          'network error', {reject: new TypeError('Load failed')}, {},
          ['downloading', 'failed: Load failed'], true
        ],
        [
          'network error without a message', {reject: 'lost'}, {}, ['downloading', 'failed: lost'],
          true
        ],
        [
          'begin refused', {chunks: [bytes(5)]},
          {tamzo_tirvan_begin: {reject: 'unsupported installer kind'}},
          ['downloading', 'failed: unsupported installer kind'], true
        ],
        [
          'chunk refused', {chunks: [bytes(5)]}, {tamzo_tirvan_chunk: {reject: 'bad base64'}},
          ['downloading', 'failed: bad base64'], true
        ],
        [
          'install refused', {chunks: [bytes(5)]},
          {tamzo_tirvan_install: {reject: 'incomplete download'}},
          ['downloading', 'progress', 'verifying', 'installing', 'failed: incomplete download'],
          true
        ],
        [
          'installer exit 1', {chunks: [bytes(5)]}, {tamzo_tirvan_install: {exit: 1}},
          ['downloading', 'progress', 'verifying', 'installing', 'failed: installer exit 1'], false
        ],
        [
          'installer exit 3010', {chunks: [bytes(5)]}, {tamzo_tirvan_install: {exit: 3010}},
          ['downloading', 'progress', 'verifying', 'installing', 'failed: installer exit 3010'],
          false
        ],
        [
          'installer exit -1073741819', {chunks: [bytes(5)]},
          {tamzo_tirvan_install: {exit: -1073741819}},
          [
            'downloading', 'progress', 'verifying', 'installing',
            'failed: installer exit -1073741819'
          ],
          false
        ],
        [
          'exit given as text', {chunks: [bytes(5)]}, {tamzo_tirvan_install: {exit: '0'}},
          ['downloading', 'progress', 'verifying', 'installing', 'failed: installer exit 0'], false
        ],
        [
          'empty install answer', {chunks: [bytes(5)]}, {tamzo_tirvan_install: null},
          ['downloading', 'progress', 'verifying', 'installing', 'failed: installer exit ?'], false
        ],
        [
          'install answer without exit', {chunks: [bytes(5)]}, {tamzo_tirvan_install: {}},
          ['downloading', 'progress', 'verifying', 'installing', 'failed: installer exit ?'], false
        ],
      ];
      for (const [what, download, answers, expected, freed] of cases) {
        const page = openPage();
        Object.assign(page.shell.answers, answers);
        const url = page.network.serve('app.exe', download);
        page.request({op: 'install', key: 'job', url});
        await quiet(page);
        assert.deepEqual(trace(page.job('job')), expected, what);
        assert.deepEqual(page.shell.args('tamzo_tirvan_cancel'), freed ? [{}] : [], what);
        // The key is free afterwards.
        page.request({op: 'cancel', key: 'job'});
        await quiet(page);
        assert.equal(page.job('job').length, expected.length, what);
      }
    });

test('the size may differ from the catalogue\'s by at most 4096 bytes', async () => {
  const SIZE = 10000000;
  const cases = [
    // [received bytes, accepted]
    [SIZE, true],
    [SIZE - 4096, true],
    [SIZE + 4096, true],
    [SIZE - 4097, false],
    [SIZE + 4097, false],
  ];
  for (const [received, accepted] of cases) {
    const what = label({received});
    const page = openPage();
    const chunks = [bytes(4 * MIB), bytes(4 * MIB, 1), bytes(received - 8 * MIB, 2)];
    const url =
        page.network.serve('big.exe', {headers: {'Content-Length': String(received)}, chunks});
    page.request({op: 'install', key: 'big', url, size: SIZE});
    await quiet(page);
    assert.deepEqual(
        trace(page.job('big')),
        accepted ?
            ['downloading', 'progress', 'verifying', 'installing', 'installed at '] :
            ['downloading', 'progress', 'verifying', 'failed: size differs from the catalogue'],
        what);
    assert.deepEqual(
        page.shell.args('tamzo_tirvan_begin'), [{filename: 'big.exe', total: received}], what);
    assert.equal(page.shell.args('tamzo_tirvan_install').length, accepted ? 1 : 0, what);
    assert.equal(page.shell.args('tamzo_tirvan_cancel').length, accepted ? 0 : 1, what);
  }
});

test('a cancel stops a download at its next read or through its abort', async () => {
  const cases = [
    // [engine offers AbortController, reason]
    [true, 'The operation was aborted.'],
    [false, 'cancelled'],
  ];
  for (const [abort, reason] of cases) {
    const what = label({abort});
    const page = openPage({abort});
    const hold = deferred();
    const url = page.network.serve(
        'app.exe', {chunks: [bytes(100), bytes(100, 1), bytes(100, 2)], hold: {at: 2, ...hold}});
    page.request({op: 'install', key: 'job', url});
    await quiet(page);
    assert.deepEqual(trace(page.job('job')), ['downloading'], what);
    page.request({op: 'cancel', key: 'job'});
    page.request({op: 'cancel', key: 'job'});
    hold.resolve();
    await quiet(page);
    assert.deepEqual(trace(page.job('job')), ['downloading', `cancelled: ${reason}`], what);
    assert.deepEqual(page.shell.names(), ['tamzo_tirvan_begin', 'tamzo_tirvan_cancel'], what);
    assert.equal(page.shell.timeline.filter((entry) => entry === 'read').length, 2, what);
    assert.deepEqual(page.network.fetches[0].signal, abort, what);
  }
});

test('a cancel after the body has been read leaves the end to the install answer', async () => {
  const cases = [
    // [install answer, final trace entry]
    [{exit: 0}, 'installed at '],
    [{exit: 2}, 'failed: installer exit 2'],
    [{reject: 'incomplete download'}, 'cancelled: incomplete download'],
  ];
  for (const [answer, final] of cases) {
    const what = label(answer);
    const page = openPage();
    const installing = deferred();
    page.shell.answers.tamzo_tirvan_install = () => installing.promise;
    const url = page.network.serve('app.exe', {chunks: [bytes(100)]});
    page.request({op: 'install', key: 'job', url});
    await quiet(page);
    page.request({op: 'cancel', key: 'job'});
    await quiet(page);
    assert.deepEqual(
        trace(page.job('job')), ['downloading', 'progress', 'verifying', 'installing'], what);
    if ('reject' in answer) {
      installing.reject(answer.reject);
    } else {
      installing.resolve(answer);
    }
    await quiet(page);
    assert.deepEqual(
        trace(page.job('job')), ['downloading', 'progress', 'verifying', 'installing', final],
        what);
  }
});

test('a cancel for a key without a job does nothing', async () => {
  const cases = [undefined, 'nobody', 0, {key: 'x'}];
  for (const key of cases) {
    const page = openPage();
    page.posted.length = 0;
    page.request({op: 'cancel', key});
    await quiet(page);
    assert.deepEqual(page.posted, [], label(key));
    assert.deepEqual(page.shell.calls, [], label(key));
  }
});

// Three jobs a, b, c; job a's install answer waits for the test.
async function threeJobs(page) {
  const installs = [];
  page.shell.answers.tamzo_tirvan_install = () => {
    const answer = deferred();
    installs.push(answer);
    return answer.promise;
  };
  for (const key of ['a', 'b', 'c']) {
    const url = page.network.serve(`${key}.exe`, {chunks: [bytes(10), bytes(10, 1)]});
    page.request({op: 'install', key, url, kind: key});
  }
  await quiet(page);
  return installs;
}

test('an install waits until the job before it has ended', async () => {
  const page = openPage();
  const installs = await threeJobs(page);
  assert.deepEqual(trace(page.job('a')), ['downloading', 'progress', 'verifying', 'installing']);
  assert.deepEqual(page.job('b'), []);
  assert.deepEqual(page.job('c'), []);
  assert.deepEqual(page.network.fetches.map((f) => f.url), [`${FILES}a.exe`]);
  for (const index of [0, 1, 2]) {
    installs[index].resolve({exit: index});
    await quiet(page);
  }
  const done = ['downloading', 'progress', 'verifying', 'installing'];
  assert.deepEqual(trace(page.job('a')), [...done, 'installed at ']);
  assert.deepEqual(trace(page.job('b')), [...done, 'failed: installer exit 1']);
  assert.deepEqual(trace(page.job('c')), [...done, 'failed: installer exit 2']);
  // Each job's replies come after the end of the one before.
  const order = page.replies().map((reply) => reply.data.key).filter((key) => key !== undefined);
  assert.deepEqual(order.join(''), 'aaaaabbbbbccccc');
  const names = page.shell.names().join(' ');
  const oneJob = 'tamzo_tirvan_begin tamzo_tirvan_chunk tamzo_tirvan_install';
  assert.equal(names, [oneJob, oneJob, oneJob].join(' '));
  assert.deepEqual(
      page.shell.args('tamzo_tirvan_install'), [{kind: 'a'}, {kind: 'b'}, {kind: 'c'}]);
});

test('a cancel of a waiting job ends it at once and leaves the others alone', async () => {
  const page = openPage();
  const installs = await threeJobs(page);
  page.request({op: 'cancel', key: 'b'});
  await quiet(page);
  assert.equal(label(page.job('b')), label([{
                 tamzoTirvanReply: 1,
                 op: 'state',
                 key: 'b',
                 state: 'cancelled',
                 reason: 'cancelled',
               }]));
  assert.deepEqual(
      page.shell.names(), ['tamzo_tirvan_begin', 'tamzo_tirvan_chunk', 'tamzo_tirvan_install']);
  installs[0].resolve({exit: 0});
  await quiet(page);
  installs[1].resolve({exit: 0});
  await quiet(page);
  assert.equal(installs.length, 2);
  assert.deepEqual(page.network.fetches.map((f) => f.url), [`${FILES}a.exe`, `${FILES}c.exe`]);
  assert.equal(finals(page.job('a')).length, 1);
  assert.equal(page.job('b').length, 1);
  assert.deepEqual(trace(finals(page.job('c'))), ['installed at ']);
  assert.deepEqual(page.shell.args('tamzo_tirvan_cancel'), []);
});

test('the next job starts after a failed job has freed the shell\'s slot', async () => {
  const page = openPage();
  const freeing = deferred();
  page.shell.answers.tamzo_tirvan_cancel = () => freeing.promise;
  page.shell.answers.tamzo_tirvan_begin = (args) =>
      args.filename === 'a.exe' ? Promise.reject('bad installer name') : 'path';
  for (const key of ['a', 'b']) {
    const url = page.network.serve(`${key}.exe`, {chunks: [bytes(10)]});
    page.request({op: 'install', key, url});
  }
  await quiet(page);
  assert.deepEqual(trace(page.job('a')), ['downloading', 'failed: bad installer name']);
  assert.deepEqual(page.job('b'), []);
  freeing.resolve(null);
  await quiet(page);
  assert.deepEqual(
      trace(page.job('b')),
      ['downloading', 'progress', 'verifying', 'installing', 'installed at ']);
  assert.deepEqual(page.shell.names(), [
    'tamzo_tirvan_begin', 'tamzo_tirvan_cancel', 'tamzo_tirvan_begin', 'tamzo_tirvan_chunk',
    'tamzo_tirvan_install'
  ]);
});

test('a request under a running job\'s key replaces its entry, and both end once', async () => {
  const page = openPage();
  const installing = deferred();
  page.shell.answers.tamzo_tirvan_install = () => installing.promise;
  const first = page.network.serve('first.exe', {chunks: [bytes(10)]});
  const hold = deferred();
  const second =
      page.network.serve('second.exe', {chunks: [bytes(10), bytes(10)], hold: {at: 2, ...hold}});
  page.request({op: 'install', key: 'k', url: first});
  page.request({op: 'install', key: 'k', url: second});
  await quiet(page);
  installing.resolve({exit: 0});
  page.shell.answers.tamzo_tirvan_install = {exit: 0};
  await quiet(page);
  // The first job's end left the second's entry alone: the cancel reaches it.
  page.request({op: 'cancel', key: 'k'});
  hold.resolve();
  await quiet(page);
  assert.deepEqual(trace(page.job('k')), [
    'downloading', 'progress', 'verifying', 'installing', 'installed at ', 'downloading',
    'cancelled: The operation was aborted.'
  ]);
  assert.deepEqual(page.network.fetches.map((f) => f.url), [first, second]);
});

test('no promise of the bridge is left rejected unhandled', () => {
  assert.deepEqual(unhandled, []);
});
