"""What the IPC and chunk benchmarks share: their bare echo reference and their page."""

from __future__ import annotations

import os
from pathlib import Path

from harness import find_built, js_literal
import test_server

KEY_LENGTH = 32  # hex digits of the shell's invoke key, which the reference's pages copy


def default_reference(shell: str) -> str:
    """The echo reference built beside the shell, else one from the usual build folders."""
    if shell:
        beside = Path(shell).resolve().parent / "bench" / "ipc_echo_reference"
        if os.access(beside, os.X_OK):
            return str(beside)
    return find_built("bench/ipc_echo_reference")


def bench_page(title: str, settings: dict, script: str) -> test_server.Response:
    """A page that runs `script` with `SETTINGS`, cross-origin isolated so that
    performance.now() has fine steps."""
    html = (
        f'<!doctype html>\n<html><head><meta charset="utf-8"><title>{title}</title>\n'
        f"<script>var SETTINGS = {js_literal(settings)};\n{script}</script>\n"
        f"</head><body><p>{title}</p></body></html>\n"
    )
    headers = {
        "Content-Type": "text/html; charset=utf-8",
        "Cross-Origin-Opener-Policy": "same-origin",
        "Cross-Origin-Embedder-Policy": "require-corp",
    }
    return test_server.Response(200, headers, html)
