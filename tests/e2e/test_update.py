"""Self-update through the real shell: the panel page streams an installer into the update
slot in 2 MiB base64 chunks, gets one "tamzo://update-progress" event per chunk, and asks
for the installer to start; the stand-in `cmd` records how it was started and the shell
ends about 0.9 seconds after the answer.

An unsigned download is refused by the code-signature check, and the shell keeps running.
The start itself needs a download that the build's check accepts: the test signs one with
the test publisher made by tools/make-test-codesign.sh (in TAMZO_TEST_CODESIGN_DIR, else in
test-codesign of the shell's build folder), and skips when the build does not trust it.

Run one test: python3 -m unittest test_update.UpdateTest.test_unsigned_download_is_refused
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import hashlib
import json
import os
import shutil
import subprocess
import time
import unittest
from pathlib import Path
from typing import Any, Optional

import harness
from harness import js_literal
from harness import PANEL_ADDRESS, PANEL_PATH

INSTALLER_PATH = "/downloads/TamzoSetup.exe"
CHUNK = 2 << 20
STREAM_BYTES = 50 << 20
EVENT = "tamzo://update-progress"
NOT_TRUSTED = ("signature check failed: untrusted chain", "signature check failed: other publisher")

# The page fetches the installer (or makes random bytes), streams it, installs, and reports.
PAGE_SCRIPT = """
(async function () {
  'use strict';
  var shell = window.desktopShell;
  function report(data) {
    data.kind = 'update';
    return fetch('/__report', {method: 'POST', body: JSON.stringify(data)});
  }
  function settle(promise) {
    return Promise.resolve(promise).then(
      function (v) { return {ok: true, v: v === undefined ? null : v}; },
      function (e) { return {ok: false, e: typeof e === 'string' ? e : 'not a string: ' + e}; });
  }
  function base64(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 8192) {
      var end = Math.min(bytes.length, i + 8192);
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, end)));
    }
    return btoa(parts.join(''));
  }
  function hex(buffer) {
    return Array.from(new Uint8Array(buffer), function (b) {
      return b.toString(16).padStart(2, '0');
    }).join('');
  }
  try {
    if (!shell) return report({error: 'no desktopShell'});
    var bytes;
    if (SETTINGS.source) {
      bytes = new Uint8Array(await (await fetch(SETTINGS.source)).arrayBuffer());
    } else {
      bytes = new Uint8Array(SETTINGS.size);
      for (var at = 0; at < bytes.length; at += 65536) {
        crypto.getRandomValues(bytes.subarray(at, Math.min(bytes.length, at + 65536)));
      }
    }
    var events = [];
    await shell.listen(SETTINGS.event, function (e) {
      events.push({text: JSON.stringify(e.payload), payload: e.payload});
    });
    var begin = await settle(shell.invoke('tamzo_update_begin',
                                          {filename: 'TamzoSetup.exe', total: bytes.length}));
    var chunks = [];
    for (var from = 0; from < bytes.length; from += SETTINGS.chunk) {
      var piece = bytes.subarray(from, Math.min(bytes.length, from + SETTINGS.chunk));
      chunks.push(await settle(shell.invoke('tamzo_update_chunk', {data: base64(piece)})));
    }
    // Events travel apart from the answers: wait for the last one (bounded).
    var waited = 0;
    while (events.length < chunks.length && waited < 10000) {
      await new Promise(function (resolve) { setTimeout(resolve, 20); });
      waited += 20;
    }
    var digest = hex(await crypto.subtle.digest('SHA-256', bytes));
    var install = await settle(shell.invoke('tamzo_update_install', {}));
    // Sent at once, so that it arrives before the shell ends after a start.
    report({size: bytes.length, digest: digest, begin: begin, chunks: chunks, events: events,
            install: install});
    var after = await settle(shell.invoke('tamzo_update_chunk', {data: 'TWFu'}));
    report({after: after});
  } catch (error) {
    report({error: String(error)});
  }
})();
"""



def panel_page(settings: dict) -> str:
    return (
        '<!doctype html>\n<html><head><meta charset="utf-8"><title>update</title>\n'
        f"<script>var SETTINGS = {js_literal(settings)};\n{PAGE_SCRIPT}</script>\n"
        "</head><body><p>update</p></body></html>\n"
    )


def percent(received: int, total: int) -> int:
    """The event's percent: -1 for an unknown total, else rounded half up, at most 100."""
    if total == 0:
        return -1
    return min(100, (200 * received + total) // (2 * total))


def build_folder(shell: str) -> Optional[Path]:
    """The CMake build folder that holds the shell."""
    for folder in Path(shell).resolve().parents:
        if (folder / "CMakeCache.txt").is_file():
            return folder
    return None


def signing_material() -> Optional[Path]:
    """The test code-signing folder, made when missing; None when it cannot be made."""
    named = os.environ.get("TAMZO_TEST_CODESIGN_DIR")
    folder = Path(named) if named else None
    if folder is None:
        build = build_folder(os.environ.get("TAMZO_SHELL", ""))
        if build is None:
            return None
        folder = build / "test-codesign"
    script = harness.SOURCE_DIR / "tools" / "make-test-codesign.sh"
    if not script.is_file():
        return None
    done = subprocess.run([str(script), str(folder)], capture_output=True, timeout=120)
    return folder if done.returncode == 0 else None


def signed_installer(material: Path, out: Path, size: int) -> bytes:
    """The test PE program with `size` bytes of data after it, signed by the test publisher."""
    program = (material / "unsigned.exe").read_bytes()
    padded = out.with_suffix(".unsigned.exe")
    padded.write_bytes(program + os.urandom(size - len(program)))
    subprocess.run(
        ["osslsigncode", "sign", "-certs", str(material / "publisher.pem"), "-key",
         str(material / "publisher.key"), "-h", "sha256", "-in", str(padded), "-out", str(out)],
        check=True, capture_output=True, timeout=120,
    )
    return out.read_bytes()


class UpdateTest(harness.E2ETestCase):
    deadline = 55.0

    def stream(self, settings: dict, stand_ins: tuple = ("cmd",)) -> tuple[harness.Program, dict]:
        settings = {"chunk": CHUNK, "event": EVENT, **settings}
        self.server.route(PANEL_PATH, panel_page(settings))
        program = self.session.run([PANEL_ADDRESS], stand_ins=list(stand_ins))
        report = self.wait_for_report(
            program,
            lambda r: r.get("kind") == "update" and ("install" in r.data or "error" in r.data),
            timeout=80.0,
            what="update report",
        )
        self.assertNotIn("error", report.data, program.describe())
        return program, report

    def check_stream(self, program: harness.Program, data: dict) -> str:
        """Checks the begin, chunk and event answers of a stream; the file's path."""
        size = data["size"]
        folder = Path(program.env["TMPDIR"]) / "tamzo-update"
        self.assertEqual(data["begin"], {"ok": True, "v": str(folder / "TamzoSetup.exe")})
        received = [min(size, (i + 1) * CHUNK) for i in range((size + CHUNK - 1) // CHUNK)]
        self.assertEqual(data["chunks"], [{"ok": True, "v": r} for r in received])
        want = [{"received": r, "total": size, "percent": percent(r, size)} for r in received]
        self.assertEqual([e["payload"] for e in data["events"]], want)
        return data["begin"]["v"]

    def test_unsigned_download_is_refused(self) -> None:
        program, report = self.stream({"size": STREAM_BYTES})
        data = report.data
        path = Path(self.check_stream(program, data))
        self.assertEqual(
            data["install"], {"ok": False, "e": "signature check failed: no signature"}
        )
        # Nothing started, the download is where it was and the slot still armed.
        after = self.wait_for_report(program, lambda r: "after" in r.data, what="after report")
        self.assertEqual(after.data["after"], {"ok": True, "v": STREAM_BYTES + 3})
        with open(path, "rb") as f:
            content = f.read()
        self.assertEqual(hashlib.sha256(content[:STREAM_BYTES]).hexdigest(), data["digest"])
        self.assertEqual(content[STREAM_BYTES:], b"Man")
        time.sleep(1.5)
        self.assertTrue(program.alive(), program.describe())
        self.assertEqual(program.stand_in_calls(), [])

    def test_signed_download_starts_and_the_shell_ends(self) -> None:
        material = signing_material()
        if material is None or shutil.which("osslsigncode") is None:
            self.skipTest("no test code-signing material")
        installer = signed_installer(material, self.session.folder / "TamzoSetup.exe", STREAM_BYTES)
        self.server.route(INSTALLER_PATH, installer)
        program, report = self.stream({"source": INSTALLER_PATH})
        data = report.data
        self.assertEqual(data["size"], len(installer))
        original = self.check_stream(program, data)
        if not data["install"]["ok"] and data["install"]["e"] in NOT_TRUSTED:
            self.skipTest(f"the build does not trust the test publisher: {data['install']['e']}")
        self.assertTrue(data["install"]["ok"], data["install"])
        started = Path(data["install"]["v"])
        # The installer runs from a private folder of its own, under its own name.
        self.assertEqual(started.name, "TamzoSetup.exe")
        self.assertEqual(started.parent.parent, Path(original).parent)
        self.assertTrue(started.parent.name.startswith(".sealed-"), started)
        self.assertEqual(os.stat(started.parent).st_mode & 0o777, 0o700)
        self.assertFalse(os.path.exists(original))
        self.assertEqual(hashlib.sha256(started.read_bytes()).hexdigest(), data["digest"])

        try:
            code = program.popen.wait(timeout=10.0)
        except subprocess.TimeoutExpired:
            self.fail(f"the shell did not end: {program.describe()}")
        ended = time.monotonic()
        self.assertEqual(code, 0, program.describe())
        # It waits before ending (about 0.9 s after the answer reached the page).
        self.assertGreater(ended - report.time, 0.6, program.describe())
        self.assertEqual(
            program.stand_in_calls(),
            [("cmd", ["/C", "start", "", str(started), "/S", "/UPDATE", "/R"])],
        )

    def test_progress_payload_keeps_its_key_order(self) -> None:
        # The page sees the payload text exactly: received, total, percent.
        program, report = self.stream({"size": 3, "chunk": 2})
        texts = [e["text"] for e in report.data["events"]]
        self.assertEqual(
            texts,
            ['{"received":2,"total":3,"percent":67}', '{"received":3,"total":3,"percent":100}'],
        )


if __name__ == "__main__":
    unittest.main()
