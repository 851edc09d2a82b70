#!/usr/bin/env python3
"""The Windows game reaching a score server, under Wine, as a player meets it: a real
`zq-scores serve` on 127.0.0.1 judges a recorded run sent by zq.exe --submit and gives the seed
of the day to zq.exe --daily; a closed port and a server that never answers end with a one-line
reason; and a small server of the test's own answers too much, busy and with a redirect, where
the Windows program must say exactly what the native one says.

  score_server_test.py NATIVE_GAME_DIR WINDOWS_GAME_DIR WINE_PREFIX ZQ_SCORES REPLAYS_DIR

The game runs from a copy of its folder in a temporary folder that is also HOME; Wine runs in the
build's own prefix."""
import http.server
import json
import os
import hashlib
import shutil
import ssl
import struct
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "server", "tests"))
import scores_harness as harness  # noqa: E402

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
ARCHIVES = ("grp_t.dat", "se_t.dat", "map_t.dat", "adt_t.dat")
# Longer than the game's 30 s request timeout: a run still going after this has hung.
HANG_SECONDS = 90
# Past the game's ceiling on an answer (1 MiB).
HUGE_BYTES = 4 * 1024 * 1024
# The seed the test's own servers give as the day's.
DAILY_SEED = 123457
# What an endless answer may have sent before the client stopped it: the ceiling and the two
# sockets' buffers, far short of the 256 MiB a client without a ceiling would take.
ENDLESS_SENT_MAX = 32 * 1024 * 1024


class Game:
    """One program (the native zq or zq.exe under Wine) in a folder of its own with the archives."""

    def __init__(self, command, folder, env):
        self.command, self.folder, self.env = command, folder, env

    def run(self, args, timeout=HANG_SECONDS):
        """(exit code, stdout, stderr), line ends as on the desktop; a hang is a failure."""
        try:
            done = subprocess.run(self.command + args, cwd=self.folder, env=self.env,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, "", "still running after %d s" % timeout
        text = lambda b: b.decode("utf-8", "replace").replace("\r\n", "\n")
        return done.returncode, text(done.stdout), text(done.stderr)


class TestServer(http.server.BaseHTTPRequestHandler):
    """Answers by the first part of the path: what a broken or busy server may send."""

    user_agents = []
    endless_sent = 0
    released = threading.Event()

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.answer()

    def answer(self):
        TestServer.user_agents.append(self.headers.get("User-Agent", ""))
        kind = self.path.split("/")[1]
        try:
            if kind == "declared-huge":
                # Says its size up front: refused without reading it.
                self.send_response(200)
                self.send_header("Content-Length", str(HUGE_BYTES))
                self.end_headers()
                self.wfile.write(b"x" * HUGE_BYTES)
            elif kind == "endless":
                # No length, and no end (HTTP/1.0: the body runs to the close): only the client's
                # ceiling stops it. Bounded here so that a client without one fails, not hangs.
                self.send_response(200)
                self.end_headers()
                TestServer.endless_sent = 0
                for _ in range(64 * HUGE_BYTES // 65536):
                    self.wfile.write(b"{" * 65536)
                    TestServer.endless_sent += 65536
            elif kind == "busy":
                self.reply(503, {"error": "the queue is full"}, [("Retry-After", "7")])
            elif kind == "moved":
                # A client that followed it would ask the same path again, here, and loop.
                self.reply(302, {"error": "moved"}, [("Location", self.path)])
            elif kind == "daily":
                self.reply(200, {"date": "2026-12-14", "seed": DAILY_SEED}, [])
            elif kind == "silent":
                TestServer.released.wait(HANG_SECONDS)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading: what a ceiling does

    def reply(self, status, body, headers):
        data = json.dumps(body).encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, ok, what, result=None):
        if ok:
            print("ok   " + what)
            return
        self.failures += 1
        print("FAIL " + what)
        if result is not None:
            print("     exit %s\n     out: %r\n     err: %r" % result)


def prepare(work, native_dir, windows_dir, wine_prefix):
    """The two programs, each in a folder of its own, with a temporary HOME."""
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    folders = {}
    for side in ("native", "windows"):
        folders[side] = os.path.join(work, side)
        os.makedirs(folders[side])
        for archive in ARCHIVES:
            shutil.copy(os.path.join(native_dir, archive), folders[side])
    for name in os.listdir(windows_dir):
        if name == "zq.exe" or name.lower().endswith(".dll"):
            shutil.copy(os.path.join(windows_dir, name), folders["windows"])
    native = Game([os.path.join(native_dir, "zq")], folders["native"], env)
    windows = Game([WINE_RUN, wine_prefix, "zq.exe"], folders["windows"], env)
    return native, windows


def check_real_server(checks, native, windows, scores, replays, work):
    store = "sqlite:" + os.path.join(work, "scores.db")
    server = harness.Server(scores, store, work).start()
    try:
        run = os.path.join(replays, "stage-01.txt")
        code, out, err = native.run(["--verify", run])
        verdict = json.loads(out)
        checks.expect(verdict.get("status") == "verified", "the native program verifies the run",
                      (code, out, err))
        expected = "verified: score %d, stage %d, rank 1" % (verdict["score"], verdict["stage"])
        result = windows.run(["--submit", run, "--name", "WinPlayer", "--server", server.base])
        checks.expect(result[0] == 0 and result[1].strip() == expected,
                      "zq.exe --submit prints the server's verdict (%s) and ends with 0" % expected,
                      result)
        board = harness.request(server.base, "GET", "/api/board").json()["runs"]
        checks.expect([(r["name"], r["score"], r["status"]) for r in board] ==
                      [("WinPlayer", verdict["score"], "verified")],
                      "the server's board holds the run under the name sent")

        seed = harness.request(server.base, "GET", "/api/daily").json()["seed"]
        result = windows.run(["--daily", "--server", server.base, "--frames", "30", "--headless"])
        checks.expect(result[0] == 0 and
                      "zq: the seed of the day is %d\n" % seed in result[1] + result[2],
                      "zq.exe --daily plays the server's seed of the day (%d)" % seed, result)
    finally:
        server.stop()


def check_no_answer(checks, windows, run):
    """A closed port and a server that never answers: one line, exit 1 (the server cannot be
    reached), and no hang."""
    test_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TestServer)
    threading.Thread(target=test_server.serve_forever, daemon=True).start()
    silent = "http://127.0.0.1:%d/silent" % test_server.server_address[1]
    # Bound, then let go: nothing listens there.
    closed = "http://127.0.0.1:%d" % harness.free_port()
    cases = [
        ("a closed port, --submit", ["--submit", run, "--name", "WinPlayer", "--server", closed],
         "could not connect to 127.0.0.1 port"),
        ("a closed port, --daily", ["--daily", "--server", closed, "--frames", "30",
                                    "--headless"], "could not connect to 127.0.0.1 port"),
        ("a server that never answers", ["--daily", "--server", silent, "--frames", "30",
                                         "--headless"], "within 30 s"),
    ]
    try:
        for what, args, reason in cases:
            result = windows.run(args)
            lines = result[2].splitlines()
            checks.expect(result[0] == 1 and result[1] == "" and len(lines) == 1 and
                          reason in lines[0], "%s: one line saying %r, exit 1" % (what, reason),
                          result)
    finally:
        TestServer.released.set()
        test_server.shutdown()


def check_like_native(checks, native, windows, run):
    """Answers too large, busy and redirected: the Windows program says what the native one says."""
    TestServer.released.clear()
    test_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TestServer)
    threading.Thread(target=test_server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % test_server.server_address[1]
    submit = lambda kind: ["--submit", run, "--name", "WinPlayer", "--server", base + "/" + kind]
    daily = lambda kind: ["--daily", "--server", base + "/" + kind, "--frames", "30", "--headless"]
    cases = [
        ("an answer declared larger than the ceiling", submit("declared-huge"),
         "the server's answer is too large"),
        ("an answer without a length and without an end", daily("endless"),
         "the server's answer is too large"),
        ("an answer without a length, to --submit", submit("endless"),
         "the server's answer is too large"),
        ("a busy server's Retry-After", submit("busy"),
         "busy: the server is busy; try again in 7 s (the queue is full)"),
        ("a redirect, not followed", submit("moved"), "rejected: moved"),
    ]
    try:
        for what, args, said in cases:
            TestServer.user_agents = []
            expected = native.run(args)
            native_agents = set(TestServer.user_agents)
            TestServer.user_agents = []
            result = windows.run(args)
            checks.expect(result == expected and expected[0] != 0 and
                          said in expected[1] + expected[2],
                          "%s: %r, exit %s, as the native program" % (what, said, expected[0]),
                          result)
            checks.expect(set(TestServer.user_agents) == native_agents and
                          len(native_agents) == 1 and next(iter(native_agents)).startswith("zq/"),
                          "%s: the request names the game and its version as the native one's"
                          " (%s)" % (what, sorted(native_agents)))
            if any("endless" in arg for arg in args):
                checks.expect(TestServer.endless_sent <= ENDLESS_SENT_MAX,
                              "%s: read no further than the ceiling and the sockets' buffers"
                              " (%.1f MiB sent)" % (what, TestServer.endless_sent / 1048576))
    finally:
        test_server.shutdown()


def trust_in_prefix(windows, certificate_der, trusted):
    """Adds the test's certificate to (or takes it from) the Root store of the prefix's user, as a
    player's system trusts a board's certificate authority. The key is gone with the temporary
    folder, so a certificate left behind by a killed test vouches for nothing."""
    key = ("HKEY_CURRENT_USER\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" +
           hashlib.sha1(certificate_der).hexdigest().upper())
    if not trusted:
        subprocess.run(windows.command[:2] + ["reg", "delete", key, "/f"], env=windows.env,
                       capture_output=True)
        return
    # A stored certificate: its property 32 (the certificate itself), as Windows serialises it.
    blob = struct.pack("<III", 32, 1, len(certificate_der)) + certificate_der
    reg = os.path.join(windows.folder, "trust.reg")
    with open(reg, "w", newline="\r\n") as f:
        f.write('REGEDIT4\n\n[%s]\n"Blob"=hex:%s\n' % (key, ",".join("%02x" % b for b in blob)))
    subprocess.run(windows.command[:2] + ["reg", "import", "trust.reg"], cwd=windows.folder,
                   env=windows.env, check=True, capture_output=True)


def check_https(checks, windows, work):
    """HTTPS through the system's TLS: a certificate the system does not trust is refused, one it
    trusts is taken, and one for another name is refused."""
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost",
                    "-addext", "keyUsage=critical,digitalSignature,keyEncipherment,keyCertSign"],
                   check=True, capture_output=True)
    with open(cert) as f:
        der = ssl.PEM_cert_to_DER_cert(f.read())
    test_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TestServer)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    test_server.socket = context.wrap_socket(test_server.socket, server_side=True)
    threading.Thread(target=test_server.serve_forever, daemon=True).start()
    port = test_server.server_address[1]
    daily = lambda host: ["--daily", "--server", "https://%s:%d/daily" % (host, port),
                          "--frames", "30", "--headless"]
    try:
        result = windows.run(daily("localhost"))
        checks.expect(result[0] == 1 and result[2].count("\n") == 1 and
                      "no secure connection to localhost port %d (this system refused its certificate" % port
                      in result[2],
                      "https: a certificate the system does not trust is refused", result)
        trust_in_prefix(windows, der, True)
        result = windows.run(daily("localhost"))
        checks.expect(result[0] == 0 and
                      "zq: the seed of the day is %d\n" % DAILY_SEED in result[1] + result[2],
                      "https: with the certificate trusted, the seed of the day comes through",
                      result)
        result = windows.run(daily("127.0.0.1"))
        checks.expect(result[0] == 1 and result[2].count("\n") == 1 and
                      "no secure connection to 127.0.0.1 port %d (this system refused its "
                      "certificate" % port in result[2],
                      "https: a trusted certificate for another name is refused", result)
    finally:
        trust_in_prefix(windows, der, False)
        test_server.shutdown()


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: score_server_test.py NATIVE_GAME_DIR WINDOWS_GAME_DIR WINE_PREFIX "
                 "ZQ_SCORES REPLAYS_DIR")
    native_dir, windows_dir, wine_prefix, scores, replays = map(os.path.abspath, sys.argv[1:])
    if not os.access(scores, os.X_OK):
        sys.exit("score_server_test: %s is missing: build the native zq-scores first" % scores)
    harness.GAME_DATA = native_dir
    checks = Checks()
    with tempfile.TemporaryDirectory() as work:
        native, windows = prepare(work, native_dir, windows_dir, wine_prefix)
        run = os.path.join(replays, "stage-01.txt")
        check_real_server(checks, native, windows, scores, replays, work)
        check_no_answer(checks, windows, run)
        check_like_native(checks, native, windows, run)
        check_https(checks, windows, work)
    if checks.failures:
        sys.exit("score_server_test: %d failed" % checks.failures)
    print("score_server_test: all passed")


if __name__ == "__main__":
    main()
