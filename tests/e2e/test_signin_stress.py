"""Stress of the shared sign-in: running shells watch while other processes sign out.

Four shells with their watchers on and four loops of `--tamzo-signout` share one sign-in
directory for 30 seconds. No shell crashes or hangs, every shell reloads after the last
stamp it saw, no "device.lock" is left behind, and the stamp only grows.
"""

from __future__ import annotations

import threading
import time
import unittest

import harness
from test_signin import ELSEWHERE_LINE, AppServer, SigninCase

SHELLS = 4
LOOPS = 4
SECONDS = 30.0


class SigninStressTest(SigninCase):
    deadline = 100.0

    def test_shells_and_signouts_share_one_directory(self) -> None:
        AppServer(self.server)
        starts = [f"https://localhost/app/fenwardesk?shell={n}" for n in range(SHELLS)]
        shells = [self.session.run([start], env=self.env()) for start in starts]
        for start, shell in zip(starts, shells):
            self.wait_for_report(shell, lambda r, s=start: r.get("kind") == "load" and
                                 r.get("href") == s, 20.0, what=f"first load of {start}")

        stamps: list[int] = []
        failures: list[str] = []
        stop = threading.Event()

        def sign_out_loop() -> None:
            while not stop.is_set():
                program = self.session.run(["--tamzo-signout"], env=self.env(DISPLAY=None))
                try:
                    code = program.popen.wait(timeout=20.0)
                except Exception:  # noqa: BLE001 - a hang is a failure
                    failures.append(f"sign-out hung: {program.describe()}")
                    program.stop()
                    return
                if code != 0:
                    failures.append(f"sign-out exited {code}: {program.describe()}")

        def watch_stamp() -> None:
            while not stop.is_set():
                value = self.stamp()
                if value is not None:
                    stamps.append(value)
                time.sleep(0.05)

        threads = [threading.Thread(target=sign_out_loop) for _ in range(LOOPS)]
        threads.append(threading.Thread(target=watch_stamp))
        for thread in threads:
            thread.start()
        time.sleep(SECONDS)
        stop.set()
        for thread in threads:
            thread.join(timeout=25.0)
        last_signout = time.monotonic()

        self.assertEqual(failures, [])
        self.assertTrue(stamps, "no stamp was ever written")
        self.assertEqual(stamps, sorted(stamps), "the stamp went back")
        self.assertFalse((self.signin_dir / "device.lock").exists(), "a device.lock was left")

        # Each shell acts on the last stamp within 1.5 s, and loads its start address again.
        time.sleep(3.0)
        for start, shell in zip(starts, shells):
            with self.subTest(shell=start):
                self.assertTrue(shell.alive(), shell.describe())
                self.assertGreaterEqual(
                    shell.stderr().splitlines().count(ELSEWHERE_LINE), 1, shell.describe()
                )
                loads = [r for r in self.server.reports()
                         if r.get("kind") == "load" and r.get("href") == start]
                self.assertGreaterEqual(len(loads), 2, shell.describe())
                self.assertGreater(loads[-1].time, last_signout - 2.0,
                                   "no reload after the last stamp")


if __name__ == "__main__":
    unittest.main()
