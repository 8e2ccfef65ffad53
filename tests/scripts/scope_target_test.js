// window.__tzScopeTarget: where the launcher scope guard sends a page, with no side effects.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {PANEL, loadPage, scriptUnderTest} = require('./fake_page.js');

const {text: SCRIPT, domain: DOMAIN} = scriptUnderTest();
const KEPT_KEYS = ['auth', 'next', 'redirect', 'share', 'tamzo_sso', 'signin', 'login', 'ticket'];
const BACK = 'back';  // the expected answer is start's full address

const CASES = [
  // [start, here, referrer, expected: BACK or ""]
  // Launcher entry paths.
  [PANEL, 'https://localhost/', '', BACK],
  [PANEL, 'https://localhost', '', BACK],
  [PANEL, 'https://localhost/home', '', BACK],
  [PANEL, 'https://localhost/index.html', '', BACK],
  [PANEL, 'https://localhost/index.htm', '', BACK],
  [PANEL, 'https://localhost/?lang=fa', '', BACK],
  [PANEL, 'https://localhost/?tzb=1', '', BACK],
  [PANEL, 'https://localhost/?Auth=1', '', BACK],
  [PANEL, 'https://localhost/#next', '', BACK],
  [PANEL, 'https://LOCALHOST:443/home', '', BACK],
  [PANEL, 'https://localhost/home/', '', ''],
  [PANEL, 'https://localhost/HOME', '', ''],
  [PANEL, 'https://localhost/index.php', '', ''],
  [PANEL, 'https://localhost//', '', ''],
  // Kept query keys, with any value, even empty.
  ...KEPT_KEYS.map((key) => [PANEL, `https://localhost/?${key}=x`, '', '']),
  ...KEPT_KEYS.map((key) => [PANEL, `https://localhost/home?a=1&${key}`, '', '']),
  [PANEL, 'https://localhost/?%61uth=', '', ''],
  [PANEL, 'https://localhost/?next=/app/fenwardesk', '', ''],
  [PANEL, 'https://localhost/auth?redirect=%2F', 'https://localhost/', ''],
  [PANEL, 'https://localhost/app/other?login=1', 'https://localhost/', ''],
  // The own panel path and below it.
  [PANEL, 'https://localhost/app/fenwardesk', 'https://localhost/', ''],
  [PANEL, 'https://localhost/app/fenwardesk?x=1', '', ''],
  [PANEL, 'https://localhost/app/fenwardesk/', 'https://localhost/', ''],
  [PANEL, 'https://localhost/app/fenwardesk/settings/a', 'https://localhost/', ''],
  // Another panel's path: sent back only when a launcher page of the same origin led there.
  [PANEL, 'https://localhost/app/other', '', ''],
  [PANEL, 'https://localhost/app/fenwardeskx', '', ''],
  [PANEL, 'https://localhost/app/other', 'https://localhost/', BACK],
  [PANEL, 'https://localhost/app/fenwardeskx', 'https://localhost/', BACK],
  [PANEL, 'https://localhost/app/other', 'https://localhost/home?next=1', BACK],
  [PANEL, 'https://localhost/app/other', 'https://localhost/index.html#x', BACK],
  [PANEL, 'https://localhost/app/other', 'https://localhost/app/fenwardesk', ''],
  [PANEL, 'https://localhost/app/other', 'https://localhost/about', ''],
  [PANEL, 'https://localhost/app/other', `https://www.${DOMAIN}/`, ''],
  [PANEL, 'https://localhost/app/other', 'https://localhost:8443/', ''],
  [PANEL, 'https://localhost/app/other', 'http://localhost/', ''],
  [PANEL, 'https://localhost/app/other', 'not a url', ''],
  [PANEL, 'https://localhost/app/other', '/', ''],
  // Another origin.
  [PANEL, `https://www.${DOMAIN}/`, '', ''],
  [PANEL, 'http://localhost/', '', ''],
  [PANEL, 'https://localhost:8443/', '', ''],
  [PANEL, 'https://127.0.0.1/', '', ''],
  [PANEL, 'about:blank', '', ''],
  // Start addresses that are guarded, and those that are not.
  ['https://localhost/app/browser', 'https://localhost/', '', ''],
  ['https://localhost/app/browser?standalone=1', 'https://localhost/home', '', ''],
  ['https://localhost/app/browser/tab', 'https://localhost/', '', ''],
  ['https://localhost/app/browserx', 'https://localhost/', '', BACK],
  ['https://localhost/app/x/deep?a=b#f', 'https://localhost/', '', BACK],
  ['https://localhost/app/x/deep', 'https://localhost/app/x/other', 'https://localhost/', ''],
  ['https://localhost/app/x', 'https://localhost/app/xy', 'https://localhost/', BACK],
  ['HTTPS://LOCALHOST/app/x', 'https://localhost/', '', BACK],
  [`https://www.${DOMAIN}:8443/app/y`, `https://www.${DOMAIN}:8443/home`, '', BACK],
  ['https://localhost/', 'https://localhost/', '', ''],
  ['https://localhost/app/', 'https://localhost/', '', ''],
  ['https://localhost/app//x', 'https://localhost/', '', ''],
  ['https://localhost/apps/x', 'https://localhost/', '', ''],
  ['https://localhost/App/x', 'https://localhost/', '', ''],
  ['data:/app/x', 'data:/home', '', ''],
  // Unparsable or missing inputs.
  ['', 'https://localhost/', '', ''],
  ['not a url', 'https://localhost/', '', ''],
  ['https://[bad/app/x', 'https://localhost/', '', ''],
  [PANEL, '', '', ''],
  [PANEL, '::', '', ''],
  [PANEL, 'https://exa mple/', '', ''],
  [undefined, undefined, undefined, ''],
  [null, PANEL, null, ''],
  [42, {}, [], ''],
];

test('the target function answers the table', () => {
  const page = loadPage(SCRIPT, {href: 'https://localhost/app/fenwardesk'});
  const target = page.window.__tzScopeTarget;
  assert.equal(typeof target, 'function');
  for (const [start, here, referrer, expected] of CASES) {
    const what = JSON.stringify({start, here, referrer});
    const answer = target(start, here, referrer);
    assert.equal(answer, expected === BACK ? new URL(start).href : '', what);
  }
});

test('calling the target function never navigates or counts', () => {
  const page = loadPage(SCRIPT, {href: 'https://localhost/app/fenwardesk'});
  for (const [start, here, referrer] of CASES) {
    page.window.__tzScopeTarget(start, here, referrer);
  }
  assert.deepEqual(page.replaced, []);
  assert.deepEqual(page.assigned, []);
  assert.equal(page.storage.writes, 0);
});
