"""The shared sign-in in the real shell: the start-up hand-off, the signed-out-elsewhere
watcher, the five sign-in commands from the panel page and from a further window, and the
two command-line switches (without any display).

Each run has a keyring of its own (a gnome-keyring in a private D-Bus session, with
secret-tool planting and reading the shared record as the maker's other apps would) and a
sign-in directory of its own. The test server stands in for the application server.

Run one test: python3 -m unittest test_signin.SigninStartTest.test_handoff_from_a_planted_record
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time
import unittest
import urllib.parse
from pathlib import Path
from typing import Any, Optional, Sequence

import harness
from harness import PANEL_ADDRESS as PANEL, PANEL_PATH
import test_server

PANEL_NEXT = "%2Fapp%2Ffenwardesk%3Fstandalone%3D1%26sv%3D1.0.0.11"
PRIVATE_PATH = "/private"

REFRESH = "/api/auth/refresh"
TICKET = "/api/sso/ticket"
CLIENT_SESSION = "/api/sso/client-session"
SESSION = "/api/sso/session"
LOGOUT = "/api/auth/logout"

STORED_TOKEN = "stored-refresh-e2e-0001"
ACCESS_TOKEN = "access-e2e-0001"
ROTATED_TOKEN = "rotated-refresh-e2e-0002"
HANDOFF_TICKET = "ticket-e2e-0123456789abcdef"
MINTED_TOKEN = "minted-refresh-e2e-0003"
SESSION_COOKIE = "tz_session"

LOG = "[tamzo-signin] "
HANDOFF_LINE = LOG + "start: shared session \u2192 ticket hand-off"
ELSEWHERE_LINE = (
    LOG + "signed out elsewhere: clearing this app's cookies and showing the sign-in wall"
)
LOCK_WAIT = 3.0


def vault_service() -> str:
    """The build's shared sign-in service name, from the settings header beside the shell."""
    shell = os.environ.get("TAMZO_SHELL", "")
    header = Path(shell).parent / "generated" / "tamzo" / "build_settings.h"
    try:
        found = re.search(r'kVaultService = R"__\((.*?)\)__"', header.read_text("utf-8"))
    except OSError:
        found = None
    return found.group(1) if found else "test.tamzo.desktop.signin"


def entry() -> dict[str, str]:
    return {"service": vault_service(), "account": "shared"}


def record(user_id: str = "u-e2e", token: str = STORED_TOKEN, updated_at: int = 1) -> str:
    return json.dumps(
        {"v": 1, "user_id": user_id, "refresh_token": token, "updated_at": updated_at},
        separators=(",", ":"),
    )


def ok(value: Any = None) -> dict:
    return {"ok": True, "v": value}


def err(text: str) -> dict:
    return {"ok": False, "e": text}


# Reports the load, then runs PLAN ([command, args] each) and reports every answer.
PAGE_SCRIPT = """
(async function () {
  'use strict';
  function report(data) {
    data.load = LOAD;
    data.page = PAGE;
    return fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  }
  function call(cmd, args) {
    var late = new Promise(function (resolve) {
      setTimeout(function () { resolve({ok: false, e: 'no answer', timeout: true}); }, 15000);
    });
    var answer = window.desktopShell.invoke(cmd, args).then(
      function (v) { return {ok: true, v: v === undefined ? null : v}; },
      function (e) { return {ok: false, e: String(e)}; });
    return Promise.race([answer, late]);
  }
  await report({kind: 'load', href: location.href, cookie: document.cookie,
                panelUrl: window.__TZ_PANEL_URL === undefined ? null : window.__TZ_PANEL_URL});
  if (COOKIE) document.cookie = COOKIE;
  for (var i = 0; i < PLAN.length; i++) {
    var started = Date.now();
    var result = await call(PLAN[i][0], PLAN[i][1]);
    await report({kind: 'answer', index: i, cmd: PLAN[i][0], result: result,
                  ms: Date.now() - started});
  }
  await report({kind: 'done'});
})();
"""


def page(
    name: str, load: int, plan: Sequence[tuple[str, dict]], cookie: str = ""
) -> test_server.Response:
    constants = "".join(
        f"var {key} = {json.dumps(value)};\n"
        for key, value in (("PAGE", name), ("LOAD", load), ("PLAN", plan), ("COOKIE", cookie))
    ).replace("<", "\\u003c")
    html = (
        '<!doctype html><html><head><meta charset="utf-8"><title>e2e</title>'
        f"<script>\n{constants}{PAGE_SCRIPT}</script></head><body>{name}</body></html>"
    )
    return test_server.Response(200, {"Content-Type": "text/html; charset=utf-8"}, html)


class AppServer:
    """The application server's sign-in routes and the test pages, on the harness server.
    Records every sign-in request; the panel page runs plans[N] on its N-th load."""

    def __init__(
        self,
        server: test_server.TestServer,
        panel_plans: Sequence[Sequence[tuple[str, dict]]] = (),
        private_plan: Sequence[tuple[str, dict]] = (),
        page_cookie: str = "",
    ) -> None:
        self._lock = threading.Lock()
        self.calls: list[tuple[float, test_server.Request]] = []
        self.replies: dict[str, tuple[int, Any]] = {
            REFRESH: (200, {"token": ACCESS_TOKEN, "refreshToken": ROTATED_TOKEN}),
            TICKET: (200, {"ticket": HANDOFF_TICKET}),
            CLIENT_SESSION: (
                200,
                {
                    "user": {"id": "u-minted"},
                    "token": "access-minted",
                    "refreshToken": MINTED_TOKEN,
                },
            ),
            LOGOUT: (200, {}),
        }
        self.panel_plans = list(panel_plans)
        self.private_plan = list(private_plan)
        self.page_cookie = page_cookie
        self.panel_loads = 0
        for path in self.replies:
            server.route(path, self._api)
        server.route(SESSION, self._session)
        server.route(PANEL_PATH, self._panel)
        server.route(PRIVATE_PATH, self._private)

    def _record(self, request: test_server.Request) -> None:
        with self._lock:
            self.calls.append((time.monotonic(), request))

    def _api(self, request: test_server.Request) -> test_server.Response:
        self._record(request)
        status, body = self.replies[request.path]
        return test_server.Response(status, {"Content-Type": "application/json"}, json.dumps(body))

    def _session(self, request: test_server.Request) -> test_server.Response:
        self._record(request)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(request.target).query)
        ticket = query.get("ticket", [""])[0]
        location = query.get("next", ["/"])[0]
        return test_server.Response(
            302,
            {
                "Location": location,
                "Set-Cookie": f"{SESSION_COOKIE}={ticket}; Path=/; Secure; SameSite=Lax",
            },
            b"",
        )

    def _panel(self, request: test_server.Request) -> test_server.Response:
        with self._lock:
            self.panel_loads += 1
            load = self.panel_loads
        plan = self.panel_plans[load - 1] if load <= len(self.panel_plans) else []
        return page("panel", load, plan, self.page_cookie if load == 1 else "")

    def _private(self, request: test_server.Request) -> test_server.Response:
        return page("private", 1, self.private_plan)

    def requests(self, path: Optional[str] = None) -> list[test_server.Request]:
        with self._lock:
            return [r for _, r in self.calls if path is None or r.path == path]

    def paths(self) -> list[str]:
        return [r.path for r in self.requests()]

    @staticmethod
    def body(request: test_server.Request) -> Any:
        return json.loads(request.body.decode("utf-8"))


class SigninCase(harness.E2ETestCase):
    """Helpers: a keyring and a sign-in directory per test, reports of the test pages."""

    def setUp(self) -> None:
        super().setUp()
        self.keyring = self.session.start_keyring()
        self.signin_dir = self.session.folder / "signin"

    def env(self, **extra: Optional[str]) -> dict[str, Optional[str]]:
        return {**self.keyring.env(), "TAMZO_SIGNIN_DIR": str(self.signin_dir), **extra}

    def plant(self, secret: str = "") -> None:
        self.keyring.store(entry(), secret or record())

    def clear(self) -> None:
        pairs = [text for pair in entry().items() for text in pair]
        subprocess.run(
            ["secret-tool", "clear", *pairs],
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **self.keyring.env()},
            check=False,
            timeout=20,
        )

    def stored(self) -> Optional[dict]:
        text = self.keyring.lookup(entry())
        return None if text is None else json.loads(text)

    def stamp(self) -> Optional[int]:
        try:
            return int((self.signin_dir / "signed-out-at").read_text("utf-8").strip())
        except OSError:
            return None

    def write_stamp(self, value: int) -> None:
        """As another app writes it: the whole text at once."""
        self.signin_dir.mkdir(parents=True, exist_ok=True)
        part = self.signin_dir / "signed-out-at.part"
        part.write_text(f"{value}\n", "utf-8")
        os.replace(part, self.signin_dir / "signed-out-at")

    def hold_lock(self) -> Path:
        """Another live app holds the device lock (its file was just written)."""
        self.signin_dir.mkdir(parents=True, exist_ok=True)
        lock = self.signin_dir / "device.lock"
        lock.write_text(f"{os.getpid()}\n", "utf-8")
        return lock

    def report(self, program: harness.Program, kind: str, page_name: str = "panel",
               load: int = 1, index: Optional[int] = None, timeout: float = 20.0) -> dict:
        def wanted(r: test_server.Report) -> bool:
            return (
                r.get("kind") == kind
                and r.get("page") == page_name
                and r.get("load") == load
                and (index is None or r.get("index") == index)
            )

        return self.wait_for_report(
            program, wanted, timeout, what=f"{kind} report of {page_name} load {load}"
        ).data

    def answers(self, program: harness.Program, count: int, page_name: str = "panel",
                load: int = 1) -> list[dict]:
        return [
            self.report(program, "answer", page_name, load, index)["result"]
            for index in range(count)
        ]

    def assert_answer_if_any(self, program: harness.Program, index: int, expected: dict) -> None:
        """A call that navigates its own window may lose its answer with the old page; one
        that did arrive must be `expected`."""
        for r in self.server.reports():
            if r.time >= program.start_time and r.get("kind") == "answer" and \
                    r.get("load") == 1 and r.get("index") == index:
                self.assertEqual(r.get("result"), expected)

    def wait_for_line(self, program: harness.Program, line: str, timeout: float) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if line in program.stderr().splitlines():
                return True
            time.sleep(0.05)
        return line in program.stderr().splitlines()

    def log_lines(self, program: harness.Program) -> list[str]:
        return [line for line in program.stderr().splitlines() if line.startswith(LOG)]


class SigninStartTest(SigninCase):
    def test_handoff_from_a_planted_record(self) -> None:
        app = AppServer(self.server)
        self.plant()
        program = self.session.run(env=self.env())
        loaded = self.report(program, "load")
        self.assertEqual(loaded["href"], PANEL, program.describe())
        self.assertEqual(loaded["panelUrl"], PANEL)
        self.assertIn(f"{SESSION_COOKIE}={HANDOFF_TICKET}", loaded["cookie"])
        self.assertEqual(app.paths(), [REFRESH, TICKET, SESSION])
        refresh, ticket, session = app.requests()
        self.assertEqual(app.body(refresh), {"refreshToken": STORED_TOKEN})
        self.assertEqual(ticket.headers.get("authorization"), f"Bearer {ACCESS_TOKEN}")
        self.assertEqual(session.method, "GET")
        self.assertEqual(session.target, f"{SESSION}?ticket={HANDOFF_TICKET}&next={PANEL_NEXT}")
        self.assertIn(HANDOFF_LINE, program.stderr().splitlines())
        stored = self.stored()
        self.assertIsNotNone(stored)
        self.assertEqual(stored["user_id"], "u-e2e")
        self.assertEqual(stored["refresh_token"], ROTATED_TOKEN)
        self.assertGreater(stored["updated_at"], 1)

    def test_refused_refresh_removes_the_record(self) -> None:
        app = AppServer(self.server)
        app.replies[REFRESH] = (401, {"error": "revoked"})
        self.plant()
        program = self.session.run(env=self.env())
        loaded = self.report(program, "load")
        self.assertEqual(loaded["href"], PANEL)
        self.assertEqual(app.paths(), [REFRESH])
        self.assertIn(LOG + "start: own sign-in (refused)", program.stderr().splitlines())
        self.assertIsNone(self.stored())

    def test_held_lock_gives_busy_after_the_wait(self) -> None:
        app = AppServer(self.server)
        self.plant()
        lock = self.hold_lock()
        program = self.session.run(env=self.env())
        self.report(program, "load")
        self.assertIn(LOG + "start: own sign-in (busy)", program.stderr().splitlines())
        self.assertEqual(app.paths(), [])
        first_page = min(r.time for r in self.server.requests() if r.target.startswith(PANEL_PATH))
        waited = first_page - program.start_time
        self.assertGreaterEqual(waited, LOCK_WAIT - 0.1)
        self.assertLess(waited, LOCK_WAIT + 10.0)
        self.assertEqual(lock.read_text("utf-8"), f"{os.getpid()}\n", "the lock stays its holder's")
        self.assertEqual(self.stored(), json.loads(record()))

    def test_switched_off_asks_nothing_and_the_commands_answer_false(self) -> None:
        app = AppServer(
            self.server,
            panel_plans=[
                [
                    ("tamzo_signin_state", {}),
                    ("tamzo_signin_mint", {"access": ACCESS_TOKEN}),
                    ("tamzo_signin_share", {"ticket": HANDOFF_TICKET}),
                    ("tamzo_signin_forget", {}),
                    ("tamzo_signin_forget_here", {}),
                ]
            ],
            page_cookie="page=1",
        )
        self.plant()
        program = self.session.run(env=self.env(TAMZO_SHARED_SIGNIN=" 0 "))
        self.assertEqual(self.report(program, "load")["href"], PANEL)
        self.assertEqual(
            self.answers(program, 4), [ok({"signed_in": False}), ok(False), ok(False), ok(False)]
        )
        # forget_here still drops this window's session and loads the panel.
        reloaded = self.report(program, "load", load=2)
        self.assert_answer_if_any(program, 4, ok(False))
        self.assertEqual(reloaded["href"], PANEL)
        self.assertEqual(reloaded["cookie"], "")
        lines = self.log_lines(program)
        self.assertEqual(
            lines, [LOG + "start: off", LOG + "forget: this app clears its cookies now"]
        )
        self.assertEqual(app.paths(), [])
        self.assertFalse(self.signin_dir.exists(), "no lock and no stamp")
        self.assertEqual(self.stored(), json.loads(record()))

    def test_signed_out_elsewhere(self) -> None:
        start = "https://localhost/app/fenwardesk?from=argument"
        app = AppServer(self.server)
        self.plant()
        self.write_stamp(1000)
        program = self.session.run([start], env=self.env())
        loaded = self.report(program, "load")
        self.assertEqual(loaded["href"], start, program.describe())
        self.assertIn(f"{SESSION_COOKIE}=", loaded["cookie"])

        # A smaller stamp than the one taken at start is old news.
        self.write_stamp(500)
        time.sleep(2.5)
        self.assertNotIn(ELSEWHERE_LINE, program.stderr().splitlines())

        self.write_stamp(2000)
        self.assertTrue(self.wait_for_line(program, ELSEWHERE_LINE, 2.0), program.describe())
        reloaded = self.report(program, "load", load=2)
        self.assertEqual(reloaded["href"], start, "the start address, not the hand-off address")
        self.assertEqual(reloaded["cookie"], "")
        self.assertEqual(len(app.requests(SESSION)), 1)
        time.sleep(2.0)
        self.assertEqual(program.stderr().splitlines().count(ELSEWHERE_LINE), 1)


class SigninCommandsTest(SigninCase):
    def test_commands_on_the_panel_page(self) -> None:
        app = AppServer(
            self.server,
            panel_plans=[
                [
                    ("tamzo_signin_state", {}),
                    ("tamzo_signin_mint", {"access": "  access-page-0001  "}),
                    ("tamzo_signin_state", {}),
                    ("tamzo_signin_share", {"ticket": "  ticket-page-0123456789  "}),
                    ("tamzo_signin_mint", {"access": "   "}),
                    ("tamzo_signin_forget", {}),
                ],
                # The forget advanced the stamp, which this window's watcher then acts on.
                [("tamzo_signin_forget", {})],
            ],
        )
        program = self.session.run(env=self.env())
        self.report(program, "load")
        self.assertEqual(
            self.answers(program, 6),
            [
                ok({"signed_in": False}),
                ok(True),
                ok({"signed_in": True}),
                ok(True),
                err("bad-token"),
                ok(True),
            ],
        )
        self.assertEqual(self.answers(program, 1, load=2), [ok(False)])
        self.assertEqual(
            app.paths(), [TICKET, CLIENT_SESSION, CLIENT_SESSION, LOGOUT]
        )
        ticket, minted, shared, logout = app.requests()
        # The access token and the ticket travel as the page gave them.
        self.assertEqual(
            ticket.headers.get("authorization", "").rstrip(), "Bearer   access-page-0001"
        )
        self.assertEqual(app.body(minted), {"ticket": HANDOFF_TICKET})
        self.assertEqual(app.body(shared), {"ticket": "  ticket-page-0123456789  "})
        self.assertEqual(app.body(logout), {"everywhere": True, "refreshToken": MINTED_TOKEN})
        self.assertIsNone(self.stored())
        self.assertIsNotNone(self.stamp())
        lines = self.log_lines(program)
        for line in (
            "start: own sign-in (no-record)",
            "mint: shared record written",
            "adopt: shared record written",
            "mint: bad-token",
            "forget: record removed",
            "forget: no record",
        ):
            self.assertIn(LOG + line, lines)

    def test_forget_here_clears_this_window_and_loads_the_panel(self) -> None:
        start = "https://localhost/app/fenwardesk?from=argument"
        app = AppServer(self.server, panel_plans=[[("tamzo_signin_forget_here", {})]])
        self.plant()
        self.write_stamp(1000)
        program = self.session.run([start], env=self.env())
        loaded = self.report(program, "load")
        self.assertIn(f"{SESSION_COOKIE}=", loaded["cookie"])
        reloaded = self.report(program, "load", load=2)
        self.assert_answer_if_any(program, 0, ok(True))
        self.assertEqual(reloaded["href"], PANEL, "the built-in panel address")
        self.assertEqual(reloaded["cookie"], "")
        self.assertEqual(reloaded["panelUrl"], start)
        logout = app.requests(LOGOUT)
        self.assertEqual(len(logout), 1)
        self.assertEqual(app.body(logout[0]), {"everywhere": True, "refreshToken": ROTATED_TOKEN})
        self.assertIsNone(self.stored())
        self.assertGreater(self.stamp() or 0, 1000)
        # Its own watcher takes the new stamp as known.
        time.sleep(2.5)
        lines = self.log_lines(program)
        self.assertIn(LOG + "forget: record removed", lines)
        self.assertIn(LOG + "forget: this app clears its cookies now", lines)
        self.assertNotIn(ELSEWHERE_LINE, lines)
        self.assertEqual(app.panel_loads, 2)

    def test_commands_while_another_app_holds_the_lock(self) -> None:
        app = AppServer(
            self.server,
            panel_plans=[
                [
                    ("tamzo_signin_mint", {"access": "   "}),
                    ("tamzo_signin_mint", {"access": ACCESS_TOKEN}),
                ]
            ],
        )
        lock = self.hold_lock()
        program = self.session.run(env=self.env())
        self.report(program, "load")
        first = self.report(program, "answer", index=0)
        second = self.report(program, "answer", index=1)
        # Only white space: answered before any lock is tried, so not "busy".
        self.assertEqual(first["result"], err("bad-token"))
        self.assertLess(first["ms"], LOCK_WAIT * 1000 - 500)
        self.assertEqual(second["result"], err("busy"))
        self.assertGreaterEqual(second["ms"], LOCK_WAIT * 1000 - 100)
        self.assertEqual(app.paths(), [])
        self.assertEqual(lock.read_text("utf-8"), f"{os.getpid()}\n")

    def test_commands_from_a_private_window(self) -> None:
        app = AppServer(
            self.server,
            panel_plans=[
                [
                    (
                        "tamzo_open_window",
                        {"url": f"https://localhost{PRIVATE_PATH}", "label": "private-x"},
                    )
                ]
            ],
            private_plan=[
                ("tamzo_signin_state", {}),
                ("tamzo_signin_mint", {"access": ACCESS_TOKEN}),
                ("tamzo_signin_share", {"ticket": HANDOFF_TICKET}),
                ("tamzo_signin_forget_here", {}),
                ("tamzo_signin_forget", {}),
            ],
        )
        self.plant()
        program = self.session.run(env=self.env())
        self.assertEqual(self.answers(program, 1), [ok(None)])
        self.assertEqual(
            self.answers(program, 5, page_name="private"),
            [err("no"), err("no"), err("no"), err("no"), ok(True)],
        )
        self.assertEqual(app.paths(), [REFRESH, TICKET, SESSION, LOGOUT])
        self.assertIsNone(self.stored())


class SigninSwitchesTest(SigninCase):
    """The switches print one line and exit before anything needs a display."""

    display = False

    def run_switch(self, *args: str, program: Optional[str] = None,
                   extra: Optional[dict] = None) -> harness.Program:
        return self.session.run(
            list(args), program=program, env={**self.env(DISPLAY=None), **(extra or {})}
        )

    def finish(self, program: harness.Program, timeout: float = 20.0) -> tuple[int, str, str]:
        try:
            code = program.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            program.stop()
            self.fail(f"no exit within {timeout:.0f} s: {program.describe()}")
        out = (program.folder / "stdout.txt").read_text("utf-8")
        return code, out, program.stderr()

    def test_state(self) -> None:
        cases = (
            # (planted record, arguments, extra environment, line)
            (None, ["--tamzo-signin-state"], {}, "shared sign-in: signed out\n"),
            (record(), ["--tamzo-signin-state"], {}, "shared sign-in: signed in\n"),
            (record(), ["--tamzo-signin-state"], {"TAMZO_SHARED_SIGNIN": "0"},
             "shared sign-in: signed in\n"),
            (record(token="short"), ["--tamzo-signin-state"], {}, "shared sign-in: signed out\n"),
            (record(), ["https://localhost/app/x", "--tamzo-signout", "--tamzo-signin-state"], {},
             "shared sign-in: signed in\n"),
        )
        app = AppServer(self.server)
        for planted, args, extra, line in cases:
            with self.subTest(planted=planted, args=args, extra=extra):
                self.clear()
                if planted:
                    self.plant(planted)
                code, out, err_text = self.finish(self.run_switch(*args, extra=extra))
                self.assertEqual((code, out, err_text), (0, line, ""))
                self.assertEqual(self.stored(), json.loads(planted) if planted else None)
        self.assertEqual(app.paths(), [], "the state query makes no request")
        self.assertFalse((self.signin_dir / "device.lock").exists())

    def test_signout_with_an_empty_vault(self) -> None:
        self.write_stamp(1000)
        code, out, err_text = self.finish(self.run_switch("--tamzo-signout"))
        self.assertEqual((code, out, err_text), (0, "shared sign-in: signed out (no record)\n", ""))
        self.assertGreater(self.stamp() or 0, 1000)

    def test_signout_removes_the_record(self) -> None:
        app = AppServer(self.server)
        self.plant()
        code, out, _ = self.finish(
            self.run_switch("--tamzo-signout", extra={"TAMZO_SHARED_SIGNIN": "0"})
        )
        self.assertEqual((code, out), (0, "shared sign-in: signed out (record removed)\n"))
        self.assertIsNone(self.stored())
        self.assertEqual(app.paths(), [LOGOUT])
        self.assertEqual(
            app.body(app.requests()[0]), {"everywhere": True, "refreshToken": STORED_TOKEN}
        )

    def test_signout_removes_a_stored_text_with_a_nul(self) -> None:
        # Text, but never a record: removed without a request to the server.
        app = AppServer(self.server)
        texts = {
            "at the start": "\0" + record(),
            "inside": record()[:20] + "\0" + record()[20:],
            "after a record, before junk": record() + "\0junk",
        }
        for where, text in texts.items():
            with self.subTest(where=where):
                self.plant(text)
                self.assertEqual(self.keyring.lookup(entry()), text)
                code, out, err_text = self.finish(self.run_switch("--tamzo-signout"))
                self.assertEqual(
                    (code, out, err_text), (0, "shared sign-in: signed out (no record)\n", "")
                )
                self.assertIsNone(self.keyring.lookup(entry()))
        self.assertEqual(app.paths(), [])

    def test_signout_while_another_app_holds_the_lock(self) -> None:
        self.plant()
        lock = self.hold_lock()
        program = self.run_switch("--tamzo-signout")
        code, out, err_text = self.finish(program)
        waited = time.monotonic() - program.start_time
        self.assertEqual(
            (code, out, err_text), (2, "", "shared sign-in: sign-out failed (busy)\n")
        )
        self.assertGreaterEqual(waited, LOCK_WAIT - 0.1)
        self.assertEqual(self.stored(), json.loads(record()))
        self.assertIsNone(self.stamp())
        self.assertTrue(lock.exists())

    def test_concurrent_signouts_all_finish_and_each_advances_the_stamp(self) -> None:
        # Ahead of every clock, so that each sign-out adds exactly one to the stamp it read
        # under the lock: a lost update would leave less.
        start = 9_000_000_000_000_000
        self.write_stamp(start)
        programs = [self.run_switch("--tamzo-signout") for _ in range(8)]
        results = [self.finish(p, timeout=30.0) for p in programs]
        for code, out, err_text in results:
            self.assertEqual(
                (code, out, err_text), (0, "shared sign-in: signed out (no record)\n", "")
            )
        self.assertEqual(self.stamp(), start + 8)
        self.assertFalse((self.signin_dir / "device.lock").exists())

    def test_state_switch_needs_no_window_part(self) -> None:
        # The executable and its start module alone, without the window module beside them.
        alone = self.session.folder / "alone"
        alone.mkdir()
        shell = shutil.copy2(os.environ["TAMZO_SHELL"], alone / "tamzo-fenwardesk")
        shutil.copy2(Path(os.environ["TAMZO_SHELL"]).with_name("tamzo-fenwardesk-start.so"), alone)
        self.assertEqual(self.finish(self.run_switch("--tamzo-signin-state", program=shell)),
                         (0, "shared sign-in: signed out\n", ""))
        # Neither the toolkit, the web engine nor the network library is loaded for it.
        _, _, loader_log = self.finish(
            self.run_switch("--tamzo-signin-state", extra={"LD_DEBUG": "files"}))
        loaded = re.findall(r"file=(\S+)", loader_log)
        self.assertTrue(loaded, loader_log[-2000:])
        self.assertEqual(
            [name for name in loaded
             if re.search(r"(^|/)lib(gtk|gdk|webkit|curl)|tamzo-fenwardesk-window", name)], [])
        # Everything else needs the module.
        for args in ([], ["--tamzo-signout"]):
            with self.subTest(args=args):
                code, out, err_text = self.finish(self.run_switch(*args, program=shell))
                self.assertEqual((code, out), (-signal.SIGABRT, ""))
                self.assertIn(
                    "error while running tamzo desktop shell: cannot load the window module",
                    err_text)

    def test_production_build(self) -> None:
        shell = os.environ.get("TAMZO_PRODUCTION_SHELL")
        if not shell:
            self.skipTest("TAMZO_PRODUCTION_SHELL is not set")
        code, out, _ = self.finish(self.run_switch("--tamzo-signin-state", program=shell))
        self.assertEqual((code, out), (0, "shared sign-in: signed out\n"))
        code, out, _ = self.finish(self.run_switch("--tamzo-signout", program=shell))
        self.assertEqual((code, out), (0, "shared sign-in: signed out (no record)\n"))


if __name__ == "__main__":
    unittest.main()
