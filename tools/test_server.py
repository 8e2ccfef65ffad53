#!/usr/bin/env python3
"""HTTPS test server for the shell's end-to-end tests and benchmarks.

One TestServer listens on 127.0.0.1 on one or more ports (one thread per connection) and
serves, for every port alike:
  * routes registered with route(): an exact path or a path prefix mapped to HTML text,
    bytes, or a callable handler(request) -> Response | (status, headers, body);
  * POST /__report: the JSON body is kept as a Report (arrival time on time.monotonic()),
    and tests wait for the reports they expect with wait_for_report();
  * a default page for every other GET (set with set_default()); anything else is 404.

Run as a script to serve pages by hand:
  test_server.py --cert DIR/cert.pem --key DIR/key.pem --port 8443
"""

from __future__ import annotations

import argparse
import dataclasses
import http.server
import json
import socket
import ssl
import sys
import threading
import time
from typing import Any, Callable, Iterable, Mapping, Optional, Union

REPORT_PATH = "/__report"

DEFAULT_PAGE = (
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tamzo test page</title>"
    "</head><body><p>Tamzo test page</p></body></html>"
)


@dataclasses.dataclass(frozen=True)
class Request:
    method: str
    target: str  # the request target as sent: path and query
    path: str  # the target without its query
    headers: Mapping[str, str]  # names in lower case
    body: bytes
    port: int  # the server port that received the request


@dataclasses.dataclass
class Response:
    status: int = 200
    headers: Mapping[str, str] = dataclasses.field(default_factory=dict)
    body: Union[bytes, str] = b""


@dataclasses.dataclass(frozen=True)
class Report:
    time: float  # time.monotonic() at arrival
    host: str  # the Host header
    path: str  # the request target of the POST
    port: int
    headers: Mapping[str, str]
    raw: bytes
    data: Any  # the parsed JSON body, or None when it is not JSON

    def get(self, key: str, default: Any = None) -> Any:
        return self.data.get(key, default) if isinstance(self.data, dict) else default


@dataclasses.dataclass(frozen=True)
class RequestRecord:
    time: float
    method: str
    host: str
    target: str
    port: int


Handler = Callable[[Request], Union[Response, tuple]]
Content = Union[str, bytes, Handler, Response]


def _to_response(content: Content, request: Request) -> Response:
    if callable(content):
        result = content(request)
        if isinstance(result, Response):
            return result
        status, headers, body = result
        return Response(status, dict(headers or {}), body)
    if isinstance(content, Response):
        return content
    if isinstance(content, str):
        return Response(200, {"Content-Type": "text/html; charset=utf-8"}, content)
    return Response(200, {"Content-Type": "application/octet-stream"}, bytes(content))


class TestServer:
    """A threaded HTTPS server on 127.0.0.1; usable as a context manager."""

    def __init__(
        self,
        cert: str,
        key: str,
        ports: Iterable[int] = (443,),
        host: str = "127.0.0.1",
        log_path: Optional[str] = None,
    ) -> None:
        self._ports = list(ports)
        self._host = host
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._exact: dict[str, Content] = {}
        self._prefix: dict[str, Content] = {}
        self._default: Optional[Content] = DEFAULT_PAGE
        self._reports: list[Report] = []
        self._requests: list[RequestRecord] = []
        self._log = open(log_path, "a", encoding="utf-8") if log_path else None
        self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._tls.load_cert_chain(cert, key)
        self._tls.set_alpn_protocols(["http/1.1"])
        self._servers: list[_HttpsServer] = []
        self._threads: list[threading.Thread] = []

    # Routes -------------------------------------------------------------------------------

    def route(self, path: str, content: Content, *, prefix: bool = False) -> None:
        """Serves `content` at `path` exactly, or at every path starting with it.

        The path is matched without the query; the longest prefix wins and an exact route
        beats any prefix. A callable gets the Request and returns a Response or a
        (status, headers, body) tuple."""
        with self._lock:
            (self._prefix if prefix else self._exact)[path] = content

    def unroute(self, path: str, *, prefix: bool = False) -> None:
        with self._lock:
            (self._prefix if prefix else self._exact).pop(path, None)

    def set_default(self, content: Optional[Content]) -> None:
        """The answer to a GET that no route matches; None answers 404."""
        with self._lock:
            self._default = content

    def _lookup(self, method: str, path: str) -> Optional[Content]:
        with self._lock:
            if path in self._exact:
                return self._exact[path]
            best = max((p for p in self._prefix if path.startswith(p)), key=len, default=None)
            if best is not None:
                return self._prefix[best]
            return self._default if method in ("GET", "HEAD") else None

    # Reports ------------------------------------------------------------------------------

    def reports(self) -> list[Report]:
        with self._lock:
            return list(self._reports)

    def clear_reports(self) -> None:
        with self._lock:
            self._reports.clear()

    def wait_for_report(
        self, predicate: Callable[[Report], bool] = lambda r: True, timeout: float = 10.0
    ) -> Optional[Report]:
        """The first report (in arrival order) that satisfies `predicate`, or None when none
        arrives within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        seen = 0
        with self._changed:
            while True:
                for report in self._reports[seen:]:
                    if predicate(report):
                        return report
                seen = len(self._reports)
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._changed.wait(min(remaining, 0.5))

    def requests(self) -> list[RequestRecord]:
        with self._lock:
            return list(self._requests)

    def _add_report(self, report: Report) -> None:
        with self._changed:
            self._reports.append(report)
            self._changed.notify_all()

    def _add_request(self, record: RequestRecord) -> None:
        with self._lock:
            self._requests.append(record)

    def log(self, text: str) -> None:
        if self._log:
            with self._lock:
                self._log.write(text.rstrip("\n") + "\n")
                self._log.flush()

    # Life ---------------------------------------------------------------------------------

    @property
    def ports(self) -> list[int]:
        return [s.server_address[1] for s in self._servers] or list(self._ports)

    def start(self) -> "TestServer":
        try:
            for port in self._ports:
                server = _HttpsServer((self._host, port), self)
                thread = threading.Thread(
                    target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True
                )
                thread.start()
                self._servers.append(server)
                self._threads.append(thread)
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self) -> None:
        for server in self._servers:
            server.shutdown()
            server.server_close()
        for thread in self._threads:
            thread.join(timeout=5)
        self._servers.clear()
        self._threads.clear()
        if self._log:
            self._log.close()
            self._log = None

    def __enter__(self) -> "TestServer":
        return self.start()

    def __exit__(self, *exc: object) -> None:
        self.stop()


class _HttpsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False  # the engine keeps connections open; never wait for them
    allow_reuse_address = True

    def __init__(self, address: tuple[str, int], owner: TestServer) -> None:
        self.owner = owner
        super().__init__(address, _Handler)

    def finish_request(self, request: socket.socket, client_address: Any) -> None:
        # The handshake runs on the connection's own thread, never on the accepting one.
        request.settimeout(30)
        try:
            tls = self.owner._tls.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError) as error:
            self.owner.log(f"handshake failed from {client_address}: {error}")
            return
        try:
            _Handler(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request: Any, client_address: Any) -> None:
        self.owner.log(f"error serving {client_address}: {sys.exc_info()[1]!r}")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: _HttpsServer

    def log_message(self, format: str, *args: Any) -> None:  # noqa: A002
        self.server.owner.log(f"{self.address_string()} {format % args}")

    def _request(self) -> Request:
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        headers = {k.lower(): v for k, v in self.headers.items()}
        return Request(
            method=self.command,
            target=self.path,
            path=self.path.split("?", 1)[0],
            headers=headers,
            body=body,
            port=self.server.server_address[1],
        )

    def _serve(self) -> None:
        owner = self.server.owner
        request = self._request()
        arrival = time.monotonic()
        host = request.headers.get("host", "")
        owner._add_request(
            RequestRecord(arrival, request.method, host, request.target, request.port)
        )
        if request.method == "POST" and request.path == REPORT_PATH:
            try:
                data = json.loads(request.body.decode("utf-8"))
            except ValueError:
                data = None
            owner._add_report(
                Report(
                    arrival, host, request.target, request.port, request.headers, request.body, data
                )
            )
            self._send(Response(204, {}, b""))
            return
        content = owner._lookup(request.method, request.path)
        if content is None:
            self._send(Response(404, {"Content-Type": "text/plain"}, "not found\n"))
            return
        try:
            response = _to_response(content, request)
        except Exception as error:  # a broken handler answers 500 and the server goes on
            owner.log(f"handler for {request.target} failed: {error!r}")
            response = Response(500, {"Content-Type": "text/plain"}, "handler failed\n")
        self._send(response)

    def _send(self, response: Response) -> None:
        body = response.body.encode("utf-8") if isinstance(response.body, str) else response.body
        self.send_response(response.status)
        names = {k.lower() for k in response.headers}
        for name, value in response.headers.items():
            self.send_header(name, value)
        if "cache-control" not in names:
            self.send_header("Cache-Control", "no-store")
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = _serve


def main(argv: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="HTTPS test server on 127.0.0.1")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, action="append", help="repeatable; default 8443")
    parser.add_argument("--log", help="request log file (default: none)")
    args = parser.parse_args(argv)
    server = TestServer(args.cert, args.key, args.port or [8443], log_path=args.log)
    with server:
        print(f"serving on 127.0.0.1 ports {server.ports}; Ctrl-C stops", flush=True)
        try:
            seen = 0
            while True:
                time.sleep(0.5)
                for report in server.reports()[seen:]:
                    print(f"report from {report.host}: {report.raw.decode('utf-8', 'replace')}")
                    seen += 1
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
