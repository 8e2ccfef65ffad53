"""The page script in the real shell: the launcher scope guard and the speech ping.

Run one test: python3 -m unittest test_page_scripts.ScopeGuardTest.test_send_backs_stop_at_three
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import os
import time
import unittest
import urllib.parse
from pathlib import Path

import harness
from harness import PANEL_PATH

PANEL_TARGET = "/app/fenwardesk?standalone=1&sv=1.0.0.11"
BOUNCE_KEY = "tamzo.scope.bounce"

# The panel page hands the window to the launcher entry page at once.
PANEL_TO_LAUNCHER_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>panel</title>
<script>location.href = "/";</script>
</head><body><p>panel</p></body></html>
"""

# A launcher page that the guard leaves alone reports, after 2 s, that it is still shown.
LAUNCHER_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>launcher</title>
<script>
setTimeout(function () {
  var record = null;
  try { record = JSON.parse(sessionStorage.getItem("%s")); } catch (e) {}
  fetch("/__report", {method: "POST", body: JSON.stringify({
    kind: "stayed", href: location.href, record: record})});
}, 2000);
</script>
</head><body><p>launcher</p></body></html>
""" % BOUNCE_KEY

# The panel page pings the bridge from its own origin and from a sandboxed inner frame (whose
# origin is opaque, so not trusted), then reports the pongs each received within 3 s.
PING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>ping</title>
<script>
(function () {
  var pongs = 0;
  var framePongs = null;
  window.addEventListener("message", function (event) {
    var data = event.data;
    if (data && data.type === "tamzo.tts.pong") pongs++;
    if (data && data.type === "frame-pongs") framePongs = data.count;
  });
  var frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-scripts");
  frame.srcdoc = "<script>var n = 0;" +
      "addEventListener('message', function (e) {" +
      "  if (e.data && e.data.type === 'tamzo.tts.pong') n++; });" +
      "parent.postMessage({type: 'tamzo.tts.ping'}, '*');" +
      "setTimeout(function () { parent.postMessage({type: 'frame-pongs', count: n}, '*'); }," +
      " 2500);</" + "script>";
  document.documentElement.appendChild(frame);
  window.postMessage({type: "tamzo.tts.ping"}, "*");
  setTimeout(function () {
    function report(answer) {
      fetch("/__report", {method: "POST", body: JSON.stringify({
        kind: "pongs", pongs: pongs, framePongs: framePongs,
        desktop: window.__TAMZO_DESKTOP__ === true, available: answer})});
    }
    // For the failure message only: what tts_available answers this page directly.
    window.desktopShell.invoke("tts_available", {}).then(
        function (value) { report({ok: value}); },
        function (error) { report({error: String(error)}); });
  }, 3000);
})();
</script>
</head><body><p>ping</p></body></html>
"""

SPD_SAY_STAND_IN = """#!/bin/sh
# Stand-in for spd-say: accepts anything and finishes at once.
case "$1" in
  --version|-v) echo "spd-say: 0.11.4" ;;
esac
exit 0
"""


def page_gets(server, path: str) -> list[str]:
    """The request targets of the GETs of `path`, in arrival order."""
    return [
        r.target
        for r in server.requests()
        if r.method == "GET" and urllib.parse.urlsplit(r.target).path == path
    ]


class ScopeGuardTest(harness.E2ETestCase):
    def test_send_backs_stop_at_three(self) -> None:
        self.server.route(PANEL_PATH, PANEL_TO_LAUNCHER_PAGE)
        self.server.route("/", LAUNCHER_PAGE)
        program = self.session.run()
        stayed = self.wait_for_report(
            program, lambda r: r.get("kind") == "stayed", what="report of a launcher page left alone"
        )
        # A fifth panel load would come within the 2 s the report waited; give it one more.
        time.sleep(1.0)
        panel_loads = page_gets(self.server, PANEL_PATH)
        launcher_loads = page_gets(self.server, "/")
        self.assertEqual(panel_loads, [PANEL_TARGET] * 4, program.describe())
        self.assertEqual(launcher_loads, ["/"] * 4, program.describe())
        self.assertEqual(stayed.data["href"], "https://localhost/", stayed.data)
        record = stayed.data["record"]
        self.assertIsInstance(record, dict, stayed.data)
        self.assertEqual(record.get("n"), 3, stayed.data)
        self.assertEqual(len(self.server.reports()), 1, self.server.reports())


class SpeechPingTest(harness.E2ETestCase):
    def speech_path(self) -> dict:
        """Run options that put a spd-say on PATH: the shared stand-in, else one of our own."""
        if os.access(harness.STAND_INS_DIR / "spd-say", os.X_OK):
            return {"stand_ins": ["spd-say"]}
        folder = Path(self.session.folder) / "spd-say-bin"
        folder.mkdir()
        program = folder / "spd-say"
        program.write_text(SPD_SAY_STAND_IN, encoding="ascii")
        program.chmod(0o755)
        return {"path_dirs": [folder]}

    def test_own_origin_ping_gets_one_pong(self) -> None:
        self.server.route(PANEL_PATH, PING_PAGE)
        program = self.session.run(**self.speech_path())
        report = self.wait_for_report(
            program, lambda r: r.get("kind") == "pongs", what="pong report"
        )
        self.assertTrue(report.data["desktop"], report.data)
        self.assertEqual(report.data["pongs"], 1, report.data)
        self.assertEqual(report.data["framePongs"], 0, report.data)


if __name__ == "__main__":
    unittest.main()
