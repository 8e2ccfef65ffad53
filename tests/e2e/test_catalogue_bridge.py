"""The catalogue install bridge in the real shell: the catalogue panel's page posts window
messages, the page script downloads programs from the test server into the shell, which
checks their signatures and runs the stand-in installers; the page reports the replies.

Run one test: python3 -m unittest test_catalogue_bridge.CatalogueBridgeTest.test_hello
(with TAMZO_SHELL and TAMZO_TEST_CA set).

A signed program installs only in a build that trusts the test signing authority:
  -DTAMZO_TRUST_ANCHORS=BUILD/test-codesign/ca.pem -DTAMZO_PUBLISHER="Tamzo Test Publisher"
(tools/make-test-codesign.sh makes that folder; these tests run it). In any other build the
same downloads end in the signature refusal, and the tests expect that instead.
"""

from __future__ import annotations

import dataclasses
import json
import math
import os
import subprocess
import time
from pathlib import Path
from typing import Any, Optional

import harness
from harness import js_literal
import test_server

CATALOGUE = "https://localhost/app/tirvan-desktop"
PAGE_ORIGIN = "https://localhost"
FILES = "https://www.tamzo.test/files/"
TEST_PUBLISHER = "Tamzo Test Publisher"
FINAL_STATES = ("installed", "failed", "cancelled")
MIB = 1048576



# The panel page: posts REQUESTS to itself, cancels the job CANCEL_ON_PROGRESS at its first
# progress reply, and reports every bridge reply once each job of WAIT_KEYS has ended and
# each request of WAIT_IDS is answered (then 800 ms later, so that extra replies show), or
# at the deadline.
PAGE_SCRIPT = """
(function () {
  'use strict';
  var replies = [];
  var finals = {};
  var answered = {};
  var cancelSent = false;
  var reported = false;
  var started = Date.now();
  function post(message) { window.postMessage(message, location.origin); }
  function report(timedOut) {
    if (reported) return;
    reported = true;
    fetch('/__report', {method: 'POST', body: JSON.stringify({
      kind: 'bridge', href: location.href, timedOut: timedOut, replies: replies,
      names: Object.getOwnPropertyNames(window).filter(function (n) { return /tirvan/i.test(n); })
    })});
  }
  function ready() {
    for (var i = 0; i < WAIT_KEYS.length; i++) if (!finals[WAIT_KEYS[i]]) return false;
    for (var j = 0; j < WAIT_IDS.length; j++) if (!answered[WAIT_IDS[j]]) return false;
    return true;
  }
  addEventListener('message', function (event) {
    var data = event.data;
    if (!data || data.tamzoTirvanReply !== 1) return;
    replies.push({data: data, keys: Object.keys(data), origin: event.origin,
                  self: event.source === window, ms: Date.now() - started});
    if (data.op === 'progress' && data.key === CANCEL_ON_PROGRESS && !cancelSent) {
      cancelSent = true;
      post({tamzoTirvan: 1, op: 'cancel', key: data.key});
    }
    if (data.op === 'state' && FINAL.indexOf(data.state) !== -1) finals[data.key] = true;
    if (data.op === 'installed' || data.op === 'launched') answered[data.id] = true;
    if (ready()) setTimeout(function () { report(false); }, 800);
  });
  setTimeout(function () {
    for (var i = 0; i < REQUESTS.length; i++) post(REQUESTS[i]);
    if (ready()) setTimeout(function () { report(false); }, 800);
  }, 0);
  setTimeout(function () { report(true); }, DEADLINE_MS);
})();
"""


def panel_page(
    requests: list, wait_keys: list = (), wait_ids: list = (), cancel_on_progress: Any = None
) -> str:
    constants = {
        "REQUESTS": list(requests),
        "WAIT_KEYS": list(wait_keys),
        "WAIT_IDS": list(wait_ids),
        "CANCEL_ON_PROGRESS": cancel_on_progress,
        "FINAL": list(FINAL_STATES),
        "DEADLINE_MS": 25000,
    }
    script = "".join(f"var {name} = {js_literal(value)};\n" for name, value in constants.items())
    return (
        '<!doctype html>\n<html><head><meta charset="utf-8"><title>catalogue</title>\n'
        f"<script>\n{script}{PAGE_SCRIPT}</script>\n</head><body>catalogue</body></html>\n"
    )


def request(op: str, **fields: Any) -> dict:
    return {"tamzoTirvan": 1, "op": op, **fields}


# Downloads -----------------------------------------------------------------------------------


@dataclasses.dataclass
class Streamed(test_server.Response):
    """A body written in `pieces` parts with `pause` seconds between them; with `chunked`,
    in the chunked transfer coding, so the response carries no Content-Length."""

    pieces: int = 1
    pause: float = 0.0
    chunked: bool = False


class StreamingHandler(test_server._Handler):
    """The test server's handler, also writing Streamed responses. The server cannot send a
    body without Content-Length or pace one; while these tests run it uses this handler."""

    def _send(self, response: test_server.Response) -> None:
        if not isinstance(response, Streamed):
            super()._send(response)
            return
        body = bytes(response.body)  # type: ignore[arg-type]
        self.send_response(response.status)
        for name, value in response.headers.items():
            self.send_header(name, value)
        self.send_header("Cache-Control", "no-store")
        if response.chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        size = max(1, math.ceil(len(body) / max(1, response.pieces)))
        for at in range(0, len(body), size):
            piece = body[at : at + size]
            if response.chunked:
                piece = b"%x\r\n" % len(piece) + piece + b"\r\n"
            self.wfile.write(piece)
            self.wfile.flush()
            if response.pause:
                time.sleep(response.pause)
        if response.chunked:
            self.wfile.write(b"0\r\n\r\n")


def download(body: bytes, status: int = 200, **streaming: Any) -> Streamed:
    """A download for the page on PAGE_ORIGIN, which fetches with its cookies."""
    headers = {
        "Content-Type": "application/octet-stream",
        "Access-Control-Allow-Origin": PAGE_ORIGIN,
        "Access-Control-Allow-Credentials": "true",
    }
    return Streamed(status=status, headers=headers, body=body, **streaming)


def junk(size: int) -> bytes:
    """`size` bytes that are no program."""
    return bytes(range(256)) * (size // 256) + bytes(range(size % 256))


# The build and its signing material --------------------------------------------------------


def build_folder() -> Optional[Path]:
    """The CMake build folder that holds the shell under test."""
    shell = Path(os.environ.get("TAMZO_SHELL", "")).resolve()
    for folder in shell.parents:
        if (folder / "CMakeCache.txt").is_file():
            return folder
    return None


def cache_values(folder: Path) -> dict[str, str]:
    values = {}
    for line in (folder / "CMakeCache.txt").read_text(errors="replace").splitlines():
        name, sep, value = line.partition("=")
        if sep and not line.startswith(("#", "//")):
            values[name.split(":", 1)[0]] = value
    return values


@dataclasses.dataclass(frozen=True)
class Signing:
    signed: bytes  # a program signed by the test publisher
    unsigned: bytes  # the same program without a signature
    refusal: Optional[str]  # what the shell answers for `signed`; None: it installs


def signing_material(session_folder: Path) -> Signing:
    """Makes the test signing material (in the build folder, where the build may trust it)
    and tells how the shell under test treats a program signed with it."""
    build = build_folder()
    folder = (build if build else session_folder) / "test-codesign"
    script = harness.SOURCE_DIR / "tools" / "make-test-codesign.sh"
    subprocess.run([str(script), str(folder)], check=True, timeout=120, capture_output=True)
    values = cache_values(build) if build else {}
    anchors = Path(values.get("TAMZO_TRUST_ANCHORS") or "/etc/ssl/certs/ca-certificates.crt")
    ca = (folder / "ca.pem").read_bytes().strip()
    try:
        trusted = ca in anchors.read_bytes()
    except OSError:
        trusted = False
    if not trusted:
        refusal = "signature check failed: untrusted chain"
    elif values.get("TAMZO_PUBLISHER") != TEST_PUBLISHER:
        refusal = "signature check failed: other publisher"
    else:
        refusal = None
    return Signing(
        signed=(folder / "signed" / "publisher.exe").read_bytes(),
        unsigned=(folder / "unsigned.exe").read_bytes(),
        refusal=refusal,
    )


# Replies -----------------------------------------------------------------------------------


def job_replies(report: dict, key: Any) -> list[dict]:
    return [r["data"] for r in report["replies"] if r["data"].get("key") == key]


def trace(replies: list[dict]) -> list[str]:
    """A job's replies in short: state words, "progress", and the final reason or path."""
    out = []
    for reply in replies:
        if reply["op"] == "progress":
            out.append("progress")
        elif "reason" in reply:
            out.append(f"{reply['state']}: {reply['reason']}")
        else:
            out.append(reply["state"])
    return out


def without_repeats(items: list[str]) -> list[str]:
    return [item for i, item in enumerate(items) if i == 0 or items[i - 1] != item]


# Install cases: (name, download route, options, the job's final state or "signed" for what
# the build does with the signed program, whether the body is read to its end). Options:
# chunked (no Content-Length), no_size (the request has no size), size_offset (added to the
# request's size), unsigned (the program without its signature), status (of the response).
INSTALL_CASES = (
    ("with Content-Length", "signed.exe", {}, "signed", True),
    ("without Content-Length", "chunked/signed.exe", {"chunked": True}, "signed", True),
    ("without Content-Length or size", "chunked/nosize/signed.exe",
     {"chunked": True, "no_size": True}, "signed", True),
    ("unsigned", "unsigned.exe", {"unsigned": True},
     "failed: signature check failed: no signature", True),
    ("size 5000 bytes over", "over/signed.exe", {"size_offset": 5000},
     "failed: size differs from the catalogue", True),
    ("size 4000 bytes over", "near/signed.exe", {"size_offset": 4000}, "signed", True),
    ("size over without Content-Length", "chunked/over/signed.exe",
     {"chunked": True, "size_offset": 100}, "failed: incomplete download", True),
    ("status 404", "missing.exe", {"status": 404}, "failed: download 404", False),
)


class CatalogueBridgeTest(harness.E2ETestCase):
    def setUp(self) -> None:
        original = test_server._Handler
        test_server._Handler = StreamingHandler  # type: ignore[misc]
        self.addCleanup(setattr, test_server, "_Handler", original)
        super().setUp()

    def run_panel(self, page: str, address: str = CATALOGUE, **run: Any) -> tuple:
        path = address.split("localhost", 1)[1]
        self.server.route(path, page)
        program = self.session.run([address], **run)
        report = self.wait_for_report(
            program, lambda r: r.get("kind") == "bridge", timeout=40, what="bridge report"
        )
        return program, report.data

    def download_folder(self, program: harness.Program) -> Path:
        return Path(program.env["TMPDIR"]) / "tamzo-tirvan"

    def leftovers(self, program: harness.Program) -> list[str]:
        folder = self.download_folder(program)
        return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []

    def assert_replies_well_formed(self, report: dict) -> None:
        self.assertFalse(report["timedOut"], report)
        self.assertEqual(report["names"], [], report)
        for reply in report["replies"]:
            self.assertEqual(reply["keys"][:2], ["tamzoTirvanReply", "op"], reply)
            self.assertEqual(reply["origin"], PAGE_ORIGIN, reply)
            self.assertTrue(reply["self"], reply)

    def test_hello_installed_and_launch(self) -> None:
        apps = [
            {"key": "TamzoChess", "name": "Chess", "version": "1.2", "location": "C:\\Tamzo\\Chess",
             "icon": ""},
        ]
        programs = Path(self.session.folder) / "tamzo-programs"
        programs.mkdir()
        (programs / "unins000.exe").write_bytes(b"")
        (programs / "chess.exe").write_bytes(b"")
        requests = [
            request("hello"),
            request("installed", id=1),
            request("launch", id=2, path=str(programs)),
            request("launch", id=3, path=str(programs / "gone")),
            request("launch", id=4, path="/usr/bin/env"),
            request("launch", id=5),
            request("hello", id=6),
        ]
        program, report = self.run_panel(
            panel_page(requests, wait_ids=[1, 2, 3, 4, 5]),
            stand_ins=["powershell", "explorer.exe"],
            env={"TAMZO_STANDIN_POWERSHELL_OUTPUT": json.dumps(apps)},
        )
        self.assert_replies_well_formed(report)
        got = [r["data"] for r in report["replies"]]
        # One hello at the start, and one per hello request.
        hello = {"tamzoTirvanReply": 1, "op": "hello", "ok": True}
        self.assertEqual([r for r in got if r["op"] == "hello"], [hello] * 3, got)
        self.assertEqual(got[0], hello, got)
        answers = {r["id"]: r for r in got if r["op"] in ("installed", "launched")}
        self.assertEqual(len([r for r in got if r["op"] in ("installed", "launched")]), 5, got)
        self.assertEqual(answers[1], {"tamzoTirvanReply": 1, "op": "installed", "id": 1,
                                      "apps": apps}, got)
        self.assertEqual(answers[2], {"tamzoTirvanReply": 1, "op": "launched", "id": 2}, got)
        self.assertEqual(answers[3], {"tamzoTirvanReply": 1, "op": "launched", "id": 3,
                                      "error": "not installed"}, got)
        self.assertEqual(answers[4], {"tamzoTirvanReply": 1, "op": "launched", "id": 4,
                                      "error": "not a Tamzo program"}, got)
        self.assertEqual(answers[5], {"tamzoTirvanReply": 1, "op": "launched", "id": 5,
                                      "error": "not a Tamzo program"}, got)
        calls = program.stand_in_calls()
        self.assertEqual([name for name, _ in calls].count("powershell"), 1, calls)
        self.assertIn(("explorer.exe", [str(programs / "chess.exe")]), calls)
        self.assertEqual([name for name, _ in calls].count("explorer.exe"), 1, calls)

    @harness.each(INSTALL_CASES, label=lambda case: case[0])
    def test_install(
        self, name: str, route: str, options: dict, expected: str, read_to_end: bool
    ) -> None:
        signing = signing_material(Path(self.session.folder))
        body = signing.unsigned if options.get("unsigned") else signing.signed
        self.server.route(
            "/files/" + route,
            download(body, status=options.get("status", 200), chunked=options.get("chunked", False),
                     pieces=4),
        )
        fields: dict = {"key": "job", "url": FILES + route, "kind": "exe"}
        if not options.get("no_size"):
            fields["size"] = len(body) + options.get("size_offset", 0)
        program, report = self.run_panel(
            panel_page([request("install", **fields)], wait_keys=["job"]), stand_ins=["cmd"]
        )
        self.assert_replies_well_formed(report)
        replies = job_replies(report, "job")
        if expected == "signed":
            expected = f"failed: {signing.refusal}" if signing.refusal else "installed"
        steps = ["downloading"]
        if read_to_end:
            steps += ["progress", "verifying"]
            if "size differs" not in expected:
                steps.append("installing")
        steps.append(expected)
        self.assertEqual(without_repeats(trace(replies)), steps, report)
        self.assertEqual(len([r for r in replies if r.get("state") in FINAL_STATES]), 1, replies)
        if read_to_end:
            # Without Content-Length the total is the catalogue's size, else what was received.
            total = fields.get("size", len(body)) if options.get("chunked") else len(body)
            last = [r for r in replies if r["op"] == "progress"][-1]
            self.assertEqual((last["received"], last["total"], last["rate"]), (len(body), total, 0))
        calls = program.stand_in_calls()
        cmd_calls = [args for program_name, args in calls if program_name == "cmd"]
        if expected == "installed":
            self.assertEqual(len(cmd_calls), 1, calls)
            args = cmd_calls[0]
            self.assertEqual(args[:4] + args[5:], ["/C", "start", "", "/wait", "/S"], calls)
            # The shell runs the file it received, kept somewhere in its download folder.
            installer = Path(args[4])
            self.assertEqual(installer.name, "signed.exe", calls)
            self.assertIn(self.download_folder(program), installer.parents, calls)
            self.assertEqual(replies[-1]["path"], "", replies)
        else:
            self.assertEqual(cmd_calls, [])
        self.assertEqual(self.leftovers(program), [], "a download was left behind")

    def test_cancel_in_the_middle(self) -> None:
        body = junk(8 * MIB)
        self.server.route("/files/slow.exe", download(body, pieces=64, pause=0.04))
        fields = {"key": "slow", "url": FILES + "slow.exe", "size": len(body)}
        program, report = self.run_panel(
            panel_page(
                [request("install", **fields)], wait_keys=["slow"], cancel_on_progress="slow"
            ),
            stand_ins=["cmd"],
        )
        self.assert_replies_well_formed(report)
        replies = job_replies(report, "slow")
        steps = without_repeats(trace(replies))
        self.assertEqual(steps[:2], ["downloading", "progress"], report)
        # The reason is the engine's own text for the aborted download.
        self.assertEqual(len(steps), 3, report)
        self.assertRegex(steps[2], r"^cancelled: \S", report)
        progress = [r for r in replies if r["op"] == "progress"]
        self.assertLess(progress[-1]["received"], len(body), progress)
        self.assertEqual(progress[0]["total"], len(body), progress)
        self.assertGreater(progress[0]["rate"], 0, progress)
        self.assertEqual(program.stand_in_calls(), [])
        # The shell's slot was freed and its partial file deleted.
        self.assertEqual(self.leftovers(program), [], "the partial download was left behind")

    def test_second_install_waits(self) -> None:
        signing = signing_material(Path(self.session.folder))
        first = junk(4 * MIB)
        self.server.route("/files/first.exe", download(first, pieces=32, pause=0.03))
        self.server.route("/files/second.exe", download(signing.unsigned))
        requests = [
            request("install", key="first", url=FILES + "first.exe", size=len(first)),
            request("install", key="second", url=FILES + "second.exe"),
            request("install", key="third", url=FILES + "second.exe"),
            request("cancel", key="third"),
        ]
        program, report = self.run_panel(
            panel_page(requests, wait_keys=["first", "second", "third"]), stand_ins=["cmd"]
        )
        self.assert_replies_well_formed(report)
        refusal = "failed: signature check failed: no signature"
        done = ["downloading", "progress", "verifying", "installing", refusal]
        self.assertEqual(without_repeats(trace(job_replies(report, "first"))), done, report)
        self.assertEqual(trace(job_replies(report, "second")), done, report)
        self.assertEqual(trace(job_replies(report, "third")), ["cancelled: cancelled"], report)
        # The second job starts after the first has ended; the waiting third ends at once.
        keys = [r["data"].get("key") for r in report["replies"] if "key" in r["data"]]
        self.assertEqual(keys.index("third"), 1, keys)
        first_end = len(keys) - 1 - keys[::-1].index("first")
        self.assertLess(first_end, keys.index("second"), keys)
        self.assertEqual(program.stand_in_calls(), [])
        self.assertEqual(self.leftovers(program), [])

    def test_not_a_tamzo_address(self) -> None:
        signing = signing_material(Path(self.session.folder))
        self.server.route("/files/signed.exe", download(signing.signed))
        addresses = [
            "https://localhost/files/signed.exe",
            "http://www.tamzo.test/files/signed.exe",
            "https://www.tamzo.test:443/files/signed.exe",
        ]
        requests = [request("install", key=i, url=a) for i, a in enumerate(addresses)]
        program, report = self.run_panel(
            panel_page(requests, wait_keys=list(range(len(addresses)))), stand_ins=["cmd"]
        )
        self.assert_replies_well_formed(report)
        for i in range(len(addresses)):
            self.assertEqual(trace(job_replies(report, i)), ["failed: not a Tamzo address"], report)
        downloads = [r for r in self.server.requests() if r.target.startswith("/files/")]
        self.assertEqual(downloads, [])

    @harness.each(
        (CATALOGUE + "x", CATALOGUE + ".html", "https://localhost/app/tirvan"),
        label=lambda address: address.rsplit("/", 1)[1],
    )
    def test_no_bridge_elsewhere(self, address: str) -> None:
        signing = signing_material(Path(self.session.folder))
        self.server.route("/files/signed.exe", download(signing.signed))
        requests = [
            request("hello"),
            request("installed", id=1),
            request("install", key="job", url=FILES + "signed.exe"),
        ]
        # Nothing will answer: the report comes at the page's deadline, shortened here.
        page = panel_page(requests, wait_ids=[1]).replace("var DEADLINE_MS = 25000;",
                                                          "var DEADLINE_MS = 3000;")
        program, report = self.run_panel(page, address=address, stand_ins=["powershell", "cmd"])
        self.assertTrue(report["timedOut"], report)
        self.assertEqual(report["href"], address, report)
        self.assertEqual(report["replies"], [], report)
        self.assertEqual(report["names"], [], report)
        self.assertEqual(program.stand_in_calls(), [])
        downloads = [r for r in self.server.requests() if r.target.startswith("/files/")]
        self.assertEqual(downloads, [])


if __name__ == "__main__":
    import unittest

    unittest.main()
