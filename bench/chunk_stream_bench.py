#!/usr/bin/env python3
"""A whole page-to-file stream through tamzo_tirvan_chunk, beside the bare engine.

The page (loaded from the panel address) makes four random 2 MiB batches as base64 text,
reports that it is ready, waits a moment, then sends 256 MiB: in the shell through
window.desktopShell.invoke("tamzo_tirvan_chunk", {data}) after tamzo_tirvan_begin, each
batch answered once it is decoded and appended to the file. ipc_echo_reference carries the
same JSON text of each call the two ways the engine offers, and only reads it: POSTed as a
request body to its bare "echo://ipc/" scheme handler (the scheme floor, the transport the
shell uses for such calls) and posted to its "echo" script message handler (the
script-message floor). A fourth run, "shell-carry", sends the same strings to the shell as
"plugin:event|emit" payloads that nothing listens to: the shell's own floor, which shows how
much of the stream's cost is the command itself. The page measures with performance.now().
Meanwhile this script reads the resident memory (VmRSS in /proc) of every process of the
program, the UI process and the engine's web and network processes, every 10 ms: idle is
the median during the pause before the stream, peak the highest during it, growth the
difference, and kept what stays above idle after one small call that follows the stream
(the median over KEPT_WINDOW seconds).

Rounds are interleaved (shell, shell-carry, scheme floor, message floor, shell, ...); min,
median and max of each side are printed with the ratios of medians: MB/s of file bytes
(the shell at least TARGET_RATE_RATIO of the scheme floor), and the memory growth of each
process beside the floors' (the shell's UI process at most three batches of base64 text).

  bench/chunk_stream_bench.py [--rounds 5] [--megabytes 256] [--shell PATH]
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
sys.path.insert(0, str(SOURCE_DIR / "bench"))

import harness  # noqa: E402
from harness import find_built  # noqa: E402
from harness import PANEL_ADDRESS, PANEL_PATH  # noqa: E402
import test_server  # noqa: E402  (on the path through harness)
from echo_pages import KEY_LENGTH, bench_page, default_reference  # noqa: E402
from rounds import DEFAULT_ROUNDS, Side, ratio_of_medians, summary_line  # noqa: E402

BATCH_BYTES = 2 << 20
TARGET_RATE_RATIO = 0.95  # shell / the scheme floor in MB/s, at least
TARGET_EXTRA_BATCHES = 3  # UI process growth at most this many batches of base64 text
IDLE_PAUSE_MS = 1500
KEPT_WINDOW = (0.2, 0.7)  # seconds after the done report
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
  function answerOf(reply) {
    var answer = JSON.parse(reply);
    if (answer.ok) return answer.v;
    throw answer.e;
  }
  var viaScheme = location.search.indexOf('floor=scheme') >= 0;
  var invoke = shell ? shell.invoke : function (cmd, args) {
    var text = JSON.stringify({key: KEY, cmd: cmd, args: args});
    if (!viaScheme) return echo.postMessage(text).then(answerOf);
    return fetch('echo://ipc/', {method: 'POST', body: text, cache: 'no-store'}).then(
      function (response) { return response.text(); }).then(answerOf);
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
    // One small call after the stream on every side: what memory stays after it is kept.
    if (stream) await shell.invoke('tamzo_tirvan_cancel', {});
    else await invoke('plugin:event|emit', {event: 'bench-none', payload: null});
    await report({phase: 'done', seconds: seconds, bytes: total,
                  received: stream ? received : total,
                  messageBytes: JSON.stringify({key: KEY, cmd: 'tamzo_tirvan_chunk',
                                                args: {data: batches[0]}}).length});
  } catch (error) {
    await report({error: typeof error === 'string' ? error : String(error)});
  }
})();
"""




def rss_bytes(pid: int) -> Optional[int]:
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except (OSError, ValueError):
        return None
    return None


def child_pids(pid: int) -> list[int]:
    children: list[int] = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children", encoding="ascii") as listed:
                children.extend(int(word) for word in listed.read().split())
    except (OSError, ValueError):
        pass
    return children


def role_of(pid: int) -> str:
    """"web" or "network" for the engine's helper processes, else "other"."""
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as comm:
            name = comm.read().strip()
    except OSError:
        return "other"
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    return "other"


ROLES = ("ui", "web", "network")


class RssSampler:
    """Samples the VmRSS of a program's processes every 10 ms on a thread of its own: the UI
    process and, summed by role, its web and network processes (found among its
    descendants at each sample)."""

    def __init__(self, pid: int) -> None:
        self.pid = pid
        self.samples: list[tuple[float, dict[str, int]]] = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _sample(self) -> Optional[dict[str, int]]:
        ui = rss_bytes(self.pid)
        if ui is None:
            return None
        sizes = {"ui": ui, "web": 0, "network": 0}
        pending = child_pids(self.pid)
        while pending:
            pid = pending.pop()
            pending.extend(child_pids(pid))
            role = role_of(pid)
            if role in sizes:
                sizes[role] += rss_bytes(pid) or 0
        return sizes

    def _run(self) -> None:
        while not self._stop.wait(0.01):
            sizes = self._sample()
            if sizes is not None:
                self.samples.append((time.monotonic(), sizes))

    def stop(self) -> None:
        self._stop.set()
        self._thread.join()

    def between(self, start: float, end: float, role: str) -> list[int]:
        return [sizes[role] for at, sizes in self.samples if start <= at <= end]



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
        time.sleep(KEPT_WINDOW[1])
        result = dict(done.data)
        for role in ROLES:
            idle = sampler.between(ready.time + 0.3, start.time, role)
            during = sampler.between(start.time, done.time, role)
            after = sampler.between(done.time + KEPT_WINDOW[0], done.time + KEPT_WINDOW[1], role)
            result[f"idle_{role}"] = statistics.median(idle) if idle else 0
            result[f"peak_{role}"] = max(during) if during else 0
            result[f"growth_{role}"] = result[f"peak_{role}"] - result[f"idle_{role}"]
            kept = statistics.median(after) if after else 0
            result[f"kept_{role}"] = kept - result[f"idle_{role}"]
        return result
    finally:
        sampler.stop()
        run.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS, help="runs of each side")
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
        "scheme floor": (options.reference, [PANEL_ADDRESS + "&floor=scheme", cert]),
        "message floor": (options.reference, [PANEL_ADDRESS, cert]),
    }
    figures = ["rate"] + [f"{what}_{role}" for what in ("growth", "kept") for role in ROLES]
    sides = {(name, key): Side(name) for name in programs for key in figures}
    message = 0
    with harness.Session(ports=(443,)) as session:
        assert session.server is not None
        session.server.route(PANEL_PATH, bench_page("chunk benchmark", settings, PAGE_SCRIPT))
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
                message = result["messageBytes"]
                for key in figures:
                    sides[(name, key)].values.append(result[key])
                growth = ", ".join(
                    f"{role} +{result[f'growth_{role}'] / 1e6:.1f} (kept "
                    f"{result[f'kept_{role}'] / 1e6:+.1f})"
                    for role in ROLES
                )
                print(
                    f"round {index + 1:2d} {name:13s} {result['rate']:7.1f} MB/s   RSS growth "
                    f"(MB): {growth}",
                    flush=True,
                )

    print()
    print(
        f"stream of {options.megabytes} MiB in {BATCH_BYTES >> 20} MiB batches "
        f"({message / 1e6:.2f} MB of JSON text each), {options.rounds} interleaved rounds:"
    )
    for name in programs:
        print("  " + summary_line(name, sides[(name, "rate")], "MB/s of file bytes", digits=1))
    shell_rate = sides[("shell", "rate")]
    for floor, target in (("scheme floor", TARGET_RATE_RATIO), ("message floor", None)):
        ratio = ratio_of_medians(shell_rate, sides[(floor, "rate")])
        goal = ""
        if target is not None:
            goal = f"   target: at least {target:.2f} ({'met' if ratio >= target else 'missed'})"
        print(f"  shell/{floor} {ratio:.3f}{goal}")
    own = ratio_of_medians(shell_rate, sides[("shell-carry", "rate")])
    print(f"  shell/shell-carry {own:.3f} (the command's own cost)")
    for what, title in (
        ("growth", "memory growth during the stream, by process (peak - idle):"),
        ("kept", "memory kept after the stream and one small call (after - idle):"),
    ):
        print(title)
        for role in ROLES:
            for name in programs:
                side = sides[(name, f"{what}_{role}")]
                print("  " + summary_line(f"{role:8s}{name}", side, "MB", 1e-6, 1))
    allowed = TARGET_EXTRA_BATCHES * message
    worst = max(sides[("shell", "growth_ui")].values)
    verdict = "met" if worst <= allowed else "missed"
    print(
        f"  shell UI process: largest growth +{worst / 1e6:.1f} MB   target: at most "
        f"{TARGET_EXTRA_BATCHES} batches = {allowed / 1e6:.1f} MB ({verdict})"
    )
    own = statistics.median(sides[("shell", "growth_ui")].values) - statistics.median(
        sides[("scheme floor", "growth_ui")].values
    )
    print(
        f"  shell UI process beyond the scheme floor's growth (medians): +{own / 1e6:.1f} MB "
        f"= {own / message:.1f} batches"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
