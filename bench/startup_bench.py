#!/usr/bin/env python3
"""Start-up time of the shell against a bare WebKitGTK window (startup_reference).

One run is the time from just before the process starts to the test server's receipt of
the beacon that the page posts from its `load` handler. Both programs get the same page,
a fresh profile and the same isolated setup as the e2e tests (own namespaces, Xvfb :99,
HTTPS server on 127.0.0.1:443). After one warm-up run each, the runs alternate.

  bench/startup_bench.py [--runs 15] [--shell PATH] [--reference PATH] [--no-argument]

TAMZO_TEST_CA names the test certificate (key.pem beside it); the shell must be a test build
made with it.
"""

from __future__ import annotations

import argparse
import math
import os
import statistics
import sys
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE_DIR / "tests" / "e2e"))

import harness  # noqa: E402
from harness import find_built  # noqa: E402

PANEL_ADDRESS = "https://localhost/app/fenwardesk?standalone=1&sv=1.0.0.11"
TARGET_RATIO = 1.15
BEACON_TIMEOUT = 30.0

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>start-up benchmark</title>
<script>
addEventListener('load', function () {
  fetch('/__report', {method: 'POST', body: JSON.stringify({kind: 'load'})});
});
</script></head><body><p>start-up benchmark</p></body></html>
"""



def percentile(values: list[float], fraction: float) -> float:
    """Nearest-rank percentile."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def one_run(session: harness.Session, program: str, args: list[str]) -> float:
    """Seconds from process start to the beacon."""
    assert session.server is not None
    run = session.run(args, program=program)
    try:
        report = session.server.wait_for_report(
            lambda r: r.time >= run.start_time and r.get("kind") == "load", BEACON_TIMEOUT
        )
        if report is None:
            raise RuntimeError(f"no beacon within {BEACON_TIMEOUT:.0f} s: {run.describe()}")
        return report.time - run.start_time
    finally:
        run.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=15, help="timed runs of each program")
    parser.add_argument(
        "--shell", default=os.environ.get("TAMZO_SHELL") or find_built("tamzo-fenwardesk")
    )
    parser.add_argument(
        "--reference",
        default=os.environ.get("TAMZO_STARTUP_REFERENCE") or find_built("bench/startup_reference"),
    )
    parser.add_argument(
        "--no-argument", action="store_true", help="start the shell without its start address"
    )
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be at least 1")
    for name in ("shell", "reference"):
        if not options.__dict__[name] or not os.access(options.__dict__[name], os.X_OK):
            parser.error(f"no {name} program: pass --{name}")
    cert, _ = harness.Session.certificate()

    harness.enter_namespace()
    shell_args = [] if options.no_argument else [PANEL_ADDRESS]
    programs = {
        "shell": (options.shell, shell_args),
        "reference": (options.reference, [PANEL_ADDRESS, cert]),
    }
    times: dict[str, list[float]] = {name: [] for name in programs}
    with harness.Session(ports=(443,)) as session:
        assert session.server is not None
        session.server.set_default(PAGE)
        for name, (program, args) in programs.items():
            one_run(session, program, args)  # warm-up: page cache of the system, fonts
        for index in range(options.runs):
            for name, (program, args) in programs.items():
                seconds = one_run(session, program, args)
                times[name].append(seconds)
                print(f"run {index + 1:2d} {name:9s} {seconds * 1000:7.1f} ms", flush=True)

    median = {name: statistics.median(values) for name, values in times.items()}
    print()
    for name, values in times.items():
        print(
            f"{name:9s} median {median[name] * 1000:7.1f} ms   p90 "
            f"{percentile(values, 0.9) * 1000:7.1f} ms   ({len(values)} runs)"
        )
    ratio = median["shell"] / median["reference"]
    verdict = "within" if ratio <= TARGET_RATIO else "over"
    print(f"shell/reference {ratio:.3f}   target: at most {TARGET_RATIO:.2f} ({verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
