#!/usr/bin/env python3
"""Command round trips of the shell against the bare engine (ipc_echo_reference).

One page, loaded by both programs from the panel address, measures in JavaScript with
performance.now() (the page is cross-origin isolated, which gives the clock 20 us steps
instead of 1 ms):
  * small calls: sequential round trips of "plugin:event|unlisten" {event: "x", eventId: 1}
    (answered inline with null) after a warm-up: calls per second, p50 and p99 latency;
  * big calls: "plugin:event|emit" {event: "bench-none", payload: S}, where S is 2 MiB of
    random bytes in base64 (2.8 MB) and nothing listens: calls per second.
In the shell the page calls window.desktopShell.invoke. In the reference it posts the same
JSON text (a key of the same length, the same command and arguments) to the "echo" handler,
which reads it as text and answers {"ok":true,"v":null}, and parses the answer as the
page-side API does. Each round runs the shell, then the reference; the medians over the
rounds are printed with the targets. The exit status is 0 whatever the figures, 1 when a
run gave none.

  bench/ipc_bench.py [--rounds 3] [--calls 5000] [--big-calls 20] [--shell PATH]
                     [--reference PATH]

TAMZO_TEST_CA names the test certificate (key.pem beside it); the shell must be a test build
made with it.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import sys
import time
from pathlib import Path
from typing import Any

SOURCE_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE_DIR / "tests" / "e2e"))

import harness  # noqa: E402
from harness import find_built, js_literal  # noqa: E402
import test_server  # noqa: E402  (on the path through harness)

PANEL_ADDRESS = "https://localhost/app/fenwardesk?standalone=1&sv=1.0.0.11"
PANEL_PATH = "/app/fenwardesk"
KEY_LENGTH = 32  # hex digits of the shell's invoke key
TARGET_P50_RATIO = 1.3  # shell / reference, at most
TARGET_BIG_RATIO = 0.9  # shell / reference calls per second, at least
REPORT_TIMEOUT = 180.0

PAGE_SCRIPT = """
(async function () {
  'use strict';
  function report(data) {
    data.kind = 'ipc-bench';
    data.isolated = self.crossOriginIsolated === true;
    return fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  }
  var shell = window.desktopShell;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var echo = handlers && handlers.echo;
  if (!shell && !echo) return report({error: 'neither desktopShell nor the echo handler'});
  var KEY = '0'.repeat(SETTINGS.keyLength);
  // The reference does the page-side API's work: one JSON text out, one parsed back.
  var invoke = shell ? shell.invoke : function (cmd, args) {
    return echo.postMessage(JSON.stringify({key: KEY, cmd: cmd, args: args})).then(
      function (reply) {
        var answer = JSON.parse(reply);
        if (answer.ok) return answer.v;
        throw answer.e;
      });
  };
  function messageBytes(cmd, args) {
    return JSON.stringify({key: KEY, cmd: cmd, args: args}).length;
  }
  function percentile(sorted, fraction) {
    return sorted[Math.max(0, Math.ceil(fraction * sorted.length) - 1)];
  }
  function randomBase64(bytes) {
    var data = new Uint8Array(bytes);
    for (var at = 0; at < bytes; at += 65536) {
      crypto.getRandomValues(data.subarray(at, Math.min(bytes, at + 65536)));
    }
    var parts = [];
    for (var i = 0; i < bytes; i += 8192) {
      parts.push(String.fromCharCode.apply(null, data.subarray(i, Math.min(bytes, i + 8192))));
    }
    return btoa(parts.join(''));
  }
  // Sequential calls; the latency of each timed call in ms.
  async function run(cmd, args, warmup, calls) {
    for (var i = 0; i < warmup; i++) await invoke(cmd, args);
    var latencies = new Array(calls);
    var start = performance.now();
    for (var j = 0; j < calls; j++) {
      var before = performance.now();
      var value = await invoke(cmd, args);
      latencies[j] = performance.now() - before;
      if (value !== null) throw 'unexpected answer ' + JSON.stringify(value);
    }
    return {seconds: (performance.now() - start) / 1000, latencies: latencies};
  }
  try {
    if (shell) await shell.invoke('tamzo_gate_show', {});
    var small = {event: 'x', eventId: 1};
    var timed = await run('plugin:event|unlisten', small, SETTINGS.warmup, SETTINGS.calls);
    var sorted = timed.latencies.slice().sort(function (a, b) { return a - b; });
    var big = {event: 'bench-none', payload: randomBase64(SETTINGS.bigBytes)};
    var bigTimed = await run('plugin:event|emit', big, SETTINGS.bigWarmup, SETTINGS.bigCalls);
    await report({
      mode: shell ? 'shell' : 'reference',
      small: {calls: SETTINGS.calls, seconds: timed.seconds, p50: percentile(sorted, 0.5),
              p99: percentile(sorted, 0.99), bytes: messageBytes('plugin:event|unlisten', small)},
      big: {calls: SETTINGS.bigCalls, seconds: bigTimed.seconds,
            bytes: messageBytes('plugin:event|emit', big)}
    });
  } catch (error) {
    await report({error: typeof error === 'string' ? error : String(error)});
  }
})();
"""



def bench_page(settings: dict) -> test_server.Response:
    html = (
        '<!doctype html>\n<html><head><meta charset="utf-8"><title>IPC benchmark</title>\n'
        f"<script>var SETTINGS = {js_literal(settings)};\n{PAGE_SCRIPT}</script>\n"
        "</head><body><p>IPC benchmark</p></body></html>\n"
    )
    # Cross-origin isolation gives performance.now() fine steps.
    headers = {
        "Content-Type": "text/html; charset=utf-8",
        "Cross-Origin-Opener-Policy": "same-origin",
        "Cross-Origin-Embedder-Policy": "require-corp",
    }
    return test_server.Response(200, headers, html)



def default_reference(shell: str) -> str:
    """The reference built beside the shell, else one from the usual build folders."""
    if shell:
        beside = Path(shell).resolve().parent / "bench" / "ipc_echo_reference"
        if os.access(beside, os.X_OK):
            return str(beside)
    return find_built("bench/ipc_echo_reference")


def one_run(session: harness.Session, program: str, args: list[str]) -> dict:
    assert session.server is not None
    run = session.run(args, program=program)
    try:
        deadline = time.monotonic() + REPORT_TIMEOUT
        report = None
        while report is None and run.alive() and time.monotonic() < deadline:
            report = session.server.wait_for_report(
                lambda r: r.time >= run.start_time and r.get("kind") == "ipc-bench", 1.0
            )
        if report is None:
            raise RuntimeError(f"no results: {run.describe()}")
        if "error" in report.data:
            raise RuntimeError(f"the page failed: {report.data['error']}: {run.describe()}")
        return report.data
    finally:
        run.stop()


def figures(result: dict) -> dict:
    small, big = result["small"], result["big"]
    return {
        "rate": small["calls"] / small["seconds"],
        "p50": small["p50"],
        "p99": small["p99"],
        "big_rate": big["calls"] / big["seconds"],
        "small_bytes": small["bytes"],
        "big_bytes": big["bytes"],
        "isolated": result.get("isolated", False),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=3, help="runs of each program")
    parser.add_argument("--calls", type=int, default=5000, help="timed small calls per run")
    parser.add_argument("--warmup", type=int, default=500, help="untimed small calls first")
    parser.add_argument("--big-calls", type=int, default=20, help="timed big calls per run")
    parser.add_argument("--big-warmup", type=int, default=2, help="untimed big calls first")
    parser.add_argument(
        "--shell", default=os.environ.get("TAMZO_SHELL") or find_built("tamzo-fenwardesk")
    )
    parser.add_argument("--reference", default=os.environ.get("TAMZO_IPC_REFERENCE", ""))
    options = parser.parse_args()
    if not options.reference:
        options.reference = default_reference(options.shell)
    for name in ("rounds", "calls", "big_calls"):
        if getattr(options, name) < 1:
            parser.error(f"--{name.replace('_', '-')} must be at least 1")
    for name in ("warmup", "big_warmup"):
        if getattr(options, name) < 0:
            parser.error(f"--{name.replace('_', '-')} must not be negative")
    for name in ("shell", "reference"):
        if not getattr(options, name) or not os.access(getattr(options, name), os.X_OK):
            parser.error(f"no {name} program: pass --{name}")
        setattr(options, name, os.path.abspath(getattr(options, name)))
    cert, _ = harness.Session.certificate()

    harness.enter_namespace()
    settings = {
        "keyLength": KEY_LENGTH,
        "calls": options.calls,
        "warmup": options.warmup,
        "bigCalls": options.big_calls,
        "bigWarmup": options.big_warmup,
        "bigBytes": 2 << 20,
    }
    programs = {
        "shell": (options.shell, [PANEL_ADDRESS]),
        "reference": (options.reference, [PANEL_ADDRESS, cert]),
    }
    runs: dict[str, list[dict]] = {name: [] for name in programs}
    with harness.Session(ports=(443,)) as session:
        assert session.server is not None
        session.server.route(PANEL_PATH, bench_page(settings))
        for index in range(options.rounds):
            for name, (program, args) in programs.items():
                try:
                    run = figures(one_run(session, program, args))
                except RuntimeError as error:
                    print(f"{name} run {index + 1} failed: {error}", file=sys.stderr)
                    return 1
                runs[name].append(run)
                print(
                    f"round {index + 1:2d} {name:9s} {run['rate']:8.0f} calls/s  p50 "
                    f"{run['p50'] * 1000:6.0f} us  p99 {run['p99'] * 1000:6.0f} us  big "
                    f"{run['big_rate']:6.1f} calls/s",
                    flush=True,
                )

    keys = ("rate", "p50", "p99", "big_rate")
    median = {
        name: {key: statistics.median(r[key] for r in values) for key in keys}
        for name, values in runs.items()
    }
    shell, reference = median["shell"], median["reference"]
    sample = runs["shell"][0]
    print()
    print(
        f"small calls ({options.calls} per run, {sample['small_bytes']} B message), "
        f"medians over {options.rounds} runs:"
    )
    for name, values in median.items():
        print(
            f"  {name:9s} {values['rate']:8.0f} round trips/s   p50 "
            f"{values['p50'] * 1000:6.0f} us   p99 {values['p99'] * 1000:6.0f} us"
        )
    p50_ratio = shell["p50"] / reference["p50"] if reference["p50"] > 0 else float("inf")
    verdict = "within" if p50_ratio <= TARGET_P50_RATIO else "over"
    print(
        f"  p50 shell/reference {p50_ratio:.3f}   target: at most {TARGET_P50_RATIO:.2f} "
        f"({verdict})"
    )
    print(f"big calls ({options.big_calls} per run, {sample['big_bytes'] / 1e6:.1f} MB message):")
    for name, values in median.items():
        megabytes = values["big_rate"] * sample["big_bytes"] / 1e6
        print(f"  {name:9s} {values['big_rate']:8.1f} calls/s   ({megabytes:.0f} MB/s carried)")
    big_ratio = shell["big_rate"] / reference["big_rate"]
    verdict = "within" if big_ratio >= TARGET_BIG_RATIO else "under"
    print(
        f"  calls/s shell/reference {big_ratio:.3f}   target: at least {TARGET_BIG_RATIO:.2f} "
        f"({verdict})"
    )
    if not all(r["isolated"] for values in runs.values() for r in values):
        print("note: a page was not cross-origin isolated; latencies have 1 ms steps")
    return 0


if __name__ == "__main__":
    sys.exit(main())
