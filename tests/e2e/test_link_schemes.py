"""Addresses the web engine does not show (mailto:, tel:, a scheme of another program): a
click on such a link starts the desktop's default handler of its scheme and leaves the
page as it is; a navigation that no user asked for starts nothing.

The default handlers are a stand-in program named by a .desktop file and a mimeapps.list
in the run's XDG folders; clicks are real pointer clicks (xdotool). The page reports its
document's time origin every second, so a replaced page (the offline page, say) shows as
reports that stop or change.

Run one test: python3 -m unittest test_link_schemes.LinkSchemesTest
(with TAMZO_SHELL and TAMZO_TEST_CA set).
"""

from __future__ import annotations

import shutil
import time
import unittest

import harness

TITLE_EN = "Fenward Desk"
HANDLER = "uri-handler"
# How long the page must stay after the last navigation: past the offline page's retry.
STAY = 12.0

# (link id, address, where it is clicked in the window, whether a handler starts)
LINKS = (
    ("mail", "mailto:someone@example.test?subject=Hi%20there", (150, 100), True),
    ("zuvi", "zuvi:room/42?x=1", (450, 100), True),
    ("tel", "tel:+98-21-555-0100", (750, 100), False),  # no handler for tel:
    ("blank", "mailto:new@example.test", (150, 320), True),  # target=_blank
)

DESKTOP_FILE = f"""[Desktop Entry]
Type=Application
Name=Test address handler
Exec={HANDLER} %u
MimeType=x-scheme-handler/mailto;x-scheme-handler/zuvi;
NoDisplay=true
"""
MIMEAPPS = """[Default Applications]
x-scheme-handler/mailto=tamzo-test-handler.desktop
x-scheme-handler/zuvi=tamzo-test-handler.desktop
"""


def links_page(script: str = "") -> str:
    links = "".join(
        '<a id="%s" href="%s"%s style="left:%dpx;top:%dpx">%s</a>'
        % (
            link_id,
            address,
            ' target="_blank"' if link_id == "blank" else "",
            x - 150,
            y - 100,
            link_id,
        )
        for link_id, address, (x, y), _ in LINKS
    )
    return """<!doctype html><html><head><meta charset="utf-8"><title>links</title>
<style>html,body{margin:0;height:100%%}
a{position:fixed;display:block;width:300px;height:200px;background:#ccc}</style>
</head><body>%s<script>
var origin = performance.timeOrigin;
function report(kind, extra) {
  fetch('/__report', {method: 'POST',
    body: JSON.stringify(Object.assign({kind: kind, origin: origin}, extra || {}))});
}
document.addEventListener('click', function (event) { report('click', {id: event.target.id}); });
report('load');
setInterval(function () { report('alive'); }, 1000);
%s
</script></body></html>""" % (links, script)


class LinkSchemesTest(harness.E2ETestCase):
    def run_with_handlers(self, page: str) -> harness.Program:
        profile = self.session.folder / "profile"
        applications = profile / "data" / "applications"
        applications.mkdir(parents=True)
        (applications / "tamzo-test-handler.desktop").write_text(DESKTOP_FILE, "utf-8")
        (profile / "config").mkdir(parents=True)
        (profile / "config" / "mimeapps.list").write_text(MIMEAPPS, "utf-8")
        self.server.set_default(page)
        return self.session.run(stand_ins=[HANDLER], profile=profile)

    def handler_calls(self, program: harness.Program) -> list[list[str]]:
        return program.calls_of(HANDLER)

    def assert_page_stayed(self, program: harness.Program, since: float) -> None:
        """The first document reports for STAY seconds after `since`, and no other came."""
        self.wait_for_report(
            program,
            lambda r: r.get("kind") == "alive" and r.time >= since + STAY,
            timeout=STAY + 5.0,
            what=f"report {STAY:.0f} s after the last navigation",
        )
        reports = [r for r in self.server.reports() if r.time >= program.start_time]
        self.assertEqual([r.get("kind") for r in reports].count("load"), 1, program.describe())
        origins = {r.get("origin") for r in reports}
        self.assertEqual(len(origins), 1, f"documents: {origins}")
        self.assertTrue(program.alive(), program.describe())
        self.assertEqual([w.title for w in program.windows()], [TITLE_EN])

    @unittest.skipUnless(shutil.which("xdotool"), "needs xdotool")
    def test_clicks_start_the_handler_and_keep_the_page(self) -> None:
        program = self.run_with_handlers(links_page())
        self.wait_for_report(program, lambda r: r.get("kind") == "load", what="load report")
        window = program.wait_for_window(lambda w: w.title == TITLE_EN)
        self.assertIsNotNone(window, program.describe())
        expected: list[list[str]] = []
        for link_id, address, (x, y), handled in LINKS:
            clicked_after = time.monotonic()
            done = harness._x_tool(
                ["xdotool", "mousemove", "--window", window.id, str(x), str(y), "click", "1"]
            )
            self.assertIsNotNone(done, "xdotool failed")
            self.wait_for_report(
                program,
                lambda r: r.get("kind") == "click"
                and r.get("id") == link_id
                and r.time >= clicked_after,
                timeout=10.0,
                what=f"click on {link_id}",
            )
            if handled:
                expected.append([address])
            calls = harness._wait_until(
                lambda: len(self.handler_calls(program)) >= len(expected), 10.0
            )
            self.assertTrue(calls, f"{link_id}: {self.handler_calls(program)}")
        last = time.monotonic()
        self.assert_page_stayed(program, last)
        self.assertEqual(self.handler_calls(program), expected)

    def test_navigations_without_a_gesture_start_nothing(self) -> None:
        script = """
setTimeout(function () { location = "mailto:script@example.test"; }, 200);
setTimeout(function () { location.href = "zuvi:room/1"; }, 400);
setTimeout(function () { window.open("mailto:open@example.test"); }, 600);
setTimeout(function () { location.assign("tel:+1"); report('navigated'); }, 800);
"""
        program = self.run_with_handlers(links_page(script))
        navigated = self.wait_for_report(
            program, lambda r: r.get("kind") == "navigated", what="navigated report"
        )
        self.assert_page_stayed(program, navigated.time)
        self.assertEqual(self.handler_calls(program), [])


if __name__ == "__main__":
    unittest.main()
