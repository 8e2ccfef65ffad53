"""The command road of the real shell: pages call commands through the page-side API and
report what they got back; the access table, the own-page rule, events, forged messages,
inner frames and calls in flight during a reload.

Run one test: python3 -m unittest test_command_road.CommandRoadTest.test_command_answers
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import json
import time
import urllib.parse
from typing import Any, Optional

import harness
from harness import js_literal
from harness import PANEL_PATH

NOT_OWN_READY = "ready: not the application's own page"
NOT_OWN_GATE = "gate: not the application's own page"
INVOKE_TIMEOUT_MS = 10000


def not_allowed(command: str, label: str = "main") -> str:
    return f'command {command} not allowed on window "{label}" for this page'


def ok(value: Any = None) -> dict:
    """A call that resolved with `value`."""
    return {"ok": True, "v": value}


def err(text: str) -> dict:
    """A call that rejected with the string `text`."""
    return {"ok": False, "e": text, "type": "string"}



# Helpers of every test page: reports, bounded calls through the API, raw posts.
PRELUDE = """
var E2E = (function () {
  'use strict';
  var TIMEOUT = %(timeout)d;
  function report(data) {
    return fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  }
  addEventListener('error', function (e) {
    report({kind: 'page-error', href: location.href, message: String(e.message)});
  });
  addEventListener('unhandledrejection', function (e) {
    report({kind: 'page-error', href: location.href, message: 'unhandled: ' + String(e.reason)});
  });
  // {ok: true, v} or {ok: false, e, type}; a call that never settles answers a timeout.
  function settle(promise) {
    var timer;
    var late = new Promise(function (resolve) {
      timer = setTimeout(function () {
        resolve({ok: false, e: 'no answer within ' + TIMEOUT + ' ms', timeout: true});
      }, TIMEOUT);
    });
    var answer = Promise.resolve(promise).then(
      function (v) { return {ok: true, v: v === undefined ? null : v}; },
      function (e) { return {ok: false, e: e, type: typeof e}; });
    return Promise.race([answer, late]).finally(function () { clearTimeout(timer); });
  }
  function call(cmd, args) {
    if (!window.desktopShell) {
      return Promise.resolve({ok: false, e: 'desktopShell is ' + typeof window.desktopShell});
    }
    try {
      return settle(window.desktopShell.invoke(cmd, args));
    } catch (error) {
      return Promise.resolve({ok: false, e: 'invoke threw: ' + String(error)});
    }
  }
  function handler() {
    var handlers = window.webkit && window.webkit.messageHandlers;
    return handlers ? handlers.desktopShellIpc : undefined;
  }
  // Posts `value` as it is to the shell's message handler: {posted, reply, envelope}.
  function post(value) {
    var target = handler();
    if (!target) return Promise.resolve({posted: false, e: 'no message handler'});
    var sent;
    try {
      sent = target.postMessage(value);
    } catch (error) {
      sent = Promise.reject('postMessage threw: ' + String(error));
    }
    return settle(sent).then(function (r) {
      if (!r.ok) return {posted: false, e: String(r.e)};
      var envelope = null;
      try { envelope = JSON.parse(r.v); } catch (error) { envelope = null; }
      return {posted: true, reply: r.v, envelope: envelope};
    });
  }
  // An array nested `levels` deep: deep(1) is [].
  function deep(levels) {
    var value = [];
    for (var i = 1; i < levels; i++) value = [value];
    return value;
  }
  function wait(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }
  return {report: report, settle: settle, call: call, handler: handler, post: post,
          deep: deep, wait: wait};
})();
""" % {"timeout": INVOKE_TIMEOUT_MS}


def page(script: str, body: str = "", **values: Any) -> str:
    """A test page running `script` after the prelude; each keyword becomes a constant."""
    constants = "".join(f"var {name} = {js_literal(value)};\n" for name, value in values.items())
    return (
        '<!doctype html>\n<html><head><meta charset="utf-8"><title>e2e</title>\n'
        f"<script>{PRELUDE}</script>\n<script>\n{constants}{script}\n</script>\n"
        f"</head><body>{body}</body></html>\n"
    )


# Runs PLAN ([command, args] each, in order) and reports the answers.
PLAN_SCRIPT = """
(async function () {
  var results = [];
  for (var i = 0; i < PLAN.length; i++) results.push(await E2E.call(PLAN[i][0], PLAN[i][1]));
  await E2E.report({kind: 'plan', href: location.href, results: results});
})();
"""

GO_SCRIPT = "location.replace(new URLSearchParams(location.search).get('to'));"

PANEL_SCRIPT = """
(async function () {
  var results = {ready: await E2E.call('tamzo_app_ready', {}),
                 show: await E2E.call('tamzo_gate_show', {})};
  await E2E.report({kind: 'panel', href: location.href, results: results});
  location.href = NEXT;
})();
"""

OTHER_SCRIPT = """
(async function () {
  var results = {ready: await E2E.call('tamzo_app_ready', {})};
  await E2E.report({kind: 'other', href: location.href, results: results});
})();
"""

# Listens to e2e-ping, emits in steps; each step ends with an event on e2e-sentinel, which
# arrives after every delivery the step caused.
EVENTS_SCRIPT = """
(async function () {
  var pings = [], arrived = null, out = {};
  function copy() {
    return pings.map(function (p) { return {event: p.event, id: p.id, payload: p.payload}; });
  }
  async function step(name, calls, settleMs) {
    var sentinel = new Promise(function (resolve) { arrived = resolve; });
    var answers = [];
    for (var i = 0; i < calls.length; i++) answers.push(await E2E.call(calls[i][0], calls[i][1]));
    answers.push(await E2E.call('plugin:event|emit', {event: 'e2e-sentinel', payload: name}));
    var seen = await Promise.race([sentinel.then(function () { return true; }),
                                   E2E.wait(10000).then(function () { return false; })]);
    if (settleMs) await E2E.wait(settleMs);
    out[name] = {answers: answers, sentinel: seen, pings: copy()};
  }
  try {
    var unlistenPing = await window.desktopShell.listen('e2e-ping', function (e) {
      pings.push(e);
    });
    await window.desktopShell.listen('e2e-sentinel', function () { if (arrived) arrived(); });
    await step('emit', [['plugin:event|emit', {event: 'e2e-ping', payload: {n: 1}}]], 0);
    await step('emit_to', [['plugin:event|emit_to',
                            {target: 'main', event: 'e2e-ping', payload: {n: 2}}]], 0);
    out.unlisten = await E2E.settle(unlistenPing());
    await step('after', [['plugin:event|emit', {event: 'e2e-ping', payload: {n: 3}}],
                         ['plugin:event|emit_to',
                          {target: 'main', event: 'e2e-ping', payload: {n: 4}}],
                         ['plugin:event|emit_to',
                          {target: 'nowhere', event: 'e2e-ping', payload: {n: 5}}]], 300);
    // More listen/unlisten cycles than a window may hold listeners at once.
    var refused = [];
    for (var round = 0; round < CYCLES[0]; round++) {
      var listening = [];
      for (var k = 0; k < CYCLES[1]; k++) {
        listening.push(window.desktopShell.listen('e2e-cycle', function () {}));
      }
      var answers = await Promise.all(listening.map(function (p) { return E2E.settle(p); }));
      var unlistened = answers.map(function (a) {
        if (!a.ok) refused.push(a.e);
        return a.ok ? E2E.settle(a.v()) : null;
      });
      await Promise.all(unlistened);
    }
    out.cycles = {refused: refused.length, first: refused[0] || null};
  } catch (error) {
    out.error = String(error);
  }
  await E2E.report({kind: 'events', out: out});
})();
"""

# Runs FORGED ([how, value] each) and reports what each post or call answered.
FORGED_SCRIPT = """
(async function () {
  var results = [];
  for (var i = 0; i < FORGED.length; i++) {
    var how = FORGED[i][0], value = FORGED[i][1];
    if (how === 'post') {
      results.push(await E2E.post(value));
    } else if (how === 'post_deep') {
      results.push(await E2E.post(JSON.stringify(
          {key: '0000', cmd: 'tamzo_app_ready', args: E2E.deep(value)})));
    } else {
      results.push(await E2E.call('tamzo_app_ready', E2E.deep(value)));
    }
  }
  var after = await E2E.call('tamzo_app_ready', {});
  await E2E.report({kind: 'forged', results: results, after: after});
})();
"""

# Messages above the size at which the page-side API sends them as a request body.
BIG_SCRIPT = """
(async function () {
  var chunk = 'abcdefghijklmnopqrstuvwxyz0123456789+/ABCDEFGHIJKLMNOPQRSTUVWXYZ'.repeat(8192);
  var big = chunk.repeat(6);  // 3 MiB
  var got = [];
  var unlisten = await window.desktopShell.listen('big-one', function (e) {
    got.push(e.payload.length === big.length && e.payload === big);
  });
  var emitted = await E2E.call('plugin:event|emit', {event: 'big-one', payload: big});
  await E2E.wait(300);
  await unlisten();
  var task = await E2E.call('tamzo_window_ctl', {op: big});
  var forged = await fetch('app://ipc/', {method: 'POST', body: JSON.stringify(
      {key: '0000', cmd: 'tamzo_app_ready', args: {pad: big}})}).then(function (r) {
    return r.text();
  }).then(function (t) { return JSON.parse(t); }, function (e) { return 'failed: ' + e; });
  var fetched = await fetch('app://ipc/').then(function () { return 'answered'; },
                                               function () { return 'refused'; });
  await E2E.report({kind: 'big', emitted: emitted, got: got, task: task, forged: forged,
                    fetched: fetched, after: await E2E.call('tamzo_app_ready', {})});
})();
"""

FRAME_PARENT_SCRIPT = """
(async function () {
  await E2E.report({kind: 'parent', ready: await E2E.call('tamzo_app_ready', {})});
})();
"""

FRAME_SCRIPT = """
(async function () {
  var info = {kind: 'frame', href: location.href, api: typeof window.desktopShell,
              ipc: typeof window.__desktopShellIpc, handler: typeof E2E.handler()};
  if (E2E.handler()) {
    info.forged = await E2E.post(JSON.stringify({key: '0000', cmd: 'tamzo_app_ready', args: {}}));
  }
  await E2E.report(info);
})();
"""

# First load: fires task calls (answered from a worker thread) that are still in flight when
# the page reloads at once.
RELOAD_SCRIPT = """
(async function () {
  if (!sessionStorage.getItem('e2e-reloaded')) {
    sessionStorage.setItem('e2e-reloaded', '1');
    for (var i = 0; i < IN_FLIGHT; i++) {
      window.desktopShell.invoke('tamzo_window_ctl', {op: 5}).catch(function () {});
    }
    location.reload();
    return;
  }
  var ready = await E2E.call('tamzo_app_ready', {});
  var later = [];
  for (var j = 0; j < 10; j++) later.push(E2E.call('tamzo_window_ctl', {op: 5}));
  await E2E.report({kind: 'reloaded', ready: ready, later: await Promise.all(later)});
})();
"""

# ---- tables ----

WINDOW_CTL_ILL_TYPED = err(
    "invalid args `op` for command `tamzo_window_ctl`: invalid type: an unsigned integer, "
    "expected a string"
)

COMMAND_ANSWERS = (
    # (command, args, answer) on the application's own page
    ("tamzo_app_ready", {}, ok(None)),
    ("tamzo_window_ctl", {"op": 5}, WINDOW_CTL_ILL_TYPED),
    (
        "tamzo_window_ctl",
        {},
        err(
            "invalid args `op` for command `tamzo_window_ctl`: command tamzo_window_ctl "
            "missing required key op"
        ),
    ),
    ("zuvi_devtools", {}, err("command zuvi_devtools not found")),
    ("tamzo_app_read", {}, err(not_allowed("tamzo_app_read"))),
    ("plugin:event|nope", {}, err(not_allowed("plugin:event|nope"))),
    ("plugin:image|new", {}, err("the image plugin is not available in this application")),
    (
        "plugin:event|listen",
        {"event": "bad name!", "handler": 1},
        err(
            "invalid args `event` for command `plugin:event|listen`: event names may hold "
            'only letters, digits and "-/:_"'
        ),
    ),
    ("plugin:event|unlisten", {"event": "x", "eventId": 1}, ok(None)),
    (42, {}, err("the command name must be a string")),
)

# Valid JSON that JSON.stringify writes and a 64-bit integer or a UTF-8 text cannot hold as
# written: each call gets its command's answer. 2**64 and 1e20 are written as integers of
# more than 64 bits; the text ends in a lone surrogate. (command, args, answer)
WIDE_VALUE_CASES = (
    (
        "tamzo_update_begin",
        {"filename": "wide.exe", "total": 2**64},
        err(
            "invalid args `total` for command `tamzo_update_begin`: invalid type: a "
            "floating-point number, expected a non-negative integer"
        ),
    ),
    ("tamzo_window_ctl", {"op": "size", "width": 1e20, "height": 300}, ok(None)),
    ("tamzo_window_ctl", {"op": "size", "width": 2**64, "height": 400}, ok(None)),
    ("plugin:event|emit", {"event": "e2e-wide", "payload": 2**64}, ok(None)),
    ("tts_speak", {"text": "wide \ud83d\ude00 \ud83d"}, ok(None)),
)
WIDE_SPOKEN = "wide \U0001f600 \ufffd"

# Calls PLAN with a listener of "e2e-wide", then reports the answers and the payloads heard.
WIDE_SCRIPT = """
(async function () {
  var heard = [];
  await window.desktopShell.listen('e2e-wide', function (e) { heard.push(e.payload); });
  var results = [];
  for (var i = 0; i < PLAN.length; i++) results.push(await E2E.call(PLAN[i][0], PLAN[i][1]));
  for (var t = 0; t < 100 && !heard.length; t++) await E2E.wait(50);
  await E2E.report({kind: 'wide', results: results, heard: heard});
})();
"""

# The answers of PROBE_CALLS on a page that the table admits but that is not the
# application's own page, and on a page that the table refuses.
PROBE_CALLS = (
    ("tamzo_app_ready", {}),
    ("tamzo_gate_open", {}),
    ("plugin:event|emit", {"event": "e2e-probe", "payload": None}),
    ("zuvi_devtools", {}),
)
ADMITTED_ELSEWHERE = (
    err(NOT_OWN_READY),
    err(NOT_OWN_GATE),
    ok(None),
    err("command zuvi_devtools not found"),
)
REFUSED = tuple(err(not_allowed(command)) for command, _ in PROBE_CALLS)

ACCESS_CASES = (
    # (address of the main window's page, answers of PROBE_CALLS)
    ("https://www.tamzo.test/app/fenwardesk", ADMITTED_ELSEWHERE),
    ("https://a.tamzo.test/", ADMITTED_ELSEWHERE),
    ("https://b.c.tamzo.test/", ADMITTED_ELSEWHERE),
    ("https://tamzo.test/", REFUSED),
    ("https://foreign.test/", REFUSED),
    # The own-page rule ignores the port, the access table grants the default port only.
    ("https://localhost:8443/", REFUSED),
)

FORGED_CASES = (
    # (label, how, value, answer): `post` sends value as it is, `post_deep` a message with
    # the wrong key whose args nest `value` levels deep, `invoke_deep` such args through
    # the API (with the right key).
    (
        "wrong key",
        "post",
        json.dumps({"key": "0000", "cmd": "tamzo_app_ready", "args": {}}),
        {"ok": False, "e": "invalid invoke key"},
    ),
    ("not JSON", "post", "{not json", {"ok": False, "e": "malformed IPC message: not JSON"}),
    (
        "NUL, then junk",
        "post",
        json.dumps({"key": "0000", "cmd": "tamzo_app_ready", "args": {}}) + "\0junk",
        {"ok": False, "e": "malformed IPC message: not JSON"},
    ),
    (
        "NUL at the end",
        "post",
        json.dumps({"key": "0000", "cmd": "tamzo_app_ready", "args": {}}) + "\0",
        {"ok": False, "e": "malformed IPC message: not JSON"},
    ),
    (
        "NUL in a string",
        "post",
        '{"key":"00\0","cmd":"tamzo_app_ready","args":{}}',
        {"ok": False, "e": "malformed IPC message: not JSON"},
    ),
    ("number", "post", 42, {"ok": False, "e": "malformed IPC message: not a string"}),
    ("null", "post", None, {"ok": False, "e": "malformed IPC message: not a string"}),
    (
        "object",
        "post",
        {"key": "0000", "cmd": "tamzo_app_ready", "args": {}},
        {"ok": False, "e": "malformed IPC message: not a string"},
    ),
    ("array text", "post", "[1,2]", {"ok": False, "e": "malformed IPC message: not an object"}),
    (
        "missing args",
        "post",
        json.dumps({"key": "0000", "cmd": "tamzo_app_ready"}),
        {"ok": False, "e": "malformed IPC message: missing members"},
    ),
    (
        "extra member",
        "post",
        json.dumps({"key": "0000", "cmd": "tamzo_app_ready", "args": {}, "more": 1}),
        {"ok": False, "e": "malformed IPC message: unexpected member `more`"},
    ),
    (
        "1000 deep, wrong key",
        "post_deep",
        1000,
        {"ok": False, "e": "malformed IPC message: nested too deeply"},
    ),
    ("100 deep", "invoke_deep", 100, ok(None)),
    ("1000 deep", "invoke_deep", 1000, err("malformed IPC message: nested too deeply")),
)

IN_FLIGHT = 50
# Rounds of listen-then-unlisten calls, and calls per round: 5000 in all, more listeners
# than one window may hold at a time.
LISTEN_CYCLES = (100, 50)


class CommandRoadTest(harness.E2ETestCase):
    ports = (443, 8443)

    def report_of(self, program: harness.Program, kind: str, host: Optional[str] = None) -> Any:
        """The data of the first report of `kind` (from `host`, when given); a page error
        fails the test at once."""

        def wanted(r: Any) -> bool:
            if r.get("kind") == "page-error":
                return True
            return r.get("kind") == kind and (host is None or r.host == host)

        report = self.wait_for_report(program, wanted, what=f"{kind!r} report")
        if report.get("kind") == "page-error":
            self.fail(f"page error {report.data!r} from {program.describe()}")
        return report.data

    def assert_alive(self, program: harness.Program) -> None:
        self.assertTrue(program.alive(), program.describe())

    def test_own_page_then_navigation(self) -> None:
        next_address = "https://localhost/other/path?x#y"
        self.server.route(PANEL_PATH, page(PANEL_SCRIPT, NEXT=next_address))
        self.server.route("/other/path", page(OTHER_SCRIPT))
        program = self.session.run()
        panel = self.report_of(program, "panel")
        self.assertEqual(panel["results"], {"ready": ok(None), "show": ok(None)}, panel)
        other = self.report_of(program, "other")
        self.assertEqual(other["href"], next_address, other)
        self.assertEqual(other["results"], {"ready": ok(None)}, other)
        self.assert_alive(program)

    def test_command_answers(self) -> None:
        plan = [[command, args] for command, args, _ in COMMAND_ANSWERS]
        self.server.route(PANEL_PATH, page(PLAN_SCRIPT, PLAN=plan))
        program = self.session.run()
        results = self.report_of(program, "plan")["results"]
        self.assertEqual(len(results), len(COMMAND_ANSWERS))
        for (command, args, answer), result in zip(COMMAND_ANSWERS, results):
            with self.subTest(command=command, args=args):
                self.assertEqual(result, answer, f"{command} {args}")
        self.assert_alive(program)

    @harness.each(ACCESS_CASES, label=lambda case: case[0])
    def test_access(self, address: str, answers: tuple) -> None:
        self.server.set_default(page(PLAN_SCRIPT, PLAN=[list(call) for call in PROBE_CALLS]))
        self.server.route("/go", page(GO_SCRIPT))
        parts = urllib.parse.urlsplit(address)
        if parts.hostname == "localhost":
            program = self.session.run([address])
        else:
            program = self.session.run(
                ["https://localhost/go?to=" + urllib.parse.quote(address, safe="")]
            )
        data = self.report_of(program, "plan", host=parts.netloc)
        self.assertEqual(data["href"], address, data)
        for (command, args), answer, result in zip(PROBE_CALLS, answers, data["results"]):
            with self.subTest(command=command):
                self.assertEqual(result, answer, f"{command} on {address}")
        self.assertEqual(len(data["results"]), len(PROBE_CALLS), data)
        self.assert_alive(program)

    def test_events(self) -> None:
        self.server.route(PANEL_PATH, page(EVENTS_SCRIPT, CYCLES=LISTEN_CYCLES))
        program = self.session.run()
        out = self.report_of(program, "events")["out"]
        self.assertNotIn("error", out, out)
        steps = ("emit", "emit_to", "after")
        for name in steps:
            self.assertTrue(out[name]["sentinel"], f"no sentinel event after step {name}: {out}")
        pings = out["emit"]["pings"]
        self.assertEqual(len(pings), 1, out)
        handler = pings[0]["id"]
        self.assertIsInstance(handler, int, out)
        ping = {"event": "e2e-ping", "id": handler}
        self.assertEqual(out["emit"]["answers"], [ok(None), ok(None)], out)
        self.assertEqual(out["emit"]["pings"], [{**ping, "payload": {"n": 1}}], out)
        self.assertEqual(out["emit_to"]["answers"], [ok(None), ok(None)], out)
        delivered = [{**ping, "payload": {"n": 1}}, {**ping, "payload": {"n": 2}}]
        self.assertEqual(out["emit_to"]["pings"], delivered, out)
        self.assertEqual(out["unlisten"], ok(None), out)
        self.assertEqual(
            out["after"]["answers"], [ok(None), ok(None), err("window not found"), ok(None)], out
        )
        self.assertEqual(out["after"]["pings"], delivered, "delivered after unlisten")
        self.assertEqual(out["cycles"], {"refused": 0, "first": None}, "unlisten frees a listener")
        self.assert_alive(program)

    def test_forged_messages(self) -> None:
        forged = [[how, value] for _, how, value, _ in FORGED_CASES]
        self.server.route(PANEL_PATH, page(FORGED_SCRIPT, FORGED=forged))
        program = self.session.run()
        data = self.report_of(program, "forged")
        self.assertEqual(len(data["results"]), len(FORGED_CASES), data)
        for (label, how, _, answer), result in zip(FORGED_CASES, data["results"]):
            with self.subTest(case=label):
                if how == "invoke_deep":
                    self.assertEqual(result, answer, label)
                else:
                    self.assertTrue(result["posted"], f"{label}: {result}")
                    self.assertEqual(result["envelope"], answer, f"{label}: {result}")
        self.assertEqual(data["after"], ok(None), data)
        time.sleep(0.5)  # let a late crash show
        self.assert_alive(program)

    def test_wide_json_values(self) -> None:
        plan = [[command, args] for command, args, _ in WIDE_VALUE_CASES]
        self.server.route(PANEL_PATH, page(WIDE_SCRIPT, PLAN=plan))
        program = self.session.run(stand_ins=["spd-say"])
        data = self.report_of(program, "wide")
        self.assertEqual(len(data["results"]), len(WIDE_VALUE_CASES), data)
        for (command, args, answer), result in zip(WIDE_VALUE_CASES, data["results"]):
            with self.subTest(command=command, args=args):
                self.assertEqual(result, answer, f"{command} {args}")
        self.assertEqual(data["heard"], [18446744073709552000], data)
        deadline = time.monotonic() + 10.0
        spoken: list = []
        while not spoken and time.monotonic() < deadline:
            calls = program.stand_in_calls()
            spoken = [args for name, args in calls if name == "spd-say" and args != ["-C"]]
            time.sleep(0.05)
        self.assertEqual([args[-1] for args in spoken], [WIDE_SPOKEN], program.describe())
        self.assert_alive(program)

    def test_big_messages(self) -> None:
        self.server.route(PANEL_PATH, page(BIG_SCRIPT))
        program = self.session.run()
        data = self.report_of(program, "big")
        self.assertEqual(data["emitted"], ok(None), data["emitted"])
        self.assertEqual(data["got"], [True])
        self.assertEqual(data["task"], err("tamzo_window_ctl: unknown op"))
        self.assertEqual(data["forged"], {"ok": False, "e": "invalid invoke key"})
        self.assertEqual(data["fetched"], "refused")
        self.assertEqual(data["after"], ok(None), data)
        self.assert_alive(program)

    def test_inner_frames(self) -> None:
        frames = ("localhost", "www.tamzo.test")
        body = "".join(f'<iframe src="https://{host}/frame"></iframe>' for host in frames)
        self.server.route(PANEL_PATH, page(FRAME_PARENT_SCRIPT, body))
        self.server.route("/frame", page(FRAME_SCRIPT))
        program = self.session.run()
        parent = self.report_of(program, "parent")
        self.assertEqual(parent["ready"], ok(None), parent)
        for host in frames:
            with self.subTest(frame=host):
                frame = self.report_of(program, "frame", host=host)
                self.assertEqual(frame["api"], "undefined", frame)
                self.assertEqual(frame["ipc"], "undefined", frame)
                if frame["handler"] != "undefined":
                    forged = frame["forged"]
                    self.assertTrue(forged["posted"], frame)
                    envelope = forged["envelope"]
                    self.assertIsInstance(envelope, dict, frame)
                    self.assertIs(envelope.get("ok"), False, frame)
                    self.assertIsInstance(envelope.get("e"), str, frame)
                    self.assertNotEqual(envelope.get("e"), "", frame)
        self.assert_alive(program)

    def test_calls_in_flight_during_reload(self) -> None:
        self.server.route(PANEL_PATH, page(RELOAD_SCRIPT, IN_FLIGHT=IN_FLIGHT))
        program = self.session.run()
        data = self.report_of(program, "reloaded")
        self.assertEqual(data["ready"], ok(None), data)
        self.assertEqual(data["later"], [WINDOW_CTL_ILL_TYPED] * 10, data)
        loads = [r for r in self.server.requests() if r.target.startswith(PANEL_PATH)]
        self.assertGreaterEqual(len(loads), 2, loads)
        time.sleep(0.5)  # let a late crash show
        self.assert_alive(program)


if __name__ == "__main__":
    import unittest

    unittest.main()
