#!/usr/bin/env python3
"""A whole page-to-file stream through tamzo_tirvan_chunk, beside the bare engine.

The page (loaded from the panel address) makes four random 2 MiB batches as base64 text,
reports that it is ready, waits a moment, then sends 256 MiB: in the shell through
window.desktopShell.invoke("tamzo_tirvan_chunk", {data}) after tamzo_tirvan_begin, each
batch answered once it is decoded and appended to the file; in ipc_echo_reference the same
JSON text of each call goes to its "echo" handler, which only reads it (the engine's floor
for carrying the strings one way). A third run, "shell-carry", sends the same strings to
the shell as "plugin:event|emit" payloads that nothing listens to: the shell's own floor,
which shows how much of the stream's cost is the command itself. The page measures with
performance.now(). Meanwhile this script reads each program's resident memory (VmRSS in
/proc) every 10 ms: idle is the median during the pause before the stream, peak the highest
during it.

Printed beside the targets: MB/s of file bytes (the shell at least TARGET_RATE_RATIO of the
reference), and the shell's peak memory against its idle size plus three batches of base64
text; the growth of the other two runs is printed for comparison.

  bench/chunk_stream_bench.py [--rounds 3] [--megabytes 256] [--shell PATH]
                              [--reference PATH]

TAMZO_TEST_CA names the test certificate (key.pem beside it); the shell must be a test build
made with it. The exit status is 0 whatever the figures, 1 when a run gave none.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import sys
import threading
import time
from pathlib import Path
from typing import Any, Optional

SOURCE_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE_DIR / "tests" / "e2e"))

import harness  # noqa: E402
from harness import find_built, js_literal  # noqa: E402
import test_server  # noqa: E402  (on the path through harness)

PANEL_ADDRESS = "https://localhost/app/fenwardesk?standalone=1&sv=1.0.0.11"
PANEL_PATH = "/app/fenwardesk"
KEY_LENGTH = 32  # hex digits of the shell's invoke key
BATCH_BYTES = 2 << 20
TARGET_RATE_RATIO = 0.9  # shell / reference MB/s, at least
TARGET_EXTRA_BATCHES = 3  # peak RSS at most idle + this many batches of base64 text
IDLE_PAUSE_MS = 1500
REPORT_TIMEOUT = 300.0

PAGE_SCRIPT = """
(async function () {
  'use strict';
  function report(data) {
    data.kind = 'chunk-bench';
    return fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  }
  var shell = window.desktopShell;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var echo = handlers && handlers.echo;
  if (!shell && !echo) return report({error: 'neither desktopShell nor the echo handler'});
  var KEY = '0'.repeat(SETTINGS.keyLength);
  var invoke = shell ? shell.invoke : function (cmd, args) {
    return echo.postMessage(JSON.stringify({key: KEY, cmd: cmd, args: args})).then(
      function (reply) {
        var answer = JSON.parse(reply);
        if (answer.ok) return answer.v;
        throw answer.e;
      });
  };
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
  var carry = location.search.indexOf('carry=1') >= 0;
  try {
    var batches = [];
    for (var b = 0; b < 4; b++) batches.push(randomBase64(SETTINGS.batchBytes));
    var count = Math.ceil(SETTINGS.totalBytes / SETTINGS.batchBytes);
    var total = count * SETTINGS.batchBytes;
    var stream = shell && !carry;
    if (stream) await shell.invoke('tamzo_tirvan_begin', {filename: 'bench.exe', total: total});
    await report({phase: 'ready'});
    await new Promise(function (resolve) { setTimeout(resolve, SETTINGS.pauseMs); });
    await report({phase: 'start'});
    var start = performance.now();
    var received = 0;
    for (var i = 0; i < count; i++) {
      var data = batches[i % batches.length];
      if (carry) {
        await invoke('plugin:event|emit', {event: 'bench-none', payload: data});
      } else {
        var answer = await invoke('tamzo_tirvan_chunk', {data: data});
        if (stream) received = answer;
      }
    }
    var seconds = (performance.now() - start) / 1000;
    if (stream) await shell.invoke('tamzo_tirvan_cancel', {});
    await report({phase: 'done', seconds: seconds, bytes: total,
                  received: stream ? received : total,
                  messageBytes: JSON.stringify({key: KEY, cmd: 'tamzo_tirvan_chunk',
                                                args: {data: batches[0]}}).length});
  } catch (error) {
    await report({error: typeof error === 'string' ? error : String(error)});
  }
})();
"""



def bench_page(settings: dict) -> test_server.Response:
    html = (
        '<!doctype html>\n<html><head><meta charset="utf-8"><title>chunk benchmark</title>\n'
        f"<script>var SETTINGS = {js_literal(settings)};\n{PAGE_SCRIPT}</script>\n"
        "</head><body><p>chunk benchmark</p></body></html>\n"
    )
    headers = {
        "Content-Type": "text/html; charset=utf-8",
        "Cross-Origin-Opener-Policy": "same-origin",
        "Cross-Origin-Embedder-Policy": "require-corp",
    }
    return test_server.Response(200, headers, html)


def rss_bytes(pid: int) -> Optional[int]:
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except (OSError, ValueError):
        return None
    return None


class RssSampler:
    """Samples a process's VmRSS every 10 ms on a thread of its own, with the time."""

    def __init__(self, pid: int) -> None:
        self.pid = pid
        self.samples: list[tuple[float, int]] = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self) -> None:
        while not self._stop.wait(0.01):
            value = rss_bytes(self.pid)
            if value is not None:
                self.samples.append((time.monotonic(), value))

    def stop(self) -> None:
        self._stop.set()
        self._thread.join()

    def between(self, start: float, end: float) -> list[int]:
        return [value for at, value in self.samples if start <= at <= end]



def default_reference(shell: str) -> str:
    """The reference built beside the shell, else one from the usual build folders."""
    if shell:
        beside = Path(shell).resolve().parent / "bench" / "ipc_echo_reference"
        if os.access(beside, os.X_OK):
            return str(beside)
    return find_built("bench/ipc_echo_reference")


def one_run(session: harness.Session, program: str, args: list[str]) -> dict:
    assert session.server is not None
    server = session.server
    run = session.run(args, program=program)
    sampler = RssSampler(run.pid)
    try:
        def phase(name: str) -> test_server.Report:
            deadline = time.monotonic() + REPORT_TIMEOUT
            while run.alive() and time.monotonic() < deadline:
                report = server.wait_for_report(
                    lambda r: r.time >= run.start_time
                    and r.get("kind") == "chunk-bench"
                    and (r.get("phase") == name or "error" in r.data),
                    1.0,
                )
                if report is not None:
                    if "error" in report.data:
                        raise RuntimeError(f"the page failed: {report.data['error']}")
                    return report
            raise RuntimeError(f"no {name} report: {run.describe()}")

        ready = phase("ready")
        start = phase("start")
        done = phase("done")
        idle = sampler.between(ready.time + 0.3, start.time)
        during = sampler.between(start.time, done.time)
        result = dict(done.data)
        result["idle_rss"] = statistics.median(idle) if idle else 0
        result["peak_rss"] = max(during) if during else 0
        return result
    finally:
        sampler.stop()
        run.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=3, help="runs of each program")
    parser.add_argument("--megabytes", type=int, default=256, help="MiB per stream")
    parser.add_argument(
        "--shell", default=os.environ.get("TAMZO_SHELL") or find_built("tamzo-fenwardesk")
    )
    parser.add_argument("--reference", default=os.environ.get("TAMZO_IPC_REFERENCE", ""))
    options = parser.parse_args()
    if not options.reference:
        options.reference = default_reference(options.shell)
    for name in ("rounds", "megabytes"):
        if getattr(options, name) < 1:
            parser.error(f"--{name} must be at least 1")
    for name in ("shell", "reference"):
        if not getattr(options, name) or not os.access(getattr(options, name), os.X_OK):
            parser.error(f"no {name} program: pass --{name}")
        setattr(options, name, os.path.abspath(getattr(options, name)))
    cert, _ = harness.Session.certificate()

    harness.enter_namespace()
    settings = {
        "keyLength": KEY_LENGTH,
        "batchBytes": BATCH_BYTES,
        "totalBytes": options.megabytes << 20,
        "pauseMs": IDLE_PAUSE_MS,
    }
    programs = {
        "shell": (options.shell, [PANEL_ADDRESS]),
        "shell-carry": (options.shell, [PANEL_ADDRESS + "&carry=1"]),
        "reference": (options.reference, [PANEL_ADDRESS, cert]),
    }
    runs: dict[str, list[dict]] = {name: [] for name in programs}
    with harness.Session(ports=(443,)) as session:
        assert session.server is not None
        session.server.route(PANEL_PATH, bench_page(settings))
        for index in range(options.rounds):
            for name, (program, args) in programs.items():
                try:
                    result = one_run(session, program, args)
                except RuntimeError as error:
                    print(f"{name} run {index + 1} failed: {error}", file=sys.stderr)
                    return 1
                if result["received"] != result["bytes"]:
                    print(f"{name} run {index + 1}: {result['received']} of {result['bytes']} "
                          "bytes arrived", file=sys.stderr)
                    return 1
                result["rate"] = result["bytes"] / result["seconds"] / 1e6
                runs[name].append(result)
                print(
                    f"round {index + 1:2d} {name:11s} {result['rate']:7.1f} MB/s   RSS idle "
                    f"{result['idle_rss'] / 1e6:6.1f} MB, peak {result['peak_rss'] / 1e6:6.1f} MB",
                    flush=True,
                )

    rate = {name: statistics.median(r["rate"] for r in values) for name, values in runs.items()}
    shell_runs = runs["shell"]
    message = shell_runs[0]["messageBytes"]
    idle = statistics.median(r["idle_rss"] for r in shell_runs)
    peak = max(r["peak_rss"] for r in shell_runs)
    allowed = idle + TARGET_EXTRA_BATCHES * message
    print()
    print(
        f"stream of {options.megabytes} MiB in {BATCH_BYTES >> 20} MiB batches "
        f"({message / 1e6:.2f} MB of JSON text each), medians over {options.rounds} runs:"
    )
    for name, value in rate.items():
        print(f"  {name:11s} {value:7.1f} MB/s of file bytes")
    ratio = rate["shell"] / rate["reference"] if rate["reference"] > 0 else float("inf")
    verdict = "met" if ratio >= TARGET_RATE_RATIO else "missed"
    print(f"  shell/reference {ratio:.3f}   target: at least {TARGET_RATE_RATIO:.2f} ({verdict})")
    own = rate["shell"] / rate["shell-carry"]
    print(f"  shell/shell-carry {own:.3f} (the command's own cost)")
    verdict = "met" if peak <= allowed else "missed"
    print(
        f"  shell RSS: idle {idle / 1e6:.1f} MB, peak during the stream {peak / 1e6:.1f} MB "
        f"(+{(peak - idle) / 1e6:.1f} MB)   target: at most idle + {TARGET_EXTRA_BATCHES} "
        f"batches = {allowed / 1e6:.1f} MB ({verdict})"
    )
    for name in ("shell-carry", "reference"):
        values = runs[name]
        growth = max(r["peak_rss"] for r in values) - statistics.median(
            r["idle_rss"] for r in values
        )
        print(f"  {name} RSS growth during its stream: +{growth / 1e6:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
