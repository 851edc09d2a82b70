"""zq-scores' HTTP front as a hostile internet meets it: real sockets on 127.0.0.x, requests
without end, heads without end, slow clients, pipelined requests, many connections from one
client, a proxy and a client pretending to be one, and a stop with a request in flight.

    front_test.py CASE ZQ_SCORES ZQ GAME_DIR REPLAYS_DIR
"""
import base64
import hashlib
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time

import scores_harness
from scores_harness import Server, TempDir, request, request_from, short_replay

CASE, BINARY, ZQ, GAME_DIR, REPLAYS = sys.argv[1:6]
scores_harness.GAME_DATA = GAME_DIR

MIB = 1024 * 1024
INLINE_SCRIPT = "window.zqSiteFiles = {};"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def connect(server, source="127.0.0.1", timeout=10):
    return socket.create_connection(("127.0.0.1", server.port), timeout=timeout,
                                    source_address=(source, 0))


def read_answer(stream):
    """One answer off a connection: (status, headers, body), or None when it closed first."""
    try:
        line = stream.readline()
    except (ConnectionResetError, socket.timeout):
        return None
    if not line:
        return None
    status = int(line.split()[1])
    headers = {}
    while True:
        line = stream.readline()
        if line in (b"\r\n", b"\n", b""):
            break
        name, value = line.decode("latin-1").split(":", 1)
        headers[name.strip().lower()] = value.strip()
    return status, headers, stream.read(int(headers.get("content-length", 0)))


def exchange(server, data, source="127.0.0.1", answers=1):
    """Sends raw bytes; the answers, in order, then whether the server closed the connection."""
    with connect(server, source) as s:
        s.sendall(data)
        stream = s.makefile("rb")
        got = [read_answer(stream) for _ in range(answers)]
        s.settimeout(3)
        try:
            closed = stream.read(1) == b""
        except (ConnectionResetError, socket.timeout):
            closed = False
        return got, closed


def get(path, headers=()):
    lines = ["GET %s HTTP/1.1" % path, "Host: t"] + list(headers)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def flood(server, head, chunk, total):
    """Sends a head, then `chunk` again and again up to `total` bytes, for as long as the server
    reads; the bytes it took and its answer, if any."""
    sent = 0
    with connect(server, timeout=20) as s:
        answer = []
        reader = threading.Thread(target=lambda: answer.append(read_answer(s.makefile("rb"))))
        reader.start()
        try:
            s.sendall(head)
            while sent < total:
                s.sendall(chunk)
                sent += len(chunk)
        except OSError:
            pass
        reader.join(20)
        return sent, answer[0] if answer else None


def resident_mib(server):
    with open("/proc/%d/status" % server.proc.pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1)) / 1024


def make_site(tmp):
    """A site folder, with a link out of it beside it and a secret outside it."""
    site = os.path.join(tmp, "site")
    os.makedirs(os.path.join(site, "sub"))
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><script>%s</script><script src=\"app.js\"></script>\n"
                % INLINE_SCRIPT)
    with open(os.path.join(site, "app.js"), "w") as f:
        f.write("console.log('ok');\n" * 50)
    with open(os.path.join(tmp, "secret.txt"), "w") as f:
        f.write("secret\n")
    os.symlink(os.path.join(tmp, "secret.txt"), os.path.join(site, "out.txt"))
    os.symlink(os.path.join(site, "app.js"), os.path.join(site, "sub", "in.js"))
    os.mkfifo(os.path.join(site, "pipe.js"))
    return site


def serve(tmp, extra=(), name="runs.db"):
    return Server(BINARY, "sqlite:" + os.path.join(tmp, name), tmp, extra=list(extra),
                  workers=0).start()


def server_log(server):
    with open(os.path.join(server.workdir, "serve-%d.log" % server.port), "rb") as f:
        return f.read().decode("utf-8", "replace")


def test_ceilings(tmp):
    server = serve(tmp, ["--site", make_site(tmp)])
    try:
        replay = short_replay(7).encode()
        run_id = server.submit(replay.decode(), "ranges").json()["id"]
        zqr = "/runs/%d.zqr" % run_id
        before = resident_mib(server)

        # path, headers, expected status, expected body (None: not checked)
        many = ",".join("%d-%d" % (i, i) for i in range(2700))
        ranges = [
            (zqr, ["Range: bytes=" + many], 200, replay),
            (zqr, ["Range: bytes=" + ",".join(["0-%d" % (len(replay) - 1)] * 10)], 200, replay),
            (zqr, ["Range: bytes=0-9"], 206, replay[:10]),
            (zqr, ["Range: bytes=-5"], 206, replay[-5:]),
            (zqr, ["Range: bytes=5-999999"], 206, replay[5:]),
            (zqr, ["Range: bytes=999999-"], 200, replay),
            ("/play/app.js", ["Range: bytes=0-6"], 206, b"console"),
            ("/play/app.js", ["Range: bytes=0-1,3-4"], 200, None),
            ("/play/index.html%00.js", [], 400, None),
            ("/play/../secret.txt", [], 404, None),
            ("/play/%2e%2e/secret.txt", [], 404, None),
            ("/play/sub/..%2f..%2fsecret.txt", [], 404, None),
            ("/play/out.txt", [], 404, None),
            ("/play/pipe.js", [], 404, None),
            ("/play/sub/in.js", [], 200, None),
            ("/play/sub/", [], 404, None),
            ("/healthz", ["X-Filler-%d: %s" % (i, "y" * 100) for i in range(100)], 431, None),
            ("/healthz", ["X-Big: " + "y" * 40000], 431, None),
        ]
        for path, headers, status, body in ranges:
            (answer,), _ = exchange(server, get(path, headers))
            check(answer and answer[0] == status, "%s %s: %s" % (path, headers[:1], answer and
                                                                  answer[:2]))
            if body is not None:
                check(answer[2] == body, "%s %s: %r" % (path, headers[:1], answer[2][:80]))
            check(len(answer[2]) <= max(len(replay), 1000), "%s: an answer past the file" % path)
        (answer,), _ = exchange(server, get("/play/app.js", ["Range: bytes=0-1,3-4"]))
        with open(os.path.join(tmp, "site", "app.js"), "rb") as f:
            check(answer[2] == f.read(), "several ranges: the whole file")

        # Refused before the body is read, and the connection closed: raw request, status.
        refusals = [
            (b"POST /nowhere HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\n0123456789", 413),
            (b"GET /healthz HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\n\r\nbody", 413),
            (b"POST /api/runs?name=x HTTP/1.1\r\nHost: t\r\nContent-Length: %d\r\n\r\n"
             % (2 * MIB), 413),
            (b"POST /api/runs?name=x HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n"
             b"Content-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 400),
            (b"GET /play/app.js HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
             b"5\r\nhello\r\n0\r\n\r\n", 413),
        ]
        for data, status in refusals:
            (answer,), closed = exchange(server, data)
            check(answer and answer[0] == status and closed,
                  "%r: %s, closed %s" % (data[:60], answer and answer[:2], closed))

        # Bodies and heads without end: the server stops reading long before their end.
        hostile = [
            ("200 MiB to no route", b"POST /nowhere HTTP/1.1\r\nHost: t\r\nContent-Length: %d"
             b"\r\n\r\n" % (200 * MIB), b"x" * 65536, 200 * MIB, 413),
            ("200 MiB chunked to no route", b"POST /nowhere HTTP/1.1\r\nHost: t\r\n"
             b"Transfer-Encoding: chunked\r\n\r\n", b"10000\r\n" + b"x" * 65536 + b"\r\n",
             200 * MIB, 413),
            ("200 MiB chunked replay", b"POST /api/runs?name=x HTTP/1.1\r\nHost: t\r\n"
             b"Transfer-Encoding: chunked\r\n\r\n", b"10000\r\n" + b"x" * 65536 + b"\r\n",
             200 * MIB, 413),
            ("20,000 headers of 4 KB", b"GET /healthz HTTP/1.1\r\nHost: t\r\n",
             b"X-Filler: " + b"y" * 4096 + b"\r\n", 20000 * 4108, 431),
        ]
        for what, head, chunk, total, status in hostile:
            sent, answer = flood(server, head, chunk, total)
            check(sent < 32 * MIB, "%s: the server read %d MiB" % (what, sent // MIB))
            check(answer and answer[0] == status, "%s: %s" % (what, answer and answer[:2]))
            check(request(server.base, "GET", "/healthz").status == 200, "healthz after " + what)

        grown = resident_mib(server) - before
        check(grown < 64, "the front grew by %.0f MiB" % grown)
        print("resident growth after the hostile requests: %.1f MiB" % grown)
    finally:
        server.stop()


def test_slow_clients(tmp):
    server = serve(tmp, ["--threads", "2"])
    slow = []
    try:
        # 40 clients (more than the threads, more than one client's connections), each sending
        # its head a byte at a time.
        for n in range(40):
            s = connect(server, "127.0.0.%d" % (10 + n % 5))
            s.sendall(b"G")
            slow.append(s)
        head = b"ET /healthz HTTP/1.1\r\nHost: t\r\nX-Slow: " + b"z" * 100
        started = time.time()
        for i in range(4):
            for s in slow:
                s.sendall(head[i:i + 1])
            time.sleep(1)
            for path in ("/healthz", "/api/board"):
                check(request(server.base, "GET", path, timeout=5).status == 200,
                      "%s while 40 clients are slow" % path)
        # Still sending, never done: each is dropped at its head's deadline.
        dropped = 0
        i = 4
        while time.time() - started < 20 and dropped < len(slow):
            dropped = 0
            for s in slow:
                try:
                    s.sendall(head[i:i + 1])
                    s.settimeout(0.01)
                    dropped += s.recv(1) == b""
                except socket.timeout:
                    pass
                except OSError:
                    dropped += 1
            i += 1
            time.sleep(1)
        check(dropped == len(slow), "%d of %d slow clients still held after %.0f s" %
              (len(slow) - dropped, len(slow), time.time() - started))
    finally:
        for s in slow:
            s.close()
        server.stop()


def test_pipelining(tmp):
    server = serve(tmp, ["--site", make_site(tmp)])
    try:
        ids = [server.submit(short_replay(n), "p%d" % n).json()["id"] for n in range(3)]
        for count in (4, 10):
            paths = []
            for n in range(count):
                paths.append(["/healthz", "/api/runs/%d" % ids[n % 3], "/nowhere",
                              "/runs/%d.zqr" % ids[(n + 1) % 3]][n % 4])
            answers, _ = exchange(server, b"".join(get(p) for p in paths), answers=count)
            for n, (path, answer) in enumerate(zip(paths, answers)):
                check(answer is not None, "%d pipelined: no answer to #%d %s" % (count, n, path))
                status, _, body = answer
                if path == "/healthz":
                    check(status == 200 and body == b"ok\n", "#%d: %s" % (n, answer))
                elif path.startswith("/api/runs/"):
                    check(status == 200 and b'"id":%s' % path.split("/")[-1].encode() in body,
                          "#%d %s: %s" % (n, path, answer))
                elif path.endswith(".zqr"):
                    run = int(path.split("/")[-1].split(".")[0])
                    check(status == 200 and body == short_replay(ids.index(run)).encode(),
                          "#%d %s: %s" % (n, path, answer))
                else:
                    check(status == 404, "#%d %s: %s" % (n, path, answer))

        # One request at a time on a kept-alive connection, each sent once the last answer is
        # read. A file's answer goes out in two writes (its head, then the file): were small
        # writes held back until the client acknowledges the last (Nagle's algorithm, when the
        # socket lacks TCP_NODELAY), each would wait for the client's delayed ACK, some 40 ms,
        # and 20 answers would take 800 ms; they take a few.
        with connect(server) as s:
            stream = s.makefile("rb")
            started = time.perf_counter()
            for n in range(20):
                s.sendall(get("/play/app.js"))
                answer = read_answer(stream)
                check(answer and answer[0] == 200, "kept alive #%d: %s" % (n, answer))
            took = time.perf_counter() - started
        check(took < 0.4, "20 answers on a kept-alive connection took %.0f ms" % (took * 1000))
    finally:
        server.stop()


def held(server, source, count):
    """Opens `count` connections from `source`; those the server answers on, and all of them."""
    conns = [connect(server, source) for _ in range(count)]
    time.sleep(0.3)
    answered = 0
    for s in conns:
        try:
            s.sendall(get("/healthz"))
            s.settimeout(3)
            answer = read_answer(s.makefile("rb"))
            answered += answer is not None and answer[0] == 200
        except OSError:
            pass
    return answered, conns


def test_connection_cap(tmp):
    server = serve(tmp, ["--connections-per-client", "4", "--queued-per-client", "2",
                         "--queue-max", "3"])
    conns = []
    try:
        # The queue caps as `serve` was told (no worker plays the runs): 2 runs waiting per
        # client, 3 in all.
        for n, (source, status) in enumerate([("127.0.0.2", 202), ("127.0.0.2", 202),
                                              ("127.0.0.2", 429), ("127.0.0.3", 202),
                                              ("127.0.0.3", 503)]):
            a = request_from(server.base, "POST", "/api/runs?name=q", short_replay(200 + n),
                             source=source)
            check(a.status == status, "run %d from %s: %d %s, expected %d" %
                  (n, source, a.status, a.body[:100], status))
            if status == 429:
                check(b"has 2 runs waiting" in a.body, "the client's cap named: %s" % a.body)

        answered, opened = held(server, "127.0.0.2", 6)
        conns += opened
        check(answered == 4, "127.0.0.2 holds %d of 6 connections, the cap is 4" % answered)
        answered, opened = held(server, "127.0.0.3", 4)
        conns += opened
        check(answered == 4, "127.0.0.3 holds %d of 4: another client's share" % answered)
        for s in conns[:6]:
            s.close()
        time.sleep(0.5)
        answered, opened = held(server, "127.0.0.2", 4)
        conns += opened
        check(answered == 4, "127.0.0.2 again after closing its own: %d of 4" % answered)

        # A client that opens a connection per request, from as many threads as its share, is
        # never refused for connections it has already let go (the library reports a close only
        # on a later turn of its loop; the count is released with the last answer).
        refused = []

        def one_at_a_time():
            for _ in range(60):
                try:
                    a = request_from(server.base, "GET", "/api/board?limit=1",
                                     source="127.0.0.4")
                    if a.status != 200:
                        refused.append(a.status)
                except OSError as e:
                    refused.append(type(e).__name__)

        threads = [threading.Thread(target=one_at_a_time) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        check(not refused, "a connection per request, 4 at a time: %d of 240 refused (%s)" %
              (len(refused), refused[:5]))
    finally:
        for s in conns:
            s.close()
        server.stop()


def submit_as(server, source, forwarded, n):
    body = short_replay(n).encode()
    data = (b"POST /api/runs?name=px HTTP/1.1\r\nHost: t\r\nX-Forwarded-For: %s\r\n"
            b"Content-Length: %d\r\n\r\n%s" % (forwarded.encode(), len(body), body))
    (answer,), _ = exchange(server, data, source)
    return answer[0] if answer else None


def test_trusted_proxy(tmp):
    server = serve(tmp, ["--trusted-proxy", "127.0.0.1", "--submissions-per-minute", "1",
                         "--connections-per-client", "2"])
    try:
        # One submission a minute per client: the proxy's clients are told apart by the last
        # X-Forwarded-For entry; a peer we do not trust is itself, whatever it writes.
        cases = [
            ("127.0.0.1", "198.51.100.1, 203.0.113.5", 202),
            ("127.0.0.1", "10.0.0.1, 203.0.113.5", 429),
            ("127.0.0.1", " 203.0.113.6 ", 202),
            ("127.0.0.1", "not-an-address", 202),     # the proxy itself
            ("127.0.0.1", "203.0.113.7", 202),
            ("127.0.0.5", "203.0.113.8", 202),        # the peer, 127.0.0.5
            ("127.0.0.5", "203.0.113.9", 429),        # the same peer
        ]
        for n, (source, forwarded, status) in enumerate(cases):
            got = submit_as(server, source, forwarded, 100 + n)
            check(got == status, "from %s as %r: %s, expected %d" % (source, forwarded, got,
                                                                     status))
        log = server_log(server)
        check(re.search(r" 203\.0\.113\.5 POST /api/runs 202 ", log), "the proxy's client logged")
        check(re.search(r" 127\.0\.0\.5 POST /api/runs 202 ", log) and
              " 203.0.113.8 " not in log, "an untrusted peer is logged as itself")
        # The proxy's connections count against no one.
        answered, conns = held(server, "127.0.0.1", 6)
        for s in conns:
            s.close()
        check(answered == 6, "the proxy holds %d of 6 connections" % answered)
    finally:
        server.stop()


def test_stop_log_headers(tmp):
    site = make_site(tmp)
    server = serve(tmp, ["--site", site])
    try:
        # nosniff on every answer; a policy on both pages.
        expected_hash = base64.b64encode(hashlib.sha256(INLINE_SCRIPT.encode()).digest()).decode()
        for path, policy in [("/healthz", None), ("/api/board", None), ("/nowhere", None),
                             ("/", "script-src 'self'"), ("/play/", "'wasm-unsafe-eval'"),
                             ("/play/app.js", None)]:
            a = request(server.base, "GET", path)
            headers = {k.lower(): v for k, v in a.headers.items()}
            check(headers.get("x-content-type-options") == "nosniff", "%s: %s" % (path, headers))
            if policy:
                csp = headers.get("content-security-policy", "")
                check(policy in csp and "unsafe-inline" not in csp, "%s: %r" % (path, csp))
        csp = request(server.base, "GET", "/play/").headers["Content-Security-Policy"]
        check("'sha256-%s'" % expected_hash in csp, "the page's inline script: %r" % csp)

        listen = subprocess.run(["ss", "-ltnH", "sport = :%d" % server.port], capture_output=True,
                                text=True).stdout.split()
        with open("/proc/sys/net/core/somaxconn") as f:
            check(listen[2] == f.read().strip(), "listen backlog %s" % listen[2])

        exchange(server, get("/play/index.html%00.js"))
        log = server_log(server)
        stamp = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z"
        check(re.search(r"^%s 127\.0\.0\.1 GET /healthz 200 3 \d+ms$" % stamp, log, re.M),
              "no log line for /healthz: %s" % log[-500:])
        check(re.search(r"^%s 127\.0\.0\.1 GET /play/index\.html\\x00\.js 400 \d+ \d+ms$" % stamp,
                        log, re.M), "the NUL is escaped in the log: %s" % log[-500:])

        # SIGTERM while a submission's body is on its way: it is answered, then the front ends.
        idle = connect(server)
        idle.sendall(get("/healthz"))
        body = short_replay(500).encode()
        with connect(server) as s:
            s.sendall(b"POST /api/runs?name=late HTTP/1.1\r\nHost: t\r\nContent-Length: %d\r\n"
                      b"\r\n%s" % (len(body), body[:10]))
            time.sleep(0.3)
            stopped = time.time()
            os.kill(server.proc.pid, signal.SIGTERM)
            time.sleep(0.5)
            s.sendall(body[10:])
            answer = read_answer(s.makefile("rb"))
            check(answer and answer[0] == 202, "in flight at SIGTERM: %s" % (answer,))
        try:
            server.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            raise AssertionError("the front did not exit within 5 s of SIGTERM")
        check(time.time() - stopped < 5.5 and server.proc.returncode == 0,
              "exit %s after %.1f s" % (server.proc.returncode, time.time() - stopped))
        idle.close()
    finally:
        server.stop()


if __name__ == "__main__":
    with TempDir() as tmp:
        globals()["test_" + CASE](tmp)
    print(CASE + ": passed")
