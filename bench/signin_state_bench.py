#!/usr/bin/env python3
"""Time of `tamzo-fenwardesk --tamzo-signin-state` from process start to exit, beside a bare
read of the same vault entry with `secret-tool lookup`, in one keyring session.

  bench/signin_state_bench.py --shell PATH [--runs 30]

The shell is any build; the record it reads is planted under its vault service name (read
from the build's generated settings header beside it). Runs with no display and inside a
network namespace of its own, so a production build's host is never looked up.
"""

from __future__ import annotations

import argparse
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[1]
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
    timed(shell, env)
    timed(lookup, env)
    shell_times, lookup_times = [], []
    for _ in range(options.runs):
        shell_times.append(timed(shell, env))
        lookup_times.append(timed(lookup, env))
    shell_ms = statistics.median(shell_times) * 1000
    lookup_ms = statistics.median(lookup_times) * 1000
    print(f"--tamzo-signin-state   median {shell_ms:7.1f} ms  ({options.runs} runs)")
    print(f"secret-tool lookup     median {lookup_ms:7.1f} ms  (the bare vault read)")
    print(f"ratio {shell_ms / lookup_ms:.2f}")
    return 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.inside:
        return inside(options)
    unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    command = [*unshare, "sh", "-c", 'ip link set lo up; exec "$@"', "sh", str(WITH_KEYRING),
               sys.executable, __file__, "--inside", "--shell", os.path.abspath(options.shell),
               "--runs", str(options.runs)]
    return subprocess.run(command, check=False).returncode


if __name__ == "__main__":
    sys.exit(main())
