"""Isolated runs of the real shell for end-to-end tests and start-up benchmarks.

A process that uses this module first calls enter_namespace(): it re-executes itself in a
network and mount namespace of its own, with loopback up, a private /tmp/.X11-unix and an
/etc/hosts that maps the test hosts to 127.0.0.1. There a Session starts Xvfb on :99 and
the HTTPS test server (tools/test_server.py) and runs programs with a private profile each.

Every wait is bounded; Session.stop() ends whatever it started, and runs on test failure
too (E2ETestCase registers it as a cleanup). Programs and Xvfb get PR_SET_PDEATHSIG
(setpriv), so nothing outlives the test process even when it is killed.

Keep the temp folder of a run (profiles, stderr, server log) with TAMZO_E2E_KEEP=1.
"""

from __future__ import annotations

import atexit
import dataclasses
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from typing import Callable, Iterable, Mapping, Optional, Sequence, Union

SOURCE_DIR = Path(os.environ.get("TAMZO_SOURCE_DIR") or Path(__file__).resolve().parents[2])
sys.path.insert(0, str(SOURCE_DIR / "tools"))

import test_server  # noqa: E402  (found through the path above)

STAND_INS_DIR = SOURCE_DIR / "tools" / "stand-ins"
# The panel of a test build (its application host is localhost), and its path.
PANEL_PATH = "/app/fenwardesk"
PANEL_ADDRESS = "https://localhost" + PANEL_PATH + "?standalone=1&sv=1.0.0.11"
DISPLAY = ":99"
TEST_HOSTS = (
    "localhost",
    "tamzo.test",
    "www.tamzo.test",
    "app.tamzo.test",
    "a.tamzo.test",
    "b.c.tamzo.test",
    "foreign.test",
    "www.foreign.test",
)
# Environment variables of the test process that reach the programs (debugging aids only).
PASSED_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "G_MESSAGES_DEBUG")

_NAMESPACE_MARK = "TAMZO_E2E_NAMESPACE_PID"

Arg = Union[str, bytes]


# Pages -----------------------------------------------------------------------------------


def js_literal(value: object) -> str:
    """`value` as a JavaScript literal that is safe inside an inline <script>."""
    text = json.dumps(value)
    for raw, escaped in (("<", "\\u003c"), (">", "\\u003e"), ("&", "\\u0026")):
        text = text.replace(raw, escaped)
    return text


def find_built(relative: str) -> str:
    """A program of the usual build folders (the test build first), or the empty text."""
    for build in ("build-test", "build-e2e", "build"):
        candidate = SOURCE_DIR / build / relative
        if os.access(candidate, os.X_OK):
            return str(candidate)
    return ""


# Namespace ---------------------------------------------------------------------------------


def in_namespace() -> bool:
    return os.environ.get(_NAMESPACE_MARK) == str(os.getpid())


def namespace_ready() -> bool:
    return in_namespace() and getattr(enter_namespace, "_prepared", False)


def enter_namespace() -> None:
    """Re-executes this process (same command line) in new network and mount namespaces,
    then prepares them. Does nothing when already done for this process. The command line
    must be re-runnable: a script read from standard input is not."""
    if in_namespace():
        if not getattr(enter_namespace, "_prepared", False):
            _prepare_namespace()
            setattr(enter_namespace, "_prepared", True)
        return
    unshare = shutil.which("unshare")
    if unshare is None:
        raise RuntimeError("the e2e tests need unshare (util-linux)")
    with open("/proc/self/cmdline", "rb") as f:
        argv = f.read().split(b"\0")[:-1]
    flags = "-nm" if os.geteuid() == 0 else "-rnm"
    # unshare(1) execs in place, so the pid after the exec is this pid.
    os.environ[_NAMESPACE_MARK] = str(os.getpid())
    sys.stdout.flush()
    sys.stderr.flush()
    os.execv(unshare, [unshare, flags, "--", sys.executable, *argv[1:]])


def _prepare_namespace() -> None:
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=10)
    # glibc's AI_ADDRCONFIG ignores 127.0.0.1, so with loopback alone the engine's
    # IPv4 lookups (AF_INET + AI_ADDRCONFIG) answer "Name or service not known" for every
    # name from /etc/hosts. A second loopback address counts as configured IPv4.
    subprocess.run(
        ["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"], check=True, timeout=10
    )
    x11 = Path("/tmp/.X11-unix")
    if not x11.is_dir():
        x11.mkdir(mode=0o1777, exist_ok=True)
        os.chmod(x11, 0o1777)
    subprocess.run(
        ["mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "tamzo-x11", str(x11)],
        check=True,
        timeout=10,
    )
    # Xvfb compiles its keymap to XKM_OUTPUT_DIR/server-DISPLAY.xkm (else /tmp when that is
    # not writable): every test uses :99, so each namespace gets a private one.
    xkb = Path("/var/lib/xkb")
    if xkb.is_dir():
        subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "mode=0755,size=4m", "tamzo-xkb", str(xkb)],
            check=True,
            timeout=10,
        )
    folder = tempfile.mkdtemp(prefix="tamzo-e2e-hosts.")
    hosts = Path(folder) / "hosts"
    hosts.write_text("".join(f"127.0.0.1\t{name}\n" for name in TEST_HOSTS), encoding="ascii")
    subprocess.run(["mount", "--bind", str(hosts), "/etc/hosts"], check=True, timeout=10)

    def cleanup() -> None:
        subprocess.run(["umount", "/etc/hosts"], check=False, timeout=10)
        shutil.rmtree(folder, ignore_errors=True)

    atexit.register(cleanup)


# Windows -----------------------------------------------------------------------------------


@dataclasses.dataclass(frozen=True)
class Window:
    id: str
    pid: Optional[int]
    net_wm_name: Optional[str]
    wm_name: Optional[str]
    wm_class: tuple[str, ...]
    state: tuple[str, ...]  # atoms in _NET_WM_STATE
    width: int
    height: int
    mapped: bool

    @property
    def title(self) -> Optional[str]:
        return self.net_wm_name if self.net_wm_name is not None else self.wm_name


def _x_env() -> dict[str, str]:
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": DISPLAY, "LANG": "C.UTF-8"}


def _x_tool(args: Sequence[str]) -> Optional[str]:
    try:
        done = subprocess.run(
            args, env=_x_env(), capture_output=True, text=True, timeout=10, check=False
        )
    except subprocess.TimeoutExpired:
        return None
    return done.stdout if done.returncode == 0 else None


def _hex_bytes(line: str) -> bytes:
    return bytes(int(h, 16) for h in re.findall(r"0x([0-9a-fA-F]+)", line))


def read_window(window_id: str) -> Optional[Window]:
    """The properties of one window, or None when it went away."""
    props = _x_tool(
        ["xprop", "-id", window_id, "-notype", "-f", "_NET_WM_NAME", "8x", "-f", "WM_NAME", "8x"]
        + ["-f", "WM_CLASS", "8x", "_NET_WM_PID", "_NET_WM_NAME", "WM_NAME", "WM_CLASS"]
        + ["_NET_WM_STATE"]
    )
    info = _x_tool(["xwininfo", "-id", window_id])
    if props is None or info is None:
        return None
    values: dict[str, str] = {}
    for line in props.splitlines():
        name, sep, value = line.partition(" = ")
        if sep:
            values[name.strip()] = value.strip()

    def text(name: str) -> Optional[str]:
        if name not in values:
            return None
        return _hex_bytes(values[name]).decode("utf-8", "replace")

    pid = values.get("_NET_WM_PID")
    wm_class = _hex_bytes(values.get("WM_CLASS", "")).split(b"\0")
    width = re.search(r"Width:\s*(\d+)", info)
    height = re.search(r"Height:\s*(\d+)", info)
    return Window(
        id=window_id,
        pid=int(pid) if pid and pid.isdigit() else None,
        net_wm_name=text("_NET_WM_NAME"),
        wm_name=text("WM_NAME"),
        wm_class=tuple(c.decode("utf-8", "replace") for c in wm_class if c),
        state=tuple(s.strip() for s in values.get("_NET_WM_STATE", "").split(",") if s.strip()),
        width=int(width.group(1)) if width else 0,
        height=int(height.group(1)) if height else 0,
        mapped="Map State: IsViewable" in info,
    )


def top_level_windows() -> list[Window]:
    """Every child of the root window (there is no window manager, so no frames)."""
    tree = _x_tool(["xwininfo", "-root", "-children"])
    if tree is None:
        return []
    ids = re.findall(r"^\s+(0x[0-9a-fA-F]+)\s", tree, flags=re.M)
    return [w for w in (read_window(i) for i in ids) if w is not None]


# Programs ----------------------------------------------------------------------------------


def _wait_until(check: Callable[[], object], timeout: float, step: float = 0.1) -> object:
    """The first truthy result of check(), or the last (falsy) one after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(step)


def _group_alive(pgid: int) -> bool:
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def _processes_with_env(name: str, value: str) -> list[int]:
    """The processes of this user (but this one) whose environment sets `name` to `value`."""
    wanted = f"{name}={value}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if wanted in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def _end_detached(runtime_dir: Optional[str], timeout: float = 5.0) -> None:
    """Ends what a run left behind in sessions of their own (a detached speaking spd-say,
    the speech dispatcher it started): they carry the run's private XDG_RUNTIME_DIR."""
    if not runtime_dir:
        return
    for pid in _processes_with_env("XDG_RUNTIME_DIR", runtime_dir):
        try:
            os.kill(pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    _wait_until(lambda: not _processes_with_env("XDG_RUNTIME_DIR", runtime_dir), timeout)


def _kill_group(popen: subprocess.Popen, timeout: float) -> Optional[int]:
    """Ends the process group of `popen` (the engine's helper processes included):
    SIGTERM, then SIGKILL for whatever is left after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(popen.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            popen.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
        if _wait_until(lambda: not _group_alive(popen.pid), max(0.0, deadline - time.monotonic())):
            break
        deadline = time.monotonic() + 5.0
    return popen.poll()


@dataclasses.dataclass
class Program:
    """One run of a program with its own profile folder."""

    name: str
    argv: list[Arg]
    env: dict[str, str]
    folder: Path
    popen: subprocess.Popen
    start_time: float  # time.monotonic() just before the process was started

    @property
    def pid(self) -> int:
        return self.popen.pid

    @property
    def stderr_path(self) -> Path:
        return self.folder / "stderr.txt"

    @property
    def stand_in_log(self) -> Path:
        return self.folder / "stand-ins.log"

    def alive(self) -> bool:
        return self.popen.poll() is None

    def stderr(self) -> str:
        try:
            return self.stderr_path.read_text(encoding="utf-8", errors="replace")
        except OSError:
            return ""

    def stderr_tail(self, lines: int = 30) -> str:
        return "\n".join(self.stderr().splitlines()[-lines:])

    def windows(self, mapped_only: bool = True) -> list[Window]:
        """The program's own top-level windows (by _NET_WM_PID), mapped ones by default."""
        return [
            w for w in top_level_windows() if w.pid == self.pid and (w.mapped or not mapped_only)
        ]

    def wait_for_window(
        self, predicate: Callable[[Window], bool] = lambda w: True, timeout: float = 15.0
    ) -> Optional[Window]:
        def check() -> Optional[Window]:
            return next((w for w in self.windows() if predicate(w)), None)

        return _wait_until(check, timeout, step=0.2)  # type: ignore[return-value]

    def stand_in_calls(self) -> list[tuple[str, list[str]]]:
        """The calls the stand-ins recorded: (program name, arguments) in order."""
        try:
            lines = self.stand_in_log.read_text(encoding="utf-8", errors="replace").split("\n")
        except OSError:
            return []
        calls: list[tuple[str, list[str]]] = []
        args: list[str] = []
        for line in lines:
            if line.startswith("---- "):
                calls.append((line[5:], args))
                args = []
            elif line or args:
                args.append(line)
        return calls

    def calls_of(
        self,
        name: str,
        until: Callable[[list[list[str]]], bool] = lambda calls: True,
        timeout: float = 10.0,
    ) -> list[list[str]]:
        """The argument vectors that the stand-in `name` recorded, once `until` holds for them
        or `timeout` seconds have passed: what the shell starts detached is not waited for."""
        deadline = time.monotonic() + timeout
        while True:
            calls = [args for called, args in self.stand_in_calls() if called == name]
            if until(calls) or time.monotonic() > deadline:
                return calls
            time.sleep(0.05)

    def stop(self, timeout: float = 5.0) -> Optional[int]:
        code = _kill_group(self.popen, timeout)
        _end_detached(self.env.get("XDG_RUNTIME_DIR"))
        return code

    def describe(self) -> str:
        status = "running" if self.alive() else f"exited with {self.popen.returncode}"
        return f"{self.name} {self.argv[1:]!r} ({status}); stderr tail:\n{self.stderr_tail()}"


def _pdeathsig_prefix() -> list[str]:
    setpriv = shutil.which("setpriv")
    return [setpriv, "--pdeathsig", "KILL", "--"] if setpriv else []


WITH_KEYRING = SOURCE_DIR / "tools" / "with-keyring.sh"


class Keyring:
    """A private D-Bus session whose Secret Service is an unlocked gnome-keyring
    (tools/with-keyring.sh), alive until stop(). Programs reach it through env();
    secret-tool stands in for the maker's other apps that read and write its items."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder
        self.address = ""
        self._popen: Optional[subprocess.Popen] = None

    def start(self, timeout: float = 20.0) -> "Keyring":
        self.folder.mkdir(parents=True, exist_ok=True)
        address_file = self.folder / "bus-address"
        # The session lives as long as the command; the command writes the bus address and
        # then waits to be ended with its process group.
        script = (
            'printf "%s" "$DBUS_SESSION_BUS_ADDRESS" >"$0.part" && mv "$0.part" "$0" && '
            "exec sleep 2147483647"
        )
        log = open(self.folder / "keyring.log", "wb")
        try:
            self._popen = subprocess.Popen(
                [*_pdeathsig_prefix(), str(WITH_KEYRING), "sh", "-c", script, str(address_file)],
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMPDIR": str(self.folder)},
                start_new_session=True,
            )
        finally:
            log.close()
        popen = self._popen
        _wait_until(lambda: address_file.exists() or popen.poll() is not None, timeout)
        if not address_file.exists():
            text = (self.folder / "keyring.log").read_text(errors="replace")
            self.stop()
            raise RuntimeError(f"the keyring did not start:\n{text}")
        self.address = address_file.read_text(encoding="utf-8")
        return self

    def env(self) -> dict[str, str]:
        """What a program needs to reach this keyring."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def _tool(
        self, args: Sequence[str], secret: Optional[str] = None
    ) -> subprocess.CompletedProcess:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **self.env()}
        return subprocess.run(
            ["secret-tool", *args],
            input=secret,
            env=env,
            capture_output=True,
            text=True,
            timeout=20,
            check=False,
        )

    @staticmethod
    def _pairs(attributes: Mapping[str, str]) -> list[str]:
        return [text for pair in attributes.items() for text in pair]

    def store(self, attributes: Mapping[str, str], secret: str, label: str = "planted") -> None:
        done = self._tool(["store", f"--label={label}", *self._pairs(attributes)], secret)
        if done.returncode != 0:
            raise RuntimeError(f"secret-tool store failed: {done.stderr}")

    def lookup(self, attributes: Mapping[str, str]) -> Optional[str]:
        """The secret of the item with these attributes; None when there is none."""
        done = self._tool(["lookup", *self._pairs(attributes)])
        return done.stdout if done.returncode == 0 else None

    def stop(self) -> None:
        if self._popen is not None:
            _kill_group(self._popen, 5.0)
            self._popen = None


class Session:
    """Xvfb on :99, the HTTPS test server and the programs of one test, in one temp folder."""

    def __init__(
        self,
        *,
        ports: Iterable[int] = (443,),
        serve: bool = True,
        deadline: Optional[float] = None,
        display: bool = True,
    ) -> None:
        self.ports = list(ports)
        self.serve = serve
        self.display = display
        self.deadline = deadline
        self.folder = Path(tempfile.mkdtemp(prefix="tamzo-e2e."))
        self.server: Optional[test_server.TestServer] = None
        self.programs: list[Program] = []
        self._xvfb: Optional[subprocess.Popen] = None
        self._old_alarm: object = None
        self._runs = 0
        self._keyrings: list[Keyring] = []

    @staticmethod
    def certificate() -> tuple[str, str]:
        cert = os.environ.get("TAMZO_TEST_CA", "")
        if not cert or not os.path.isfile(cert):
            raise RuntimeError("TAMZO_TEST_CA must name the test certificate (cert.pem)")
        key = os.path.join(os.path.dirname(cert), "key.pem")
        if not os.path.isfile(key):
            raise RuntimeError(f"no key.pem beside {cert}")
        return cert, key

    def start(self) -> "Session":
        if not namespace_ready():
            raise RuntimeError("call harness.enter_namespace() first")
        try:
            if self.deadline:
                self._arm_deadline(self.deadline)
            if self.display:
                self._start_xvfb()
            if self.serve:
                cert, key = self.certificate()
                self.server = test_server.TestServer(
                    cert, key, ports=self.ports, log_path=str(self.folder / "server.log")
                ).start()
        except BaseException:
            self.stop()
            raise
        return self

    def _arm_deadline(self, seconds: float) -> None:
        def expired(signum: int, frame: object) -> None:
            raise TimeoutError(f"the e2e test ran past its deadline of {seconds:.0f} s")

        self._old_alarm = signal.signal(signal.SIGALRM, expired)
        signal.setitimer(signal.ITIMER_REAL, seconds)

    def _start_xvfb(self) -> None:
        read_end, write_end = os.pipe()
        log = open(self.folder / "xvfb.log", "wb")
        try:
            self._xvfb = subprocess.Popen(
                _pdeathsig_prefix()
                + ["Xvfb", DISPLAY, "-noreset", "-screen", "0", "1920x1080x24"]
                + ["-nolisten", "tcp", "-nolock", "-displayfd", str(write_end)],
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                pass_fds=(write_end,),
                start_new_session=True,
                env=_x_env(),
            )
        finally:
            os.close(write_end)
            log.close()
        answer = b""
        try:
            # Xvfb writes the display number, then a newline, once it accepts connections;
            # closing the pipe before the newline arrives would make it quit.
            deadline = time.monotonic() + 20.0
            while not answer.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(0.0, remaining))
                chunk = os.read(read_end, 64) if ready else b""
                if not chunk:
                    break
                answer += chunk
        finally:
            os.close(read_end)
        if not answer.endswith(b"\n"):
            log_text = (self.folder / "xvfb.log").read_text(errors="replace")
            raise RuntimeError(f"Xvfb did not start:\n{log_text}")

    def program_env(
        self,
        folder: Path,
        *,
        lang: Optional[str] = "C.UTF-8",
        stand_ins: Sequence[str] = (),
        path_dirs: Sequence[Union[str, Path]] = (),
        extra: Optional[Mapping[str, Optional[str]]] = None,
        profile: Optional[Path] = None,
    ) -> dict[str, str]:
        """A clean environment for one run; `extra` adds, replaces or (value None) removes.
        The home and XDG folders are made in `profile` (default: `folder`)."""
        dirs = {}
        for name in ("home", "runtime", "cache", "data", "config", "tmp"):
            dirs[name] = (profile or folder) / name
            dirs[name].mkdir(mode=0o700, parents=True, exist_ok=True)
        os.chmod(dirs["runtime"], 0o700)
        path = [str(d) for d in path_dirs]
        if stand_ins:
            bin_dir = folder / "stand-ins"
            bin_dir.mkdir(exist_ok=True)
            for name in stand_ins:
                source = STAND_INS_DIR / name
                if not os.access(source, os.X_OK):
                    raise RuntimeError(f"no stand-in {source}")
                (bin_dir / name).symlink_to(source)
            path.insert(0, str(bin_dir))
        path.append(os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"))
        env = {
            "PATH": os.pathsep.join(path),
            "HOME": str(dirs["home"]),
            "XDG_RUNTIME_DIR": str(dirs["runtime"]),
            "XDG_CACHE_HOME": str(dirs["cache"]),
            "XDG_DATA_HOME": str(dirs["data"]),
            "XDG_CONFIG_HOME": str(dirs["config"]),
            "TMPDIR": str(dirs["tmp"]),
            "NO_AT_BRIDGE": "1",
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={folder}/no-bus",
            "DISPLAY": DISPLAY,
            "TAMZO_STANDIN_LOG": str(folder / "stand-ins.log"),
        }
        if lang is not None:
            env["LANG"] = lang
        for name in PASSED_THROUGH:
            if name in os.environ:
                env[name] = os.environ[name]
        for name, value in (extra or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def run(
        self,
        args: Sequence[Arg] = (),
        *,
        program: Optional[Union[str, Path]] = None,
        lang: Optional[str] = "C.UTF-8",
        stand_ins: Sequence[str] = (),
        path_dirs: Sequence[Union[str, Path]] = (),
        env: Optional[Mapping[str, Optional[str]]] = None,
        profile: Optional[Path] = None,
    ) -> Program:
        """Starts `program` (default: $TAMZO_SHELL) with `args` and a fresh profile, or the
        home and XDG folders kept in `profile` (the folder of an earlier run, say)."""
        path = str(program or os.environ.get("TAMZO_SHELL", ""))
        if not path or not os.access(path, os.X_OK):
            raise RuntimeError(f"no program to run: {path!r} (set TAMZO_SHELL)")
        self._runs += 1
        folder = self.folder / f"run-{self._runs}"
        folder.mkdir()
        run_env = self.program_env(
            folder, lang=lang, stand_ins=stand_ins, path_dirs=path_dirs, extra=env,
            profile=profile,
        )
        argv: list[Arg] = [path, *args]
        out = open(folder / "stdout.txt", "wb")
        err = open(folder / "stderr.txt", "wb")
        try:
            start_time = time.monotonic()
            popen = subprocess.Popen(
                [*_pdeathsig_prefix(), *argv],
                stdin=subprocess.DEVNULL,
                stdout=out,
                stderr=err,
                env=run_env,
                cwd=folder,
                start_new_session=True,
            )
        finally:
            out.close()
            err.close()
        program_run = Program(Path(path).name, argv, run_env, folder, popen, start_time)
        self.programs.append(program_run)
        return program_run

    def start_keyring(self) -> Keyring:
        """A keyring of its own for this session (see Keyring), stopped with the session."""
        keyring = Keyring(self.folder / f"keyring-{len(self._keyrings) + 1}")
        self._keyrings.append(keyring)
        return keyring.start()

    def diagnostics(self) -> str:
        return "\n".join(p.describe() for p in self.programs)

    def stop(self) -> None:
        """Ends everything this session started; safe to call more than once."""
        try:
            for program in self.programs:
                program.stop()
            for keyring in self._keyrings:
                keyring.stop()
            self._keyrings.clear()
            if self.server is not None:
                self.server.stop()
                self.server = None
            if self._xvfb is not None:
                _kill_group(self._xvfb, 5.0)
                self._xvfb = None
        finally:
            if self._old_alarm is not None:
                signal.setitimer(signal.ITIMER_REAL, 0)
                signal.signal(signal.SIGALRM, self._old_alarm)  # type: ignore[arg-type]
                self._old_alarm = None
            if os.environ.get("TAMZO_E2E_KEEP"):
                print(f"kept {self.folder}", file=sys.stderr)
            else:
                shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self) -> "Session":
        return self.start()

    def __exit__(self, *exc: object) -> None:
        self.stop()


# Tests -------------------------------------------------------------------------------------


def each(cases: Sequence[object], label: Callable[[object], object] = lambda case: case):
    """Marks a test method of an E2ETestCase to be made into one test per case of `cases`
    (a tuple case is passed as positional arguments, anything else as one argument).
    The tests are named METHOD_INDEX_LABEL, so each can run (and time out) on its own."""

    def mark(method: Callable) -> Callable:
        method._tamzo_cases = (tuple(cases), label)  # type: ignore[attr-defined]
        return method

    return mark


def _slug(value: object) -> str:
    text = value.decode("latin-1") if isinstance(value, bytes) else str(value)
    return re.sub(r"[^A-Za-z0-9]+", "_", text).strip("_").lower()[:40] or "case"


def _expand_cases(cls: type) -> None:
    for name, method in list(vars(cls).items()):
        marked = getattr(method, "_tamzo_cases", None)
        if marked is None:
            continue
        delattr(cls, name)
        cases, label = marked
        for index, case in enumerate(cases):
            args = case if isinstance(case, tuple) else (case,)

            def test(self: unittest.TestCase, _method: Callable = method, _args: tuple = args):
                _method(self, *_args)

            test.__name__ = f"{name}_{index}_{_slug(label(case))}"
            test.__doc__ = f"{name}{args!r}"
            setattr(cls, test.__name__, test)


def _exit_on_sigterm() -> None:
    # A terminated test still runs its cleanups.
    def terminated(signum: int, frame: object) -> None:
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, terminated)


class E2ETestCase(unittest.TestCase):
    """Each test gets a started Session in self.session, stopped whatever happens.

    The first E2ETestCase class to run moves the process into its namespaces (importing a
    test module does nothing of the kind, so test lists can be read safely)."""

    ports: Sequence[int] = (443,)
    serve = True
    display = True  # False: no Xvfb (for programs that must work without a display)
    deadline = 45.0  # seconds; CTest's own timeout is the backstop

    def __init_subclass__(cls, **kwargs: object) -> None:
        super().__init_subclass__(**kwargs)
        _expand_cases(cls)

    @classmethod
    def setUpClass(cls) -> None:
        super().setUpClass()
        enter_namespace()

    def setUp(self) -> None:
        _exit_on_sigterm()
        self.session = Session(
            ports=self.ports, serve=self.serve, deadline=self.deadline, display=self.display
        )
        self.addCleanup(self.session.stop)
        self.session.start()

    @property
    def server(self) -> test_server.TestServer:
        assert self.session.server is not None, "this test runs without a server"
        return self.session.server

    def wait_for_report(
        self,
        program: Program,
        predicate: Callable[[test_server.Report], bool] = lambda r: True,
        timeout: float = 20.0,
        what: str = "a report",
    ) -> test_server.Report:
        """The first report since `program` started that satisfies `predicate`; fails the
        test (with the program's stderr) when none arrives in time."""
        report = self.server.wait_for_report(
            lambda r: r.time >= program.start_time and predicate(r), timeout
        )
        if report is None:
            self.fail(f"no {what} within {timeout:.0f} s from {program.describe()}")
        return report
