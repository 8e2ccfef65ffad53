// The desktop bridge of the page script: speech window messages to the speech commands.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {loadPage, scriptUnderTest, settle, unhandled} = require('./fake_page.js');

const {text: SCRIPT, domain: DOMAIN} = scriptUnderTest();

function label(value) {
  return JSON.stringify(value, (key, v) => (typeof v === 'number' && !isFinite(v) ? String(v) : v));
}

async function speakCalls(message, options = {}) {
  const page = loadPage(SCRIPT, options);
  page.dispatch({type: 'tamzo.tts.speak', ...message});
  await settle();
  return page.calls('tts_speak').map((call) => call.args);
}

test('the maker\'s domain is filled in', () => {
  assert.ok(!SCRIPT.includes('@TAMZO_MAKER_DOMAIN@'), 'placeholder left in the script');
  assert.ok(
      SCRIPT.includes(`'${DOMAIN}'`) || SCRIPT.includes(`"${DOMAIN}"`),
      `no ${DOMAIN} literal in the script`);
});

test('the bridge marks the window and installs once per document', async () => {
  const page = loadPage(SCRIPT);
  assert.equal(page.window.__TAMZO_DESKTOP_BRIDGE_INSTALLED__, true);
  assert.equal(page.window.__TAMZO_DESKTOP__, true);
  page.run();
  assert.equal(page.listeners.filter((l) => l.type === 'message').length, 1);
  page.dispatch({type: 'tamzo.tts.ping'});
  await settle();
  assert.equal(page.calls('tts_available').length, 1);
  assert.equal(page.pongs().length, 1);

  const marked = loadPage(SCRIPT, {globals: {__TAMZO_DESKTOP_BRIDGE_INSTALLED__: true}});
  assert.equal(marked.window.__TAMZO_DESKTOP__, undefined);
  assert.equal(marked.listeners.filter((l) => l.type === 'message').length, 0);
});

test('only trusted origins are answered', async () => {
  const cases = [
    // [page address, message origin, trusted]
    ['https://localhost/app/fenwardesk', 'https://localhost', true],
    ['https://localhost/app/fenwardesk', 'https://localhost:8443', true],
    ['https://localhost/app/fenwardesk', 'http://localhost', true],
    ['https://localhost/app/fenwardesk', 'https://127.0.0.1', true],
    ['https://localhost/app/fenwardesk', 'http://127.0.0.1:9000', true],
    ['https://localhost/app/fenwardesk', `https://${DOMAIN}`, true],
    ['https://localhost/app/fenwardesk', `https://www.${DOMAIN}`, true],
    ['https://localhost/app/fenwardesk', `https://a.b.${DOMAIN}:8443`, true],
    ['https://localhost/app/fenwardesk', `https://${DOMAIN.toUpperCase()}`, true],
    ['https://foreign.test/page', 'https://foreign.test', true],
    ['https://foreign.test/page', 'https://foreign.test:444', false],
    ['https://foreign.test/page', 'https://www.foreign.test', false],
    ['https://localhost/app/fenwardesk', `https://evil${DOMAIN}`, false],
    ['https://localhost/app/fenwardesk', `https://${DOMAIN}.evil.example`, false],
    ['https://localhost/app/fenwardesk', 'https://localhost.evil.example', false],
    ['https://localhost/app/fenwardesk', 'https://127.0.0.2', false],
    ['https://localhost/app/fenwardesk', 'https://[::1]', false],
    ['https://localhost/app/fenwardesk', 'https://foreign.test', false],
    ['https://localhost/app/fenwardesk', 'null', false],
    ['https://localhost/app/fenwardesk', '', false],
    ['https://localhost/app/fenwardesk', 'garbage', false],
    ['https://localhost/app/fenwardesk', 'localhost', false],
    ['https://localhost/app/fenwardesk', `${DOMAIN}:443`, false],
    ['https://localhost/app/fenwardesk', 'https://exa mple', false],
    ['https://localhost/app/fenwardesk', undefined, false],
    ['data:text/html,x', 'null', true],
  ];
  for (const [href, origin, trusted] of cases) {
    const page = loadPage(SCRIPT, {href});
    const caller = page.frame('caller');
    page.dispatch({type: 'tamzo.tts.ping'}, origin, caller);
    await settle();
    page.dispatch({type: 'tamzo.tts.speak', text: 'hello'}, origin, caller);
    await settle();
    const what = label({href, origin});
    assert.equal(page.calls('tts_available').length, trusted ? 1 : 0, what);
    assert.equal(page.calls('tts_speak').length, trusted ? 1 : 0, what);
    const pongs = page.pongs();
    if (!trusted) {
      assert.deepEqual(pongs, [], what);
      continue;
    }
    const expected = {to: 'caller', data: {type: 'tamzo.tts.pong'}, targetOrigin: origin};
    if (origin === 'null') expected.targetOrigin = '*';
    assert.deepEqual(pongs, [expected], what);
  }
});

test('a ping without a source window is answered on the own window', async () => {
  const page = loadPage(SCRIPT);
  page.dispatch({type: 'tamzo.tts.ping'}, 'https://localhost', null);
  await settle();
  assert.deepEqual(page.pongs(), [
    {to: 'self', data: {type: 'tamzo.tts.pong'}, targetOrigin: 'https://localhost'},
  ]);
});

test('messages that are not speech messages are ignored', async () => {
  const throwing = {};
  Object.defineProperty(throwing, 'type', {
    get() {
      throw new Error('no type for you');
    },
  });
  const cases = [
    null,
    undefined,
    0,
    'tamzo.tts.ping',
    {},
    {type: 5},
    {type: 'tamzo.tts.pong'},
    {type: 'tamzo.tts.pingx'},
    {type: 'tamzo.tts.'},
    {type: 'TAMZO.TTS.PING'},
    {type: ' tamzo.tts.ping'},
    {type: 'other.tamzo.tts.ping'},
    {type: 'tamzo.tts.speak.now', text: 'hello'},
    throwing,
  ];
  for (const data of cases) {
    const page = loadPage(SCRIPT);
    assert.doesNotThrow(() => page.dispatch(data), label(data));
    await settle();
    assert.deepEqual(page.invokes, [], label(data));
    assert.deepEqual(page.posted, [], label(data));
  }
});

test('speak sends the first 400 code units, trimmed, with its language and rate', async () => {
  const long = ' '.repeat(5) + 'z'.repeat(395) + 'w'.repeat(100);
  const cases = [
    // [message fields, expected tts_speak arguments or null for no call]
    [{text: long}, {text: 'z'.repeat(395), lang: 'fa-IR', rate: 1}],
    [{text: 'x'.repeat(500)}, {text: 'x'.repeat(400), lang: 'fa-IR', rate: 1}],
    [{text: '\u{1F600}'.repeat(300)}, {text: '\u{1F600}'.repeat(200), lang: 'fa-IR', rate: 1}],
    [{text: 'y'.repeat(399) + ' tail'}, {text: 'y'.repeat(399), lang: 'fa-IR', rate: 1}],
    [{text: '  salaam \n'}, {text: 'salaam', lang: 'fa-IR', rate: 1}],
    [{text: '     '}, null],
    [{text: '\t\n \u00a0\u3000'}, null],
    [{text: ''}, null],
    [{text: ' '.repeat(400) + 'late'}, null],
    [{}, null],
    [{text: 42}, null],
    [{text: ['a']}, null],
    [{text: 'hi', lang: 'en-US'}, {text: 'hi', lang: 'en-US', rate: 1}],
    [{text: 'hi', lang: ''}, {text: 'hi', lang: '', rate: 1}],
    [{text: 'hi', lang: 7}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', lang: null}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: 0}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: -1}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: 2.5}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: '1'}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: '0.5'}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: NaN}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: Infinity}, {text: 'hi', lang: 'fa-IR', rate: 1}],
    [{text: 'hi', rate: 2}, {text: 'hi', lang: 'fa-IR', rate: 2}],
    [{text: 'hi', rate: 0.5}, {text: 'hi', lang: 'fa-IR', rate: 0.5}],
    [{text: 'hi', rate: 1e-9}, {text: 'hi', lang: 'fa-IR', rate: 1e-9}],
  ];
  for (const [message, expected] of cases) {
    const sent = await speakCalls(message);
    assert.deepEqual(sent, expected ? [expected] : [], label(message));
  }
});

test('the probe runs once per document and gates speech', async () => {
  const cases = [
    // [tts_available answer, interface, spoken]
    [true, 'shell', true],
    ['yes', 'shell', true],
    [1, 'shell', true],
    [true, 'ipc', true],
    [false, 'shell', false],
    [0, 'shell', false],
    [null, 'shell', false],
    ['reject', 'shell', false],
    ['throw', 'shell', false],
    ['plain', 'shell', false],
    [true, 'none', false],
  ];
  for (const [available, api, spoken] of cases) {
    const what = label({available, api});
    const page = loadPage(SCRIPT, {available, api});
    page.dispatch({type: 'tamzo.tts.speak', text: 'one'});
    await settle();
    page.dispatch({type: 'tamzo.tts.speak', text: 'two'});
    page.dispatch({type: 'tamzo.tts.ping'});
    page.dispatch({type: 'tamzo.tts.stop'});
    await settle();
    assert.equal(page.calls('tts_available').length, api === 'none' ? 0 : 1, what);
    assert.deepEqual(
        page.calls('tts_speak').map((call) => call.args.text), spoken ? ['one', 'two'] : [], what);
    assert.deepEqual(page.calls('tts_stop').map((call) => call.args), spoken ? [{}] : [], what);
    assert.equal(page.pongs().length, spoken ? 1 : 0, what);
  }
});

test('messages before the probe answers see speech as not available', async () => {
  const page = loadPage(SCRIPT, {available: 'pending'});
  page.dispatch({type: 'tamzo.tts.stop'});
  assert.deepEqual(page.invokes, [], 'stop started a probe or a stop');
  page.dispatch({type: 'tamzo.tts.ping'});
  page.dispatch({type: 'tamzo.tts.ping'});
  page.dispatch({type: 'tamzo.tts.speak', text: 'early'});
  page.dispatch({type: 'tamzo.tts.stop'});
  await settle();
  assert.deepEqual(page.pongs(), [], 'pong before the probe answered');
  assert.deepEqual(page.invokes.map((call) => call.name), ['tts_available']);
  page.answerProbe(true);
  await settle();
  assert.equal(page.pongs().length, 1, 'the first ping waits for the probe');
  assert.deepEqual(page.invokes.map((call) => call.name), ['tts_available']);
  page.dispatch({type: 'tamzo.tts.stop'});
  page.dispatch({type: 'tamzo.tts.ping'});
  await settle();
  assert.deepEqual(page.invokes.map((call) => call.name), ['tts_available', 'tts_stop']);
  assert.equal(page.pongs().length, 2);
});

test('a stop before any probe does nothing, even later', async () => {
  const page = loadPage(SCRIPT);
  page.dispatch({type: 'tamzo.tts.stop'});
  await settle();
  assert.deepEqual(page.invokes, []);
});

test('failures of posting and of the speech commands stay inside the bridge', async () => {
  const page = loadPage(SCRIPT, {postThrows: true});
  page.dispatch({type: 'tamzo.tts.ping'}, 'https://localhost', null);
  await settle();
  page.dispatch({type: 'tamzo.tts.speak', text: 'hi'});
  await settle();
  page.dispatch({type: 'tamzo.tts.stop'});
  await settle();
  assert.deepEqual(
      page.invokes.map((call) => call.name), ['tts_available', 'tts_speak', 'tts_stop']);
  assert.deepEqual(page.posted, []);
  assert.deepEqual(unhandled, []);
});
