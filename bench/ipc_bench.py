#!/usr/bin/env python3
"""Command round trips of the shell against the bare engine (ipc_echo_reference).

One page, loaded by both programs from the panel address, measures in JavaScript with
performance.now() (the page is cross-origin isolated, which gives the clock 20 us steps
instead of 1 ms):
  * small calls: sequential round trips of "plugin:event|unlisten" {event: "x", eventId: 1}
    (answered inline with null) after a warm-up: calls per second, p50 and p99 latency;
  * the sweep: sequential "plugin:event|emit" {event: "bench-none", payload: S} calls, where
    S is random base64 text of each size in SWEEP and nothing listens: calls per second.
In the shell the page calls window.desktopShell.invoke, which picks the transport. The
reference carries the same JSON text (a key of the same length, the same command and
arguments) both ways the engine offers, and parses the answer as the page-side API does:
  * the script-message floor: posted to the "echo" handler, which reads it as text and
    answers {"ok":true,"v":null};
  * the scheme floor: POSTed as the body of a request to "echo://ipc/", whose bare handler
    reads the body and answers the same small JSON.
Rounds are interleaved (shell, reference, shell, ...); min, median and max of each figure
and the ratio of medians are printed, with the better floor at each size of the sweep: the
shell's transport threshold should sit where the better floor changes. The exit status is
0 whatever the figures, 1 when a run gave none.

  bench/ipc_bench.py [--rounds 5] [--calls 5000] [--sweep-megabytes 48] [--shell PATH]
                     [--reference PATH]

TAMZO_TEST_CA names the test certificate (key.pem beside it); the shell must be a test build
made with it.
"""

from __future__ import annotations

import argparse
import os
import sys
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE_DIR / "tests" / "e2e"))
sys.path.insert(0, str(SOURCE_DIR / "bench"))

import harness  # noqa: E402
from harness import find_built  # noqa: E402
from harness import PANEL_ADDRESS, PANEL_PATH  # noqa: E402
from echo_pages import KEY_LENGTH, bench_page, default_reference  # noqa: E402
from rounds import DEFAULT_ROUNDS, Side, ratio_of_medians, summary_line  # noqa: E402

TARGET_P50_RATIO = 1.3  # shell / reference, at most
TARGET_SWEEP_RATIO = 0.9  # shell / the better floor, at least, at every size
TARGET_BIG_RATIO = 0.95  # shell / the scheme floor at BIG_SIZE, at least
BIG_SIZE = 2796204  # 2 MiB of bytes in base64
# Payload texts of the sweep, in characters: 1 KiB, 64 KiB, 256 KiB, 1 MiB, 2.8 MB, 4 MiB,
# 16 MiB.
SWEEP = (1 << 10, 64 << 10, 256 << 10, 1 << 20, BIG_SIZE, 4 << 20, 16 << 20)
MIN_CALLS, MAX_CALLS = 10, 2000
REPORT_TIMEOUT = 300.0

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
  function answerOf(reply) {
    var answer = JSON.parse(reply);
    if (answer.ok) return answer.v;
    throw answer.e;
  }
  function viaMessage(cmd, args) {
    return echo.postMessage(JSON.stringify({key: KEY, cmd: cmd, args: args})).then(answerOf);
  }
  function viaScheme(cmd, args) {
    var body = JSON.stringify({key: KEY, cmd: cmd, args: args});
    return fetch('echo://ipc/', {method: 'POST', body: body, cache: 'no-store'}).then(
      function (response) { return response.text(); }).then(answerOf);
  }
  function percentile(sorted, fraction) {
    return sorted[Math.max(0, Math.ceil(fraction * sorted.length) - 1)];
  }
  function randomBase64(length) {
    var bytes = Math.ceil(length * 3 / 4) + 3;
    var data = new Uint8Array(bytes);
    for (var at = 0; at < bytes; at += 65536) {
      crypto.getRandomValues(data.subarray(at, Math.min(bytes, at + 65536)));
    }
    var parts = [];
    for (var i = 0; i < bytes; i += 8192) {
      parts.push(String.fromCharCode.apply(null, data.subarray(i, Math.min(bytes, i + 8192))));
    }
    return btoa(parts.join('')).slice(0, length);
  }
  // Sequential calls; the latency of each timed call in ms.
  async function run(invoke, cmd, args, warmup, calls) {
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
  function rate(timed) { return timed.latencies.length / timed.seconds; }
  try {
    if (shell) await shell.invoke('tamzo_gate_show', {});
    var sides = shell ? {shell: shell.invoke} : {message: viaMessage, scheme: viaScheme};
    var out = {};
    var small = {event: 'x', eventId: 1};
    var smallSide = shell ? shell.invoke : viaMessage;
    var timed = await run(smallSide, 'plugin:event|unlisten', small, SETTINGS.warmup,
                          SETTINGS.calls);
    var sorted = timed.latencies.slice().sort(function (a, b) { return a - b; });
    out.small_rate = rate(timed);
    out.small_p50 = percentile(sorted, 0.5);
    out.small_p99 = percentile(sorted, 0.99);
    for (var s = 0; s < SETTINGS.sweep.length; s++) {
      var size = SETTINGS.sweep[s];
      var args = {event: 'bench-none', payload: randomBase64(size[0])};
      for (var name in sides) {
        out[name + ':' + size[0]] = rate(await run(sides[name], 'plugin:event|emit', args, 2,
                                                   size[1]));
      }
    }
    await report({mode: shell ? 'shell' : 'reference', figures: out});
  } catch (error) {
    await report({error: typeof error === 'string' ? error : String(error)});
  }
})();
"""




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


def size_label(size: int) -> str:
    if size == BIG_SIZE:
        return f"{size / 1e6:.1f} MB"
    if size >= 1 << 20:
        return f"{size >> 20} MiB"
    return f"{size >> 10} KiB"


def calls_for(size: int, budget: int) -> int:
    return max(MIN_CALLS, min(MAX_CALLS, budget // size))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS, help="runs of each side")
    parser.add_argument("--calls", type=int, default=5000, help="timed small calls per run")
    parser.add_argument("--warmup", type=int, default=500, help="untimed small calls first")
    parser.add_argument(
        "--sweep-megabytes", type=int, default=48, help="MiB carried per size and side"
    )
    parser.add_argument(
        "--shell", default=os.environ.get("TAMZO_SHELL") or find_built("tamzo-fenwardesk")
    )
    parser.add_argument("--reference", default=os.environ.get("TAMZO_IPC_REFERENCE", ""))
    options = parser.parse_args()
    if not options.reference:
        options.reference = default_reference(options.shell)
    for name in ("rounds", "calls", "sweep_megabytes"):
        if getattr(options, name) < 1:
            parser.error(f"--{name.replace('_', '-')} must be at least 1")
    if options.warmup < 0:
        parser.error("--warmup must not be negative")
    for name in ("shell", "reference"):
        if not getattr(options, name) or not os.access(getattr(options, name), os.X_OK):
            parser.error(f"no {name} program: pass --{name}")
        setattr(options, name, os.path.abspath(getattr(options, name)))
    cert, _ = harness.Session.certificate()

    harness.enter_namespace()
    budget = options.sweep_megabytes << 20
    settings = {
        "keyLength": KEY_LENGTH,
        "calls": options.calls,
        "warmup": options.warmup,
        "sweep": [[size, calls_for(size, budget)] for size in SWEEP],
    }
    programs = {
        "shell": (options.shell, [PANEL_ADDRESS]),
        "reference": (options.reference, [PANEL_ADDRESS, cert]),
    }
    sides: dict[str, Side] = {}
    isolated = True
    with harness.Session(ports=(443,)) as session:
        assert session.server is not None
        session.server.route(PANEL_PATH, bench_page("IPC benchmark", settings, PAGE_SCRIPT))
        for index in range(options.rounds):
            for name, (program, args) in programs.items():
                try:
                    data = one_run(session, program, args)
                except RuntimeError as error:
                    print(f"{name} run {index + 1} failed: {error}", file=sys.stderr)
                    return 1
                isolated = isolated and data.get("isolated", False)
                for key, value in data["figures"].items():
                    side = key if key.split(":")[0] in ("shell", "message", "scheme") else None
                    side = side or f"{name}:{key}"
                    sides.setdefault(side, Side(side)).values.append(value)
                print(f"round {index + 1:2d} {name} done", flush=True)

    shell_small, floor_small = (sides[f"{n}:small_p50"] for n in ("shell", "reference"))
    print(f"\nsmall calls ({options.calls} per run), shell against the script-message floor:")
    for key, unit, scale in (("small_rate", "calls/s", 1.0), ("small_p50", "us", 1000.0),
                             ("small_p99", "us", 1000.0)):
        for name in ("shell", "reference"):
            side = sides[f"{name}:{key}"]
            print("  " + summary_line(f"{name} {key[6:]}", side, unit, scale, 0))
    p50_ratio = ratio_of_medians(shell_small, floor_small)
    verdict = "within" if p50_ratio <= TARGET_P50_RATIO else "over"
    print(f"  p50 shell/reference {p50_ratio:.3f}   target: at most {TARGET_P50_RATIO:.2f} "
          f"({verdict})")

    print("\nthe sweep (plugin:event|emit, calls/s; MB/s of JSON text in brackets):")
    for size in SWEEP:
        label = size_label(size)
        shell, message, scheme = (sides[f"{n}:{size}"] for n in ("shell", "message", "scheme"))
        for side in (shell, message, scheme):
            megabytes = side.median * size / 1e6
            print("  " + summary_line(f"{label} {side.name.split(':')[0]}", side, "calls/s")
                  + f"  [{megabytes:.0f} MB/s]")
        better = scheme if scheme.median > message.median else message
        ratio = ratio_of_medians(shell, better)
        verdict = "met" if ratio >= TARGET_SWEEP_RATIO else "missed"
        print(f"  {label}: better floor {better.name.split(':')[0]} "
              f"(scheme/message {ratio_of_medians(scheme, message):.3f}); shell/better "
              f"{ratio:.3f}, shell/scheme {ratio_of_medians(shell, scheme):.3f}, shell/message "
              f"{ratio_of_medians(shell, message):.3f}   target: at least "
              f"{TARGET_SWEEP_RATIO:.2f} ({verdict})")
    big = ratio_of_medians(sides[f"shell:{BIG_SIZE}"], sides[f"scheme:{BIG_SIZE}"])
    verdict = "met" if big >= TARGET_BIG_RATIO else "missed"
    print(f"\n{size_label(BIG_SIZE)} calls: shell/scheme floor {big:.3f}   target: at least "
          f"{TARGET_BIG_RATIO:.2f} ({verdict})")
    if not isolated:
        print("note: a page was not cross-origin isolated; latencies have 1 ms steps")
    return 0


if __name__ == "__main__":
    sys.exit(main())
