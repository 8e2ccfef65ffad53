"""Start-up of the real shell: start address, boot values, main window, no server.

Run one test: python3 -m unittest test_startup.StartupTest.test_no_argument
(with TAMZO_SHELL, TAMZO_TEST_CA and, optionally, TAMZO_PRODUCTION_SHELL set).
"""

from __future__ import annotations

import os
import shutil
import time
import unittest
import urllib.parse

import harness
from harness import PANEL_ADDRESS

REG_KEY = "HKCU\\Software\\tamzo\\Tamzo-fenwardesk"
REG_ARGS = ["query", REG_KEY, "/v", "Installer Language"]
TITLE_EN = "Fenward Desk"
TITLE_FA = "میزِ فنوارد"
APP_ID = "io.tamzo.desktop.fenwardesk"
MAXIMIZED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")

# The first script of the page reports what the shell defined before it.
BOOT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8">
<script>
(function () {
  function value(v) {
    return v === undefined || v === null || typeof v === 'string' || typeof v === 'number' ||
        typeof v === 'boolean' ? (v === undefined ? null : v) : String(v);
  }
  var panel = window.__TZ_PANEL_URL, lang = window.__TZ_BOOT_LANG;
  fetch('/__report', {method: 'POST', body: JSON.stringify({
    kind: 'boot', panelType: typeof panel, panel: value(panel),
    langType: typeof lang, lang: value(lang), href: location.href})});
})();
</script>
<title>boot</title></head><body><p>boot</p></body></html>
"""


def reg_output(value: str) -> str:
    """What the real reg prints for a REG_SZ value of the installer-language key."""
    key = "HKEY_CURRENT_USER\\Software\\tamzo\\Tamzo-fenwardesk"
    return f"\r\n{key}\r\n    Installer Language    REG_SZ    {value}\r\n\r\n"


BOOT_LANGUAGE_CASES = (
    # (installer-language value, __TZ_BOOT_LANG)
    ("1065", "fa"),
    ("1033", "en"),
    ("1025", "ar"),
    ("2052", ""),
    ("-1065", ""),
)

ACCEPTED_START_ADDRESSES = (
    # (argument, port and path the page is loaded from)
    ("HTTPS://localhost/app/x?a=1#f", 443, "/app/x"),
    ("https://LOCALHOST/other/path", 443, "/other/path"),
    ("https://localhost:8443/app/y", 8443, "/app/y"),
    ('https://localhost/p?q=%22a"b\\c#h', 443, "/p"),
)

REJECTED_ARGUMENTS = (
    ["http://localhost/app/x"],
    ["https://127.0.0.1/app/x"],
    ["https://localhost./app/x"],
    ["not a url"],
    [b"https://localhost/\xff"],
    ["junk", "https://localhost/app/y"],
)

TITLE_CASES = (
    # (environment, title)
    ({"LANG": "en_US.UTF-8"}, TITLE_EN),
    ({"LANG": "fa_IR.UTF-8"}, TITLE_FA),
    ({"LANGUAGE": "fa"}, TITLE_FA),
)


class StartupTest(harness.E2ETestCase):
    ports = (443, 8443)

    def setUp(self) -> None:
        super().setUp()
        self.server.set_default(BOOT_PAGE)

    def boot_report(self, program: harness.Program) -> dict:
        report = self.wait_for_report(
            program, lambda r: r.get("kind") == "boot", what="boot report"
        )
        return {**report.data, "port": report.port}

    def test_no_argument(self) -> None:
        self.assertIsNone(shutil.which("reg", path=os.environ.get("PATH", "")), "reg on PATH")
        program = self.session.run()
        boot = self.boot_report(program)
        self.assertEqual(boot["panelType"], "string", boot)
        self.assertEqual(boot["panel"], PANEL_ADDRESS, boot)
        self.assertEqual(boot["langType"], "string", boot)
        self.assertEqual(boot["lang"], "", boot)
        self.assertEqual(boot["href"], PANEL_ADDRESS, boot)
        self.assertEqual(boot["port"], 443, boot)

    @harness.each(BOOT_LANGUAGE_CASES, label=lambda case: case[0].replace("-", "minus "))
    def test_boot_language(self, value: str, expected: str) -> None:
        program = self.session.run(
            stand_ins=["reg"], env={"TAMZO_STANDIN_REG_OUTPUT": reg_output(value)}
        )
        boot = self.boot_report(program)
        self.assertEqual(boot["langType"], "string", boot)
        self.assertEqual(boot["lang"], expected, boot)
        self.assertEqual(program.stand_in_calls(), [("reg", REG_ARGS)])

    @harness.each(ACCEPTED_START_ADDRESSES, label=lambda case: case[0])
    def test_accepted_start_address(self, argument: str, port: int, path: str) -> None:
        program = self.session.run([argument])
        boot = self.boot_report(program)
        self.assertEqual(boot["panel"], argument, boot)
        self.assertEqual(boot["port"], port, boot)
        self.assertEqual(urllib.parse.urlsplit(boot["href"]).path, path, boot)

    @harness.each(REJECTED_ARGUMENTS, label=lambda case: case[0])
    def test_rejected_start_address(self, arguments: list) -> None:
        program = self.session.run(arguments)
        boot = self.boot_report(program)
        self.assertEqual(boot["panel"], PANEL_ADDRESS, boot)
        self.assertEqual(boot["href"], PANEL_ADDRESS, boot)
        self.assertEqual(boot["port"], 443, boot)

    @harness.each(TITLE_CASES, label=lambda case: "_".join(f"{k}_{v}" for k, v in case[0].items()))
    def test_main_window(self, env: dict, title: str) -> None:
        program = self.session.run(env=env)
        window = program.wait_for_window(lambda w: w.title == title)
        if window is None:
            self.fail(f"no window titled {title!r}: {program.windows()} {program.describe()}")
        self.assertEqual(window.net_wm_name, title, window)
        for atom in MAXIMIZED:
            self.assertIn(atom, window.state, window)
        self.assertEqual(window.wm_class[:1], (APP_ID,), window)
        self.assertEqual((window.width, window.height), (1280, 800), window)


class OfflineTest(harness.E2ETestCase):
    serve = False

    def check_stays_up(self, program: harness.Program) -> None:
        window = program.wait_for_window(lambda w: w.title == TITLE_EN)
        self.assertIsNotNone(window, f"no window: {program.windows()} {program.describe()}")
        time.sleep(max(0.0, program.start_time + 5.0 - time.monotonic()))
        self.assertTrue(program.alive(), program.describe())
        titles = [w.title for w in program.windows()]
        self.assertIn(TITLE_EN, titles, program.describe())

    def test_stays_up_without_server(self) -> None:
        self.check_stays_up(self.session.run())

    def test_production_build_stays_up(self) -> None:
        shell = os.environ.get("TAMZO_PRODUCTION_SHELL")
        if not shell:
            self.skipTest("TAMZO_PRODUCTION_SHELL is not set")
        self.check_stays_up(self.session.run(program=shell))


if __name__ == "__main__":
    unittest.main()
