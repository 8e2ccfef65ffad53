"""The panel's cookies in the real shell: kept on disk across restarts with the same home,
and removed from the disk when the user signed out in another app.

Run one test: python3 -m unittest test_cookies.CookieTest
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import sqlite3
import threading
import unittest
from pathlib import Path
from typing import Optional

import harness
import test_server
import test_signin

COOKIE = "tz_keep"


class CookiePanel:
    """The panel page: sets a cookie with Max-Age while `setting` is on, and reports each
    load with the cookie the request sent and the one the document sees."""

    def __init__(self, server: test_server.TestServer) -> None:
        self.setting = True
        self.loads = 0
        self._lock = threading.Lock()
        server.set_default(self._serve)

    def _serve(self, request: test_server.Request) -> test_server.Response:
        with self._lock:
            self.loads += 1
            load = self.loads
        headers = {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store"}
        if self.setting:
            headers["Set-Cookie"] = f"{COOKIE}=v{load}; Max-Age=86400; Path=/; Secure"
        body = """<!doctype html><html><head><meta charset="utf-8"><title>panel</title></head>
<body><script>
fetch('/__report', {method: 'POST', body: JSON.stringify(
  {kind: 'load', load: %d, sent: %s, cookie: document.cookie})});
</script></body></html>""" % (load, harness.js_literal(request.headers.get("cookie", "")))
        return test_server.Response(200, headers, body)


def stored_cookies(profile: Path) -> Optional[list[tuple[str, str]]]:
    """(name, value) of every cookie in the engine's cookie file, None when there is none."""
    files = sorted(profile.glob("data/*/cookies.sqlite"))
    if not files:
        return None
    with sqlite3.connect(f"file:{files[0]}?mode=ro", uri=True, timeout=5.0) as db:
        return sorted(db.execute("SELECT name, value FROM moz_cookies").fetchall())


class CookieTest(test_signin.SigninCase):
    def load(self, program: harness.Program, number: int) -> dict:
        return self.wait_for_report(
            program,
            lambda r: r.get("kind") == "load" and r.get("load") == number,
            what=f"load {number}",
        ).data

    def test_cookie_survives_a_restart_until_signed_out_elsewhere(self) -> None:
        panel = CookiePanel(self.server)
        self.write_stamp(1000)
        first = self.session.run(env=self.env())
        self.assertEqual(self.load(first, 1), {"kind": "load", "load": 1, "sent": "",
                                                "cookie": f"{COOKIE}=v1"})
        profile = first.folder
        files = list(profile.glob("data/*/cookies.sqlite"))
        self.assertEqual(len(files), 1, list(profile.glob("data/*")))
        self.assertEqual(files[0].parent.stat().st_mode & 0o777, 0o700)
        self.assertTrue(harness._wait_until(lambda: stored_cookies(profile), 5.0))
        first.stop()
        self.assertEqual(stored_cookies(profile), [(COOKIE, "v1")])

        panel.setting = False
        second = self.session.run(env=self.env(), profile=profile)
        loaded = self.load(second, 2)
        self.assertEqual((loaded["sent"], loaded["cookie"]), (f"{COOKIE}=v1", f"{COOKIE}=v1"))

        self.write_stamp(2000)
        self.assertTrue(
            self.wait_for_line(second, test_signin.ELSEWHERE_LINE, 5.0), second.describe()
        )
        cleared = self.load(second, 3)
        self.assertEqual((cleared["sent"], cleared["cookie"]), ("", ""))
        self.assertEqual(stored_cookies(profile), [])
        second.stop()

        third = self.session.run(env=self.env(), profile=profile)
        again = self.load(third, 4)
        self.assertEqual((again["sent"], again["cookie"]), ("", ""))
        self.assertNotIn(test_signin.ELSEWHERE_LINE, third.stderr().splitlines())


if __name__ == "__main__":
    unittest.main()
