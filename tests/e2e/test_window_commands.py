"""Window commands of the real shell: further windows, their size, labels and hosts, and
further copies of the program.

The panel page and the pages of further windows run a list of command calls and report
every answer to the test server; sizes are read back from the window system.

Run one test: python3 -m unittest test_window_commands.WindowCommandsTest.test_open_app_window
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import json
import os
import re
import signal
import time
import unittest
from pathlib import Path
from typing import Optional, Sequence

import harness

HOST = "localhost"
FURTHER_TITLE = "تامزو"
PANEL_TITLE = "Fenward Desk"
UNKNOWN_OP = "tamzo_window_ctl: unknown op"
# The first log line of every start.
START_LOG = "[tamzo-signin] start: "
SCREEN = (1920, 1080)  # the harness's Xvfb screen; there is no window manager


def not_allowed(command: str, label: str) -> str:
    return f'command {command} not allowed on window "{label}" for this page'


def runner_page(kind: str, calls: Sequence[tuple[str, dict]]) -> str:
    """A page that makes the calls one after the other and then reports every answer."""
    script = """
(async function () {
  var calls = %s, results = [];
  for (var i = 0; i < calls.length; i++) {
    try {
      var value = await window.desktopShell.invoke(calls[i][0], calls[i][1]);
      results.push({ok: true, value: value === undefined ? 'undefined' : value});
    } catch (error) {
      results.push({ok: false, error: String(error)});
    }
  }
  fetch('/__report', {method: 'POST', body: JSON.stringify({
    kind: %s, href: location.href, panel: window.__TZ_PANEL_URL === undefined ? null :
        window.__TZ_PANEL_URL, bootLang: typeof window.__TZ_BOOT_LANG, results: results})});
})();
""" % (json.dumps([list(call) for call in calls]), json.dumps(kind))
    return (
        '<!doctype html><html><head><meta charset="utf-8"><title>%s</title>'
        "<script>%s</script></head><body><p>%s</p></body></html>" % (kind, script, kind)
    )


def ok(value: object = None) -> dict:
    return {"ok": True, "value": value}


def refused(text: str) -> dict:
    return {"ok": False, "error": text}


def window_position(window_id: str) -> Optional[tuple[int, int]]:
    info = harness._x_tool(["xwininfo", "-id", window_id])
    if info is None:
        return None
    x = re.search(r"Absolute upper-left X:\s*(-?\d+)", info)
    y = re.search(r"Absolute upper-left Y:\s*(-?\d+)", info)
    return (int(x.group(1)), int(y.group(1))) if x and y else None


def centred(size: tuple[int, int]) -> tuple[int, int]:
    return ((SCREEN[0] - size[0]) // 2, (SCREEN[1] - size[1]) // 2)


# (extra arguments of tamzo_open_window, arguments of tamzo_window_ctl in that window,
#  its answer, the window's size afterwards)
CTL_CASES = (
    ({}, {"op": "size", "width": 100}, ok(), (320, 800)),
    ({"width": 600, "height": 500}, {"op": "size"}, ok(), (1280, 800)),
    ({}, {"op": "size", "width": 700.4, "height": 10}, ok(), (700, 240)),
    ({}, {"op": "size", "width": 9000, "height": 300}, ok(), (7680, 300)),
    # JSON.stringify writes both as integers of more than 64 bits.
    ({}, {"op": "size", "width": 1e20, "height": 300}, ok(), (7680, 300)),
    ({"width": 1e20, "height": 2**64}, {"op": "front"}, ok(), (7680, 4320)),
    ({"width": 600, "height": 500}, {"op": "Size", "width": 100}, refused(UNKNOWN_OP), (600, 500)),
    ({"width": 600, "height": 500}, {"op": "", "width": 100}, refused(UNKNOWN_OP), (600, 500)),
    ({"width": 100, "height": 100}, {"op": "front"}, ok(), (480, 360)),
    ({"width": 9999.6, "height": 359.4}, {"op": "framed"}, ok(), (7680, 360)),
)

# (label argument or None for none, the label the window gets, whether the capability
#  table admits it)
LABEL_CASES = (
    (None, "tamzo-game", False),
    (" . بازی .", "tamzo-game", False),
    ("game one.2", "gameone2", False),
    ("x" * 60, "x" * 48, False),
    ("tamzo-battle-" + "z" * 50, ("tamzo-battle-" + "z" * 50)[:48], True),
    ("private- b", "private-b", True),
)

# (command, url, rejection)
REFUSED_ADDRESSES = (
    ("tamzo_open_window", "http://localhost/w", "tamzo_open_window: foreign host refused"),
    ("tamzo_open_window", "https://www.tamzo.test/w", "tamzo_open_window: foreign host refused"),
    ("tamzo_open_window", "https://127.0.0.1/w", "tamzo_open_window: foreign host refused"),
    ("tamzo_open_window", "https://localhost./w", "tamzo_open_window: foreign host refused"),
    ("tamzo_open_window", "wss://localhost/w", "tamzo_open_window: foreign host refused"),
    ("tamzo_open_window", "not a url", "tamzo_open_window: bad address"),
    ("tamzo_open_window", "", "tamzo_open_window: bad address"),
    ("tamzo_open_app_window", "http://localhost/app/other", "foreign host refused"),
    ("tamzo_open_app_window", "https://foreign.test/app/other", "foreign host refused"),
    ("tamzo_open_app_window", "/app/other", "bad address"),
)


def processes_with_argv(argv: Sequence[str]) -> list[int]:
    """The processes whose command line is exactly `argv`."""
    wanted = b"\0".join(a.encode() for a in argv) + b"\0"
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if (entry / "cmdline").read_bytes() == wanted:
                found.append(int(entry.name))
        except OSError:
            pass
    return found


def kill_copies(argv: Sequence[str]) -> None:
    """Ends the detached copies started with `argv`. A copy runs in a session of its own,
    so its process group holds it and the web engine's helpers it started."""
    for pid in processes_with_argv(argv):
        try:
            group = os.getpgid(pid)
            if group != os.getpgrp():
                os.killpg(group, signal.SIGKILL)
            else:
                os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class WindowCommandsTest(harness.E2ETestCase):
    def run_panel(self, calls: Sequence[tuple[str, dict]]) -> harness.Program:
        self.server.set_default(runner_page("panel", calls))
        return self.session.run()

    def answers(self, program: harness.Program, kind: str) -> dict:
        report = self.wait_for_report(
            program, lambda r: r.get("kind") == kind, what=f"{kind} report"
        )
        return report.data

    def further_windows(self, program: harness.Program, title: str = FURTHER_TITLE) -> list:
        return [w for w in program.windows() if w.title == title]

    def wait_for_size(
        self, program: harness.Program, size: tuple[int, int]
    ) -> Optional[harness.Window]:
        return program.wait_for_window(
            lambda w: w.title == FURTHER_TITLE and (w.width, w.height) == size, timeout=10.0
        )

    def open_further_window(self, open_args: dict, ctl_args: dict) -> tuple:
        """Opens "private-a" on a page that calls tamzo_window_ctl once; its answer."""
        self.server.route("/w", runner_page("further", [("tamzo_window_ctl", ctl_args)]))
        program = self.run_panel(
            [("tamzo_open_window", {"url": f"https://{HOST}/w", "label": "private-a", **open_args})]
        )
        self.assertEqual(self.answers(program, "panel")["results"], [ok()])
        further = self.answers(program, "further")
        self.assertEqual(further["href"], f"https://{HOST}/w", further)
        return program, further["results"]

    @harness.each(CTL_CASES, label=lambda case: f"{case[1]} after open {case[0]}")
    def test_window_ctl_in_further_window(
        self, open_args: dict, ctl_args: dict, answer: dict, size: tuple
    ) -> None:
        program, results = self.open_further_window(open_args, ctl_args)
        self.assertEqual(results, [answer])
        window = self.wait_for_size(program, size)
        if window is None:
            self.fail(f"no further window of {size}: {program.windows()} {program.describe()}")

    def test_size_centres_the_window(self) -> None:
        program, results = self.open_further_window({}, {"op": "size", "width": 100})
        self.assertEqual(results, [ok()])
        window = self.wait_for_size(program, (320, 800))
        self.assertIsNotNone(window, program.describe())
        self.assertEqual(window_position(window.id), centred((320, 800)), window)

    def test_close_ends_only_the_calling_window(self) -> None:
        # The page closes its window once the test has seen the window (GET /go answers 200).
        close_page = (
            '<!doctype html><meta charset="utf-8"><title>close</title><script>'
            "(async function () {"
            "  while (!(await fetch('/go')).ok) await new Promise(function (r) {"
            "    setTimeout(r, 100); });"
            "  window.desktopShell.invoke('tamzo_window_ctl', {op: 'close'});"
            "})();</script>"
        )
        self.server.route("/w", close_page)
        self.server.route("/go", lambda request: (404, {}, b""))
        program = self.run_panel(
            [("tamzo_open_window", {"url": f"https://{HOST}/w", "label": "private-c"})]
        )
        self.assertEqual(self.answers(program, "panel")["results"], [ok()])
        self.assertIsNotNone(program.wait_for_window(lambda w: w.title == FURTHER_TITLE))
        self.server.route("/go", "go")
        gone = harness._wait_until(lambda: not self.further_windows(program), 15.0)
        self.assertTrue(gone, f"{program.windows()} {program.describe()}")
        self.assertTrue(program.alive(), program.describe())
        self.assertEqual([w.title for w in program.windows()], [PANEL_TITLE])

    def test_further_window_globals(self) -> None:
        self.server.route("/w", runner_page("further", []))
        program = self.run_panel([("tamzo_open_window", {"url": f"https://{HOST}/w"})])
        further = self.answers(program, "further")
        self.assertEqual(
            further["panel"], f"https://{HOST}/app/fenwardesk?standalone=1&sv=1.0.0.11", further
        )
        self.assertEqual(further["bootLang"], "undefined", further)
        window = program.wait_for_window(lambda w: w.title == FURTHER_TITLE)
        self.assertIsNotNone(window, f"{program.windows()} {program.describe()}")
        self.assertEqual((window.width, window.height), (1280, 800), window)

    def test_title_argument(self) -> None:
        self.server.route("/w", runner_page("further", []))
        self.server.route("/e", runner_page("empty", []))
        program = self.run_panel(
            [
                ("tamzo_open_window", {"url": f"https://{HOST}/w", "label": "a", "title": "Game"}),
                ("tamzo_open_window", {"url": f"https://{HOST}/e", "label": "b", "title": ""}),
            ]
        )
        self.assertEqual(self.answers(program, "panel")["results"], [ok(), ok()])
        self.answers(program, "further")
        self.answers(program, "empty")
        self.assertIsNotNone(program.wait_for_window(lambda w: w.title == "Game"))
        self.assertIsNotNone(program.wait_for_window(lambda w: w.title == ""))
        self.assertEqual(self.further_windows(program), [])

    def test_same_label_brings_existing_window_to_front(self) -> None:
        self.server.route("/w", runner_page("further", []))
        self.server.route("/w2", runner_page("second", []))
        program = self.run_panel(
            [
                ("tamzo_open_window", {"url": f"https://{HOST}/w", "label": "private-a"}),
                (
                    "tamzo_open_window",
                    {"url": f"https://{HOST}/w2", "label": "private-a", "title": "other"},
                ),
                ("tamzo_open_window", {"url": f"https://{HOST}/w2", "label": "private-a.."}),
            ]
        )
        self.assertEqual(self.answers(program, "panel")["results"], [ok(), ok(), ok()])
        self.answers(program, "further")
        # A window made by the later calls would have been made before they answered;
        # its page would load within this pause.
        time.sleep(1.5)
        titles = sorted(w.title or "" for w in program.windows())
        self.assertEqual(titles, sorted([PANEL_TITLE, FURTHER_TITLE]), program.describe())
        requested = [r.target for r in self.server.requests() if r.target.startswith("/w2")]
        self.assertEqual(requested, [])

    @harness.each(LABEL_CASES, label=lambda case: case[1])
    def test_label_decides_access(
        self, label: Optional[str], sanitized: str, admitted: bool
    ) -> None:
        self.server.route(
            "/g",
            runner_page("game", [("tamzo_app_ready", {}), ("tamzo_window_ctl", {"op": "Size"})]),
        )
        args = {"url": f"https://{HOST}/g"}
        if label is not None:
            args["label"] = label
        program = self.run_panel([("tamzo_open_window", args)])
        self.assertEqual(self.answers(program, "panel")["results"], [ok()])
        game = self.answers(program, "game")["results"]
        if admitted:
            self.assertEqual(game[1], refused(UNKNOWN_OP), game)
            self.assertNotIn("not allowed", json.dumps(game[0]), game)
        else:
            self.assertEqual(
                game,
                [
                    refused(not_allowed("tamzo_app_ready", sanitized)),
                    refused(not_allowed("tamzo_window_ctl", sanitized)),
                ],
            )

    def test_refused_addresses(self) -> None:
        program = self.run_panel([(command, {"url": url}) for command, url, _ in REFUSED_ADDRESSES])
        results = self.answers(program, "panel")["results"]
        for (command, url, text), result in zip(REFUSED_ADDRESSES, results):
            self.assertEqual(result, refused(text), f"{command} {url!r}")
        self.assertEqual(len(results), len(REFUSED_ADDRESSES))
        time.sleep(1.0)
        self.assertEqual([w.title for w in program.windows()], [PANEL_TITLE])
        shell = os.path.realpath(os.environ["TAMZO_SHELL"])
        for _, url, _ in REFUSED_ADDRESSES:
            self.assertEqual(processes_with_argv([shell, url]), [], url)

    def test_open_app_window(self) -> None:
        address = f"https://{HOST}/app/other"
        shell = os.path.realpath(os.environ["TAMZO_SHELL"])
        copy_argv = [shell, address]
        self.addCleanup(kill_copies, copy_argv)
        self.server.route("/app/other", runner_page("copy", []))
        program = self.run_panel(
            [("tamzo_open_app_window", {"url": "HTTPS://LOCALHOST/app/other"})]
        )
        self.assertEqual(self.answers(program, "panel")["results"], [ok()])
        copy = self.answers(program, "copy")
        self.assertEqual(copy["href"], address, copy)
        self.assertEqual(copy["panel"], address, copy)
        copies = processes_with_argv(copy_argv)
        self.assertEqual(len(copies), 1, copies)
        self.assertNotEqual(copies[0], program.pid)
        self.assertNotEqual(os.getsid(copies[0]), os.getsid(program.pid), "detached copy")
        window = harness._wait_until(
            lambda: next(
                (w for w in harness.top_level_windows() if w.pid == copies[0] and w.mapped), None
            ),
            15.0,
        )
        self.assertIsNotNone(window, harness.top_level_windows())
        self.assertEqual(window.title, PANEL_TITLE, window)
        self.assertTrue(program.alive(), program.describe())
        # The copy writes its log to the standard error it got from this one.
        start_lines = harness._wait_until(
            lambda: [l for l in program.stderr().splitlines() if l.startswith(START_LOG)][1:],
            10.0,
        )
        self.assertTrue(start_lines, program.describe())


if __name__ == "__main__":
    unittest.main()
