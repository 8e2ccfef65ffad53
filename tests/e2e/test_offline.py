"""The offline page of the real shell: shown while the server is down, and left by itself
for the start address once the server is up.

The offline page cannot report to a server that is not there, so the test looks at the
window instead: its background colour is the page's, and the page it loads on its own
after the server starts is the start address, exactly as typed.

Run one test: python3 -m unittest test_offline.OfflinePageTest
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import ctypes
import ctypes.util
import time
import unittest
from typing import Callable, Optional, Sequence

import harness
from harness import PANEL_ADDRESS
import test_server

TITLE_EN = "Fenward Desk"
OFFLINE_BACKGROUND = (0x0B, 0x12, 0x20)
# The page retries every 10 s; the bound leaves room for the load itself.
RETRY_BOUND = 12.0

REPORT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;background:#fff}</style>
<script>
fetch('/__report', {method: 'POST', body: JSON.stringify({
  kind: 'online', href: location.href, panel: window.__TZ_PANEL_URL})});
</script>
<title>online</title></head><body><p>online</p></body></html>
"""

# (arguments, port of the start address, request target of the start address, its href)
CASES = (
    ((), 443, "/app/fenwardesk?standalone=1&sv=1.0.0.11", PANEL_ADDRESS),
    (
        ('https://localhost:8443/p?q=%22a"b\\c</script>\u2028&x=1#h',),
        8443,
        "/p?q=%22a%22b\\c%3C/script%3E%E2%80%A8&x=1",
        "https://localhost:8443/p?q=%22a%22b\\c%3C/script%3E%E2%80%A8&x=1#h",
    ),
)


# Reading one pixel of a window through Xlib -------------------------------------------------


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the colour masks.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong),
        ("blue_mask", ctypes.c_ulong),
    ]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# An X error (the window went away, say) is an answer of None, never the end of the test.
_ignore_x_errors = _ERROR_HANDLER(lambda display, event: 0)


def _xlib() -> ctypes.CDLL:
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    lib.XSetErrorHandler.restype = ctypes.c_void_p
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
    ]
    lib.XGetPixel.restype = ctypes.c_ulong
    lib.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
    lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    return lib


def _channel(pixel: int, mask: int) -> int:
    if mask == 0:
        return 0
    shift = (mask & -mask).bit_length() - 1
    value = (pixel & mask) >> shift
    top = mask >> shift
    return value * 255 // top


def window_pixel(window_id: str, x: int, y: int) -> Optional[tuple[int, int, int]]:
    """The colour (r, g, b) of one pixel of a mapped window, or None."""
    lib = _xlib()
    lib.XSetErrorHandler(_ignore_x_errors)
    display = lib.XOpenDisplay(harness.DISPLAY.encode())
    if not display:
        return None
    try:
        all_planes = (1 << (8 * ctypes.sizeof(ctypes.c_ulong))) - 1
        z_pixmap = 2
        image = lib.XGetImage(display, int(window_id, 16), x, y, 1, 1, all_planes, z_pixmap)
        if not image:
            return None
        try:
            pixel = lib.XGetPixel(image, 0, 0)
            fields = image.contents
            return (
                _channel(pixel, fields.red_mask),
                _channel(pixel, fields.green_mask),
                _channel(pixel, fields.blue_mask),
            )
        finally:
            lib.XDestroyImage(image)
    finally:
        lib.XCloseDisplay(display)


# Tests ------------------------------------------------------------------------------------


class OfflinePageTest(harness.E2ETestCase):
    serve = False  # the server starts in the test, once the offline page is up
    deadline = 50.0

    def start_server(self, port: int) -> test_server.TestServer:
        cert, key = harness.Session.certificate()
        server = test_server.TestServer(
            cert, key, ports=[port], log_path=str(self.session.folder / "server.log")
        )
        server.set_default(REPORT_PAGE)
        server.start()
        self.addCleanup(server.stop)
        return server

    def wait_for_colour(
        self, window: harness.Window, wanted: Callable[[tuple[int, int, int]], bool],
        timeout: float,
    ) -> Optional[tuple[int, int, int]]:
        """The first colour of a point of the page (away from the centred text) that
        `wanted` accepts, or None."""

        def check() -> Optional[tuple[int, int, int]]:
            colour = window_pixel(window.id, 8, 8)
            return colour if colour is not None and wanted(colour) else None

        return harness._wait_until(check, timeout, step=0.2)  # type: ignore[return-value]

    @harness.each(CASES, label=lambda case: case[2])
    def test_offline_page_then_start_address(
        self, args: Sequence[str], port: int, target: str, href: str
    ) -> None:
        program = self.session.run(list(args))
        window = program.wait_for_window(lambda w: w.title == TITLE_EN)
        if window is None:
            self.fail(f"no main window: {program.windows()} {program.describe()}")

        shown = self.wait_for_colour(window, lambda c: c == OFFLINE_BACKGROUND, 15.0)
        self.assertEqual(shown, OFFLINE_BACKGROUND, f"{window_pixel(window.id, 8, 8)}")
        self.assertTrue(program.alive(), program.describe())
        self.assertEqual([w.title for w in program.windows()], [TITLE_EN])

        server = self.start_server(port)
        up = time.monotonic()
        loaded = harness._wait_until(
            lambda: next(
                (r for r in server.requests() if r.method == "GET" and r.target == target), None
            ),
            RETRY_BOUND,
        )
        if loaded is None:
            seen = [(r.method, r.target) for r in server.requests()]
            self.fail(f"no GET {target} within {RETRY_BOUND:.0f} s of the server: {seen}")
        self.assertLessEqual(loaded.time - up, RETRY_BOUND)

        report = server.wait_for_report(lambda r: r.get("kind") == "online", 15.0)
        self.assertIsNotNone(report, program.describe())
        self.assertEqual(report.data["href"], href, report.data)
        self.assertEqual(report.data["panel"], args[0] if args else PANEL_ADDRESS, report.data)
        # The dark background was the offline page: it is gone with it.
        left = self.wait_for_colour(window, lambda c: c != OFFLINE_BACKGROUND, 10.0)
        self.assertIsNotNone(left, "the offline page stayed")


if __name__ == "__main__":
    unittest.main()
