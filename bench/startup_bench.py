#!/usr/bin/env python3
"""Start-up time of the shell against a bare WebKitGTK window (startup_reference).

One run is the time from just before the process starts to the test server's receipt of
the beacon that the page posts from its `load` handler. Every program gets the same page,
a fresh profile and the same isolated setup as the e2e tests (own namespaces, Xvfb :99,
HTTPS server on 127.0.0.1:443). Three sides run in interleaved rounds after one warm-up run
each: the shell, the bare window with the two engine settings the shell makes, and the
bare window with the engine's defaults. Printed: min, median, max and p90 of each, and the
shell's ratios of medians and of p90s against both bare sides.

  bench/startup_bench.py [--rounds 5] [--shell PATH] [--reference PATH] [--no-argument]

TAMZO_TEST_CA names the test certificate (key.pem beside it); the shell must be a test build
made with it.
"""

from __future__ import annotations

import argparse
import math
import os
import sys
from pathlib import Path
from typing import Callable

SOURCE_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE_DIR / "tests" / "e2e"))
sys.path.insert(0, str(SOURCE_DIR / "bench"))

import harness  # noqa: E402
from harness import find_built  # noqa: E402
from harness import PANEL_ADDRESS  # noqa: E402
from rounds import DEFAULT_ROUNDS, interleaved, ratio_of_medians, summary_line  # noqa: E402

TARGET_MEDIAN_RATIO = 1.0
TARGET_P90_RATIO = 1.1
SHELL = "shell"
BARE = "bare window"
BARE_DEFAULTS = "bare, engine defaults"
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
    parser.add_argument(
        "--rounds", type=int, default=DEFAULT_ROUNDS, help="interleaved rounds (one run of each)"
    )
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
    if options.rounds < 1:
        parser.error("--rounds must be at least 1")
    for name in ("shell", "reference"):
        if not options.__dict__[name] or not os.access(options.__dict__[name], os.X_OK):
            parser.error(f"no {name} program: pass --{name}")
    cert, _ = harness.Session.certificate()

    harness.enter_namespace()
    shell_args = [] if options.no_argument else [PANEL_ADDRESS]
    reference_args = [PANEL_ADDRESS, cert]
    with harness.Session(ports=(443,)) as session:
        assert session.server is not None
        session.server.set_default(PAGE)

        def side(program: str, args: list[str]) -> Callable[[], float]:
            return lambda: one_run(session, program, args)

        sides = {
            SHELL: side(options.shell, shell_args),
            BARE: side(options.reference, reference_args),
            BARE_DEFAULTS: side(options.reference, [*reference_args, "--engine-defaults"]),
        }
        # The warm-up fills the system's page cache and the font caches.
        results = interleaved(sides, options.rounds)

    for side_result in results.values():
        print(summary_line(side_result.name, side_result, "ms", scale=1000.0, digits=1))
        print(f"{'':28} p90 {percentile(side_result.values, 0.9) * 1000:10.1f} ms")
    shell = results[SHELL]
    for name in (BARE, BARE_DEFAULTS):
        reference = results[name]
        p90_ratio = percentile(shell.values, 0.9) / percentile(reference.values, 0.9)
        print(
            f"{SHELL} / {name}: ratio of medians {ratio_of_medians(shell, reference):.3f}"
            f", of p90 {p90_ratio:.3f}"
        )
    bare = results[BARE]
    median_ratio = ratio_of_medians(shell, bare)
    p90_ratio = percentile(shell.values, 0.9) / percentile(bare.values, 0.9)
    met = median_ratio <= TARGET_MEDIAN_RATIO and p90_ratio <= TARGET_P90_RATIO
    print(
        f"target against {BARE}: median at most {TARGET_MEDIAN_RATIO:.2f}, p90 at most"
        f" {TARGET_P90_RATIO:.2f} ({'met' if met else 'missed'})"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
