"""The score board behind Debian's nginx, configured by the shipped dist/nginx/zq-scores.conf, as a
client on the internet meets it: over HTTPS, with nginx's limits in front and the front counting
each real client's submissions on its own, whatever X-Forwarded-For a client sends.

    proxy_test.py ZQ_SCORES GAME_DIR REPLAYS_DIR NGINX_CONF

Exits 77 (ctest's skip) when /usr/sbin/nginx is not installed (scripts/install-deps installs it).
"""
import ipaddress
import os
import random
import re
import socket
import ssl
import subprocess
import sys
import time

import scores_harness
from scores_harness import (STARTED, Server, TempDir, free_port, loopback, request_from,
                            short_replay, stop_process)

NGINX = "/usr/sbin/nginx"
SKIP = 77
BINARY, GAME_DIR, REPLAYS, SHIPPED_CONF = sys.argv[1:5]
scores_harness.GAME_DATA = GAME_DIR

failures = []


def check(condition, message):
    """Every check is made and reported, so one that fails does not hide the others."""
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)


def derived_config(shipped, ports, cert, key):
    """The shipped server blocks with this machine's ports and certificate: every limit and
    location as shipped. Each substitution must apply, so a change to the shipped file that
    this test no longer follows fails here rather than testing something else."""
    substitutions = [
        (r"listen 80;", "listen 127.0.0.1:%d;" % ports["http"]),
        (r"\n *listen \[::\]:80;", ""),
        (r"listen 443 ssl http2;", "listen 127.0.0.1:%d ssl http2;" % ports["https"]),
        (r"\n *listen \[::\]:443 ssl http2;", ""),
        (r"ssl_certificate [^ ;]+;", "ssl_certificate %s;" % cert),
        (r"ssl_certificate_key [^ ;]+;", "ssl_certificate_key %s;" % key),
        (r"server 127\.0\.0\.1:8615;", "server 127.0.0.1:%d;" % ports["front"]),
    ]
    text = shipped
    for pattern, replacement in substitutions:
        text, n = re.subn(pattern, lambda _: replacement, text)
        if n == 0:
            raise AssertionError("the shipped nginx config has no %r any more" % pattern)
    return text


def client_key_probe(shipped, port):
    """The shipped map from an address to the client's key, keyed instead on a request header
    and answered on a port of its own, so that any address can be tried."""
    found = re.search(r"map \$remote_addr \$zq_client \{.*?\n\}", shipped, re.S)
    if not found:
        raise AssertionError("the shipped nginx config has no map of $remote_addr to $zq_client")
    probe = found.group(0).replace("$remote_addr", "$http_x_test_address")
    probe = probe.replace("$zq_client", "$zq_test_client", 1)
    return probe + ("\nserver {\n    listen 127.0.0.1:%d;\n"
                    "    location / { return 200 \"$zq_test_client\"; }\n}\n" % port)


def expected_client_key(address):
    """The grouping the front counts clients by (server/client_key.h): an IPv4 address alone, an
    IPv6 address by its /64, here written as its first four groups, as the shipped map writes
    it."""
    if ":" not in address or address.startswith("::"):
        return address
    groups = ipaddress.IPv6Address(address).exploded.split(":")[:4]
    return ":".join("%x" % int(g, 16) for g in groups) + "::/64"


def check_client_keys(port):
    """Addresses with the zero run "::" at every place, and random ones, written as nginx
    writes them (inet_ntop)."""
    rng = random.Random(7)
    addresses = ["192.0.2.7", "::1", "2001:db8::1", "2001:db8:1:2::", "2001:db8:1:2:3:4:5:6",
                 "2001::5:6:7:8:9", "2001::1", "1:2:3::4:5", "2001:db8:0:5::1", "fe80::1"]
    for _ in range(200):
        groups = [rng.choice([0, 0, rng.randrange(1, 65536)]) for _ in range(8)]
        packed = b"".join(g.to_bytes(2, "big") for g in groups)
        addresses.append(socket.inet_ntop(socket.AF_INET6, packed))
    wrong = []
    for address in addresses:
        got = request_from("http://127.0.0.1:%d" % port, "GET", "/",
                           headers={"X-Test-Address": address}).body.decode()
        if got != expected_client_key(address):
            wrong.append("%s -> %s" % (address, got))
    check(not wrong, "nginx's client keys: %s" % wrong[:5])


class Nginx:
    """nginx as a child of the test, in a folder of its own: its own pid file, logs and temporary
    files, never the machine's /etc/nginx or /var/lib/nginx."""

    def __init__(self, root, server_blocks, https_port, extra=""):
        self.root = os.path.join(root, "nginx")
        os.makedirs(self.root)
        self.https_port = https_port
        with open(os.path.join(self.root, "zq-scores.conf"), "w") as f:
            f.write(server_blocks)
        temp_paths = "".join("    %s_temp_path %s;\n" % (kind, os.path.join(self.root, kind))
                             for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        self.conf = os.path.join(self.root, "nginx.conf")
        with open(self.conf, "w") as f:
            f.write("worker_processes 1;\npid %s;\nerror_log %s info;\n"
                    "events { worker_connections 512; }\n"
                    "http {\n%s    access_log %s;\n    include %s;\n%s}\n" %
                    (os.path.join(self.root, "nginx.pid"), os.path.join(self.root, "error.log"),
                     temp_paths, os.path.join(self.root, "access.log"),
                     os.path.join(self.root, "zq-scores.conf"), extra))
        self.proc = None

    def start(self):
        log = open(os.path.join(self.root, "stderr.log"), "a")
        self.proc = subprocess.Popen([NGINX, "-p", self.root, "-c", self.conf, "-e",
                                      os.path.join(self.root, "error.log"), "-g", "daemon off;"],
                                     stdout=log, stderr=subprocess.STDOUT)
        STARTED.append(self)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.proc.poll() is not None:
                with open(os.path.join(self.root, "error.log")) as f:
                    raise RuntimeError("nginx ended at start:\n" + f.read()[-2000:])
            try:
                socket.create_connection(("127.0.0.1", self.https_port), timeout=1).close()
                return self
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("nginx did not listen in 20 s")

    def stop(self):
        if self.proc:
            stop_process(self.proc)


def self_signed(tmp):
    cert, key = os.path.join(tmp, "cert.pem"), os.path.join(tmp, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    return cert, key


def start_front(tmp):
    """zq-scores believing nginx, and nobody else, about who the client is; 2 submissions a
    minute per client, so a client's share is used up in three."""
    return Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp,
                  extra=["--submissions-per-minute", "2", "--trusted-proxy", "127.0.0.1"]).start()


def replay_text(name):
    with open(os.path.join(REPLAYS, name)) as f:
        return f.read()


def main():
    if not os.path.exists(NGINX):
        print("SKIP: %s is not installed (Debian's nginx-light; scripts/install-deps installs it)"
              % NGINX)
        return SKIP
    with open(SHIPPED_CONF) as f:
        shipped = f.read()
    with TempDir() as tmp:
        ports = {"http": free_port(), "https": free_port(), "probe": free_port(),
                 "front": start_front(tmp).port}
        cert, key = self_signed(tmp)
        tls = ssl.create_default_context(cafile=cert)
        https = "https://127.0.0.1:%d" % ports["https"]
        Nginx(tmp, derived_config(shipped, ports, cert, key), ports["https"],
              client_key_probe(shipped, ports["probe"])).start()
        check_client_keys(ports["probe"])

        def call(method, path, body=None, source=None, headers=None):
            return request_from(https, method, path, body, source, headers, tls=tls)

        # Plain HTTP is sent to HTTPS.
        plain = request_from("http://127.0.0.1:%d" % ports["http"], "GET", "/api/board")
        check(plain.status == 301 and plain.headers.get("Location", "").startswith("https://"),
              "plain HTTP: %d %s" % (plain.status, plain.headers))

        # A run sent through the proxy is played and shown on the board.
        stage = replay_text("stage-01.txt")
        sent = call("POST", "/api/runs?name=proxied", stage)
        check(sent.status == 202, "submission through nginx: %d %s" % (sent.status, sent.body))
        if sent.status == 202:
            run_id = sent.json()["id"]
            deadline, run = time.time() + 120, {"status": "queued"}
            while run["status"] == "queued" and time.time() < deadline:
                time.sleep(0.2)
                run = call("GET", "/api/runs/%d" % run_id).json()
            check(run["status"] == "verified" and run["stage"] >= 1,
                  "the proxied run: %s" % run)
            board = call("GET", "/api/board?limit=10").json()["runs"]
            check([b["id"] for b in board] == [run_id], "the board: %s" % board)
            served = call("GET", "/runs/%d.zqr" % run_id)
            check(served.body.decode() == stage, "the replay served through nginx")
            many_ranges = call("GET", "/runs/%d.zqr" % run_id,
                               headers={"Range": "bytes=" + ",".join(
                                   "%d-%d" % (i, i) for i in range(0, 200, 2))})
            check(many_ranges.status == 200 and many_ranges.body.decode() == stage,
                  "a request of many ranges gets the whole replay: %d" % many_ranges.status)
            one_range = call("GET", "/runs/%d.zqr" % run_id, headers={"Range": "bytes=5-14"})
            check(one_range.status == 206 and one_range.body.decode() == stage[5:15],
                  "one range: %d %r" % (one_range.status, one_range.body[:40]))

        # nginx refuses a body over 1 MiB itself (its own page, not the front's JSON); one of
        # exactly 1 MiB reaches the front, which reads it and refuses it as a copy of the run
        # sent above under another name (its own JSON 409); elsewhere a body of a few KiB is
        # refused.
        padding = "# " + "x" * (2**20 - len(stage) - 3) + "\n"
        exactly = stage.replace("seed", padding + "seed", 1)
        check(len(exactly.encode()) == 2**20, "the 1 MiB body is %d bytes" % len(exactly))
        for path, body, status, by_nginx in [
                ("/api/runs?name=big", exactly + "\n", 413, True),
                ("/api/runs?name=whole", exactly, 409, False),
                ("/api/board", "x" * 4096, 413, True)]:
            a = call("POST", path, body, source=loopback(9))
            html = a.headers.get("Content-Type", "").startswith("text/html")
            check(a.status == status and html == by_nginx,
                  "POST %s of %d bytes: %d %s" % (path, len(body), a.status,
                                                  a.headers.get("Content-Type")))

        # Slow uploads are held by nginx: 24 clients that have sent a head and a little of a
        # body (more than the front has threads) leave the front free to answer the board.
        slow = []
        for n in range(24):
            s = socket.create_connection(("127.0.0.1", ports["https"]), timeout=10,
                                         source_address=(loopback(40 + n), 0))
            s = tls.wrap_socket(s, server_hostname="127.0.0.1")
            s.sendall(b"POST /api/runs?name=slow HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      b"Content-Length: 100000\r\n\r\n" + b"# " * 500)
            slow.append(s)
        time.sleep(0.5)
        try:
            board = request_from(https, "GET", "/api/board", tls=tls, timeout=3).status
        except OSError as e:
            board = str(e)
        check(board == 200, "the board while 24 uploads are slow: %s" % board)
        for s in slow:
            s.close()

        # The front's submission limit (2 a minute here) counts each real client on its own:
        # nginx passes the connection's address on, the front believes nginx and nobody else.
        for n, client in enumerate((loopback(2), loopback(3))):
            got = [call("POST", "/api/runs?name=c%d" % n, short_replay(100 + 10 * n + k),
                        source=client).status for k in range(3)]
            check(got == [202, 202, 429], "submissions from %s: %s" % (client, got))
        forged = call("POST", "/api/runs?name=forged", short_replay(200), source=loopback(2),
                      headers={"X-Forwarded-For": "198.51.100.7"})
        check(forged.status == 429,
              "a forged X-Forwarded-For got a fresh share: %d %s" % (forged.status, forged.body))
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


sys.exit(main())
