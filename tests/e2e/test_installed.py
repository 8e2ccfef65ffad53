"""The installed-programs list and program launch of the real shell, called by the catalogue
page through the page-side API, with the stand-in powershell and explorer.exe on PATH.

Run one test: python3 -m unittest test_installed.InstalledTest.test_list_and_launch
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import json
import os
import shutil
import unittest
from pathlib import Path

import harness

CATALOGUE = "https://localhost/app/tirvan-desktop"

# Calls PLAN through the page-side API, in order, and reports the answers: {ok: true, v} or
# {ok: false, e}. A step [command, args, "path"] takes the previous answer as its path.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>installed</title>
<script>
(async function () {
  var PLAN = %(plan)s;
  var results = [];
  for (var i = 0; i < PLAN.length; i++) {
    var args = PLAN[i][1];
    if (PLAN[i][2] === 'path') args = {path: results[i - 1].v};
    try {
      var v = await window.desktopShell.invoke(PLAN[i][0], args);
      results.push({ok: true, v: v === undefined ? 'undefined' : v});
    } catch (error) {
      results.push({ok: false, e: typeof error === 'string' ? error : String(error)});
    }
  }
  await fetch('/__report', {method: 'POST', body: JSON.stringify(
      {kind: 'installed', href: location.href, results: results})});
})();
</script></head><body><p>installed</p></body></html>
"""

ICON = '"C:\\Program Files\\Tamzo Chess\\chess.exe",0'
RECORD = {"key": "TamzoChess", "name": "Chess", "version": "1.2", "location": "", "icon": ICON}
# PowerShell's answer for one program: a byte-order mark, one object, a line end.
POWERSHELL_OUTPUT = "\ufeff" + json.dumps(RECORD) + "\r\n"


def ok(value: object) -> dict:
    return {"ok": True, "v": value}


def err(text: str) -> dict:
    return {"ok": False, "e": text}


class InstalledTest(harness.E2ETestCase):
    def run_plan(self, plan: list, **run_args: object) -> tuple[harness.Program, list]:
        self.server.route("/app/tirvan-desktop", PAGE % {"plan": json.dumps(plan)})
        program = self.session.run([CATALOGUE], **run_args)
        report = self.wait_for_report(
            program, lambda r: r.get("kind") == "installed", timeout=30, what="installed report"
        )
        self.assertEqual(report.get("href"), CATALOGUE, report.data)
        return program, report.get("results")

    def test_list_and_launch(self) -> None:
        programs = Path(self.session.folder) / "tamzo-programs"
        programs.mkdir()
        for name in ("unins000.exe", "Updater.exe", "app.exe"):
            (programs / name).write_bytes(b"")
        plan = [
            ["tamzo_tirvan_installed", {}],
            ["tamzo_tirvan_launch", {"path": f'"{programs}"'}],
            ["tamzo_tirvan_launch", {"path": str(programs / "gone.exe")}],
            ["tamzo_tirvan_launch", {"path": "/usr/bin/env"}],
            # A file downloaded into the catalogue's download folder was never checked.
            ["tamzo_tirvan_begin", {"filename": "tamzo-app.exe"}],
            ["tamzo_tirvan_launch", {}, "path"],
        ]
        program, results = self.run_plan(
            plan,
            stand_ins=["powershell", "explorer.exe"],
            env={"TAMZO_STANDIN_POWERSHELL_OUTPUT": POWERSHELL_OUTPUT},
        )
        filled = {**RECORD, "location": "C:\\Program Files\\Tamzo Chess"}
        self.assertEqual(results[:4], [ok([filled]), ok(None), err("not installed"),
                                       err("not a Tamzo program")], program.describe())
        self.assertTrue(results[4]["ok"], results)
        downloaded = Path(results[4]["v"])
        self.assertEqual(downloaded.parent, Path(program.env["TMPDIR"]) / "tamzo-tirvan", results)
        self.assertEqual(results[5], err("not installed"), program.describe())

        self.assertEqual(program.calls_of("explorer.exe", lambda calls: len(calls) >= 1), [[str(programs / "Updater.exe")]])
        calls = program.stand_in_calls()
        self.assertEqual([name for name, _ in calls].count("powershell"), 1, calls)
        self.assertEqual([name for name, _ in calls].count("explorer.exe"), 1, calls)
        self.assertEqual(calls[0][0], "powershell", calls)
        self.assertEqual(
            calls[0][1][:5],
            ["-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"],
        )

    def test_without_powershell(self) -> None:
        self.assertIsNone(shutil.which("powershell", path=os.environ.get("PATH", "")))
        program, results = self.run_plan([["tamzo_tirvan_installed", {}]])
        self.assertEqual(results, [ok([])], program.describe())


if __name__ == "__main__":
    unittest.main()
