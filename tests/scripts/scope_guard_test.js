// The launcher scope guard on page load: when it acts, how it counts its send-backs.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {PANEL, FakeStorage, loadPage, scriptUnderTest} = require('./fake_page.js');

const {text: SCRIPT} = scriptUnderTest();
const LAUNCHER = 'https://localhost/';
const T0 = 1.7e12;

test('the guard acts only in the top frame with a start address', () => {
  const cases = [
    // [load options, sent back]
    [{href: LAUNCHER}, true],
    [{href: 'https://localhost/home'}, true],
    [{href: 'https://localhost/app/other', referrer: LAUNCHER}, true],
    [{href: 'https://localhost/app/other', referrer: 'throws'}, false],
    [{href: 'https://localhost/home', referrer: 'throws'}, true],
    [{href: 'https://localhost/app/other'}, false],
    [{href: 'https://localhost/app/fenwardesk/x', referrer: LAUNCHER}, false],
    [{href: 'https://localhost/?next=/'}, false],
    [{href: 'https://www.tamzo.test/'}, false],
    [{href: LAUNCHER, inner: true}, false],
    [{href: LAUNCHER, panelUrl: ''}, false],
    [{href: LAUNCHER, panelUrl: null}, false],
    [{href: LAUNCHER, panelUrl: 5}, false],
    [{href: LAUNCHER, panelUrl: {toString: () => PANEL}}, false],
    [{href: LAUNCHER, panelUrl: 'https://localhost/app/browser'}, false],
    [{href: LAUNCHER, globals: {__TZ_SCOPE_GUARD__: true}}, false],
  ];
  for (const [options, sentBack] of cases) {
    const what = JSON.stringify(options);
    const page = loadPage(SCRIPT, options);
    assert.deepEqual(page.replaced, sentBack ? [PANEL] : [], what);
    assert.deepEqual(page.assigned, [], what);
    assert.equal(page.storage.writes, sentBack ? 1 : 0, what);
    assert.equal(page.window.__TZ_SCOPE_GUARD__, true, what);
  }
});

test('a second run in the same document does nothing', () => {
  const page = loadPage(SCRIPT, {href: LAUNCHER});
  page.run();
  assert.deepEqual(page.replaced, [PANEL]);
  assert.deepEqual(page.storage.record(), {n: 1, t: T0});
});

test('at most 3 send-backs within 15 seconds of the last one', () => {
  const steps = [
    // [milliseconds after T0, sent back, record afterwards]
    [0, true, {n: 1, t: T0}],
    [1000, true, {n: 2, t: T0 + 1000}],
    [2000, true, {n: 3, t: T0 + 2000}],
    [3000, false, {n: 3, t: T0 + 2000}],
    [16999, false, {n: 3, t: T0 + 2000}],
    [17000, true, {n: 1, t: T0 + 17000}],
    [17500, true, {n: 2, t: T0 + 17500}],
  ];
  const storage = new FakeStorage();
  for (const [after, sentBack, record] of steps) {
    const page = loadPage(SCRIPT, {href: LAUNCHER, storage, now: T0 + after});
    assert.deepEqual(page.replaced, sentBack ? [PANEL] : [], `at +${after} ms`);
    assert.deepEqual(storage.record(), record, `at +${after} ms`);
  }
});

test('the stored record is read as the guard describes', () => {
  const cases = [
    // [stored text, sent back, record afterwards]
    [JSON.stringify({n: 2, t: T0 - 14999}), true, {n: 3, t: T0}],
    [JSON.stringify({n: 3, t: T0 - 14999}), false, {n: 3, t: T0 - 14999}],
    [JSON.stringify({n: 7, t: T0 - 1}), false, {n: 7, t: T0 - 1}],
    [JSON.stringify({n: 3, t: T0 - 15000}), true, {n: 1, t: T0}],
    [JSON.stringify({n: 2.9, t: T0}), true, {n: 3, t: T0}],
    [JSON.stringify({n: '3', t: T0}), true, {n: 1, t: T0}],
    [JSON.stringify({n: 3, t: String(T0)}), true, {n: 1, t: T0}],
    [JSON.stringify({n: 3}), true, {n: 1, t: T0}],
    [JSON.stringify({n: 3, t: T0 + 60000}), false, {n: 3, t: T0 + 60000}],
    ['null', true, {n: 1, t: T0}],
    ['[]', true, {n: 1, t: T0}],
    ['7', true, {n: 1, t: T0}],
  ];
  for (const [stored, sentBack, record] of cases) {
    const storage = new FakeStorage();
    storage.items.set('tamzo.scope.bounce', stored);
    const page = loadPage(SCRIPT, {href: LAUNCHER, storage, now: T0});
    assert.deepEqual(page.replaced, sentBack ? [PANEL] : [], stored);
    assert.deepEqual(storage.record(), record, stored);
  }
});

test('without session storage the count travels in the address as tzb', () => {
  const cases = [
    // [storage failure, page address, start address, replaced by (null: left alone)]
    ['access', LAUNCHER, PANEL, `${PANEL}&tzb=1`],
    ['read', LAUNCHER, PANEL, `${PANEL}&tzb=1`],
    ['write', LAUNCHER, PANEL, `${PANEL}&tzb=1`],
    ['json', LAUNCHER, PANEL, `${PANEL}&tzb=1`],
    ['access', 'https://localhost/?tzb=1', PANEL, `${PANEL}&tzb=2`],
    ['access', 'https://localhost/?tzb=2', PANEL, null],
    ['access', 'https://localhost/?tzb=9', PANEL, null],
    ['access', 'https://localhost/?tzb=99999999999999999999999', PANEL, null],
    ['access', 'https://localhost/?tzb=01', PANEL, `${PANEL}&tzb=2`],
    ['access', 'https://localhost/home?a=1&tzb=1&b=2', PANEL, `${PANEL}&tzb=2`],
    ['access', 'https://localhost/?tzb=x&tzb=1', PANEL, `${PANEL}&tzb=2`],
    ['access', 'https://localhost/?tzb=', PANEL, `${PANEL}&tzb=1`],
    ['access', 'https://localhost/?atzb=5', PANEL, `${PANEL}&tzb=1`],
    ['access', 'https://localhost/?tzb=1#frag', PANEL, `${PANEL}&tzb=2`],
    [
      'access',
      'https://localhost/?tzb=1',
      'https://localhost/app/x?tzb=7&a=%20b+c&tzb=8#top',
      'https://localhost/app/x?tzb=2&a=%20b+c#top',
    ],
    ['access', LAUNCHER, 'https://localhost/app/x', 'https://localhost/app/x?tzb=1'],
    ['access', LAUNCHER, 'https://localhost/app/x?', 'https://localhost/app/x?tzb=1'],
    [
      'access', LAUNCHER, 'https://localhost/app/x?flag&%74zb=3',
      'https://localhost/app/x?flag&tzb=1'
    ],
  ];
  for (const [failure, href, panelUrl, expected] of cases) {
    const what = JSON.stringify({failure, href, panelUrl});
    const storage = new FakeStorage(failure === 'json' ? 'ok' : failure);
    if (failure === 'json') storage.items.set('tamzo.scope.bounce', '{n:1');
    const page = loadPage(SCRIPT, {href, panelUrl, storage});
    assert.deepEqual(page.replaced, expected ? [expected] : [], what);
    assert.deepEqual(page.assigned, [], what);
  }
});

test('errors inside the guard go no further', () => {
  assert.doesNotThrow(() => loadPage(SCRIPT, {href: LAUNCHER, replaceThrows: true}));
  assert.doesNotThrow(
      () => loadPage(
          SCRIPT, {href: LAUNCHER, storage: new FakeStorage('access'), replaceThrows: true}));
});
