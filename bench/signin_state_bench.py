#!/usr/bin/env python3
"""Time of `tamzo-fenwardesk --tamzo-signin-state` from process start to exit, beside a bare
read of the same vault entry with `secret-tool lookup`, in one keyring session and in
interleaved rounds (switch, lookup, switch, ...).

  bench/signin_state_bench.py --shell PATH [--rounds 30]

The shell is any build; the record it reads is planted under its vault service name (read
from the build's generated settings header beside it). Runs with no display and inside a
network namespace of its own, so a production build's host is never looked up.
"""

from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys
import time
from pathlib import Path

from rounds import interleaved, ratio_of_medians, summary_line

SOURCE_DIR = Path(__file__).resolve().parents[1]
TARGET_RATIO = 2.0
DEFAULT_ROUNDS = 30
WITH_KEYRING = SOURCE_DIR / "tools" / "with-keyring.sh"
RECORD = '{"v":1,"user_id":"bench-user","refresh_token":"bench-refresh-token-0001","updated_at":1}'


def vault_service(shell: Path) -> str:
    header = shell.parent / "generated" / "tamzo" / "build_settings.h"
    match = re.search(r'kVaultService = R"__\((.*?)\)__"', header.read_text("utf-8"))
    if not match:
        raise SystemExit(f"no vault service in {header}")
    return match.group(1)


def timed(command: list[str], env: dict[str, str]) -> float:
    start = time.perf_counter()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False, timeout=60)
    return time.perf_counter() - start


def inside(options: argparse.Namespace) -> int:
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["TAMZO_SIGNIN_DIR"] = os.path.join(env["HOME"], "signin")
    service = vault_service(Path(options.shell))
    attributes = ["service", service, "account", "shared"]
    subprocess.run(["secret-tool", "store", "--label=bench", *attributes], input=RECORD.encode(),
                   env=env, check=True, timeout=30)
    shell = [options.shell, "--tamzo-signin-state"]
    lookup = ["secret-tool", "lookup", *attributes]
    results = interleaved(
        {
            "--tamzo-signin-state": lambda: timed(shell, env),
            "secret-tool lookup": lambda: timed(lookup, env),
        },
        options.rounds,
    )
    for side in results.values():
        print(summary_line(side.name, side, "ms", scale=1000.0, digits=1))
    ratio = ratio_of_medians(results["--tamzo-signin-state"], results["secret-tool lookup"])
    verdict = "met" if ratio <= TARGET_RATIO else "missed"
    print(f"ratio of medians {ratio:.2f}   target: at most {TARGET_RATIO:.1f} ({verdict})")
    return 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.rounds < 1:
        parser.error("--rounds must be at least 1")
    if options.inside:
        return inside(options)
    unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    command = [*unshare, "sh", "-c", 'ip link set lo up; exec "$@"', "sh", str(WITH_KEYRING),
               sys.executable, __file__, "--inside", "--shell", os.path.abspath(options.shell),
               "--rounds", str(options.rounds)]
    return subprocess.run(command, check=False).returncode


if __name__ == "__main__":
    sys.exit(main())
