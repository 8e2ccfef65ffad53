"""The speech commands of the real shell, called by the page at the panel address, with the
stand-in spd-say on PATH or with no spd-say at all (the real `which` looks it up).

Run one test: python3 -m unittest test_speech.SpeechTest.test_speak_with_stand_in
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import json
import os
import shutil
import time
import unittest
from pathlib import Path

import harness
from harness import PANEL_ADDRESS


# The page function that turns a call's promise into its report entry; an answer that has
# not come after WITHIN_MS milliseconds is "no answer".
SETTLE = """  function settle(promise) {
    var timer;
    var late = new Promise(function (resolve) {
      timer = setTimeout(function () { resolve({ok: false, e: 'no answer', timeout: true}); },
                         WITHIN_MS);
    });
    var answer = Promise.resolve(promise).then(
      function (v) { return {ok: true, v: v === undefined ? 'undefined' : v}; },
      function (e) { return {ok: false, e: e, type: typeof e}; });
    return Promise.race([answer, late]).finally(function () { clearTimeout(timer); });
  }
"""

# Calls PLAN ([command, args] each, in order) through the page-side API and reports the
# answers: {ok: true, v} or {ok: false, e, type}.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>speech</title>
<script>
(async function () {
  var PLAN = %(plan)s;
""" + SETTLE.replace("WITHIN_MS", "10000") + """  var results = [];
  for (var i = 0; i < PLAN.length; i++) {
    if (!window.desktopShell) {
      results.push({ok: false, e: 'window.desktopShell is ' + typeof window.desktopShell});
      continue;
    }
    try {
      results.push(await settle(window.desktopShell.invoke(PLAN[i][0], PLAN[i][1])));
    } catch (error) {
      results.push({ok: false, e: 'invoke threw: ' + String(error)});
    }
  }
  await fetch('/__report', {method: 'POST', body: JSON.stringify(
      {kind: 'speech', href: location.href, results: results})});
})();
</script></head><body><p>speech</p></body></html>
"""

# Starts every call of PLAN at once and reports the answers as PAGE does. A call unanswered
# after ANSWER_WITHIN seconds counts as "no answer".
PAGE_AT_ONCE = """<!doctype html>
<html><head><meta charset="utf-8"><title>speech at once</title>
<script>
(async function () {
  var PLAN = %(plan)s;
""" + SETTLE.replace("WITHIN_MS", "%(within_ms)d") + """  var results = await Promise.all(PLAN.map(function (step) {
    try {
      return settle(window.desktopShell.invoke(step[0], step[1]));
    } catch (error) {
      return {ok: false, e: 'invoke threw: ' + String(error)};
    }
  }));
  await fetch('/__report', {method: 'POST', body: JSON.stringify(
      {kind: 'speech', href: location.href, results: results})});
})();
</script></head><body><p>speech at once</p></body></html>
"""
ANSWER_WITHIN = 6

SPEAK_ARGS = {"text": "-rf hello", "lang": "fa-IR", "rate": 1.5}
SPOKEN = ["-r", "50", "-l", "fa", "--", "-rf hello"]


def ended(pid: int) -> bool:
    """Whether process `pid` is gone or a zombie."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return True
    return stat[stat.rindex(")") + 2] == "Z"


def ok(value: object) -> dict:
    return {"ok": True, "v": value}


def err(text: str) -> dict:
    return {"ok": False, "e": text, "type": "string"}


class SpeechTest(harness.E2ETestCase):
    def run_plan(
        self, plan: list, page: str = PAGE, **run_args: object
    ) -> tuple[harness.Program, list]:
        self.server.set_default(
            page % {"plan": json.dumps(plan), "within_ms": ANSWER_WITHIN * 1000}
        )
        program = self.session.run(**run_args)
        report = self.wait_for_report(
            program, lambda r: r.get("kind") == "speech", what="speech report"
        )
        self.assertEqual(report.get("href"), PANEL_ADDRESS, report.data)
        return program, report.get("results")

    def test_speak_with_stand_in(self) -> None:
        program, results = self.run_plan(
            [["tts_speak", SPEAK_ARGS], ["tts_available", {}]], stand_ins=["spd-say"]
        )
        self.assertEqual(results, [ok(None), ok(True)], program.describe())
        self.assertEqual(program.calls_of("spd-say", lambda calls: len(calls) >= 2), [["-C"], SPOKEN], program.describe())

    def quick_speaking_plan(self) -> list:
        """Twenty speaking calls and a window command, all started at once."""
        texts = [f"sentence {i}" for i in range(20)]
        return [["tts_speak", {"text": t}] for t in texts] + [["tamzo_app_ready", {}]]

    def test_a_stop_run_that_never_ends_keeps_the_window_answering(self) -> None:
        hung = self.session.folder / "hung-stop-runs"
        program, results = self.run_plan(
            self.quick_speaking_plan(),
            PAGE_AT_ONCE,
            stand_ins=["spd-say"],
            env={"TAMZO_STANDIN_SPD_SAY_HANG_STOP": str(hung)},
        )
        self.assertEqual(results[:20], [ok(None)] * 20, program.describe())
        self.assertTrue(results[20].get("ok"), results[20])
        calls = program.calls_of(
            "spd-say", lambda calls: len([args for args in calls if args != ["-C"]]) >= 20
        )
        spoken = [args[-1] for args in calls if args != ["-C"]]
        self.assertEqual(sorted(spoken), sorted(f"sentence {i}" for i in range(20)))
        # Every hung stop run is ended, with its process group, once past its limit.
        pids = [int(line) for line in hung.read_text().split()]
        self.assertGreaterEqual(len(pids), 1)
        deadline = time.monotonic() + 10.0
        while not all(map(ended, pids)) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual([pid for pid in pids if not ended(pid)], [])

    def test_the_real_spd_say_keeps_the_window_answering(self) -> None:
        if shutil.which("spd-say") is None:
            self.skipTest("spd-say is not installed")
        program, results = self.run_plan(self.quick_speaking_plan(), PAGE_AT_ONCE)
        self.assertEqual(results[:20], [ok(None)] * 20, program.describe())
        self.assertTrue(results[20].get("ok"), results[20])
        self.assertTrue(program.alive(), program.describe())

    def test_without_spd_say(self) -> None:
        which = shutil.which("which")
        self.assertIsNotNone(which, "no which on PATH")
        # PATH holds the real `which` and nothing else, so spd-say is found nowhere.
        only_which = self.session.folder / "only-which"
        only_which.mkdir()
        (only_which / "which").symlink_to(Path(which).resolve())
        program, results = self.run_plan(
            [["tts_speak", SPEAK_ARGS], ["tts_available", {}], ["tts_stop", {}]],
            env={"PATH": str(only_which)},
        )
        self.assertEqual(
            results, [err("no tts backend"), ok(False), ok(None)], program.describe()
        )
        self.assertEqual(program.stand_in_calls(), [], program.describe())
        self.assertFalse(os.path.exists(only_which / "spd-say"))


if __name__ == "__main__":
    unittest.main()
