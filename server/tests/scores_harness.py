"""Starts zq-scores (and, for the shared store, a PostgreSQL server of its own) for the tests and
the load benchmark, on 127.0.0.1 only; every process is stopped by its id."""
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request


# The game's data folder, handed to every server and worker the tests start.
GAME_DATA = None

# Everything a test started, stopped by its id when the test's folder goes, whatever failed.
STARTED = []


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def data_option():
    return ["--data", GAME_DATA] if GAME_DATA else []



def stop_process(proc):
    """Asks a process to end, and kills it when it has not within 20 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.kill(proc.pid, 9)
            proc.wait()

class Answer:
    def __init__(self, status, body, headers):
        self.status, self.body, self.headers = status, body, headers

    def json(self):
        return json.loads(self.body)


def request(base, method, path, body=None, timeout=30):
    data = body.encode() if isinstance(body, str) else body
    req = urllib.request.Request(base + path, data=data, method=method)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return Answer(r.status, r.read(), dict(r.headers))
    except urllib.error.HTTPError as e:
        return Answer(e.code, e.read(), dict(e.headers))


class Server:
    """One `zq-scores serve` process."""

    def __init__(self, binary, store, workdir, extra=(), workers=1):
        self.binary, self.store, self.workdir = binary, store, workdir
        self.extra, self.workers = list(extra), workers
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        self.proc = None

    def start(self):
        log = open(os.path.join(self.workdir, "serve-%d.log" % self.port), "a")
        STARTED.append(self)
        self.proc = subprocess.Popen(
            [self.binary, "serve", "--listen", "127.0.0.1:%d" % self.port, "--store", self.store,
             "--workers", str(self.workers)] + data_option() + self.extra,
            stdout=log, stderr=subprocess.STDOUT)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("zq-scores serve ended at start: see " + log.name)
            try:
                if request(self.base, "GET", "/healthz", timeout=2).status == 200:
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        raise RuntimeError("zq-scores serve did not answer in 30 s")

    def kill(self):
        """kill -9, and wait for it (its workers follow it, as a killed server's would)."""
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, 9)
            self.proc.wait()

    def stop(self):
        if self.proc:
            stop_process(self.proc)

    def submit(self, replay, name="tester"):
        return request(self.base, "POST", "/api/runs?name=" + urllib.parse.quote(name), replay)

    def run(self, run_id):
        return request(self.base, "GET", "/api/runs/%d" % run_id).json()

    def wait_decided(self, run_ids, seconds=120):
        deadline = time.time() + seconds
        pending = set(run_ids)
        results = {}
        while pending and time.time() < deadline:
            for i in list(pending):
                r = self.run(i)
                if r["status"] != "queued":
                    results[i] = r
                    pending.discard(i)
            if pending:
                time.sleep(0.2)
        if pending:
            raise AssertionError("runs still queued after %d s: %s" % (seconds, sorted(pending)))
        return results


class Worker:
    """One `zq-scores verify` process."""

    def __init__(self, binary, store, workdir, extra=()):
        log = open(os.path.join(workdir, "verify-%d.log" % free_port()), "a")
        command = [binary, "verify", "--store", store] + data_option() + list(extra)
        self.proc = subprocess.Popen(command,
                                     stdout=log, stderr=subprocess.STDOUT)
        STARTED.append(self)

    def stop(self):
        stop_process(self.proc)


class Postgres:
    """A PostgreSQL server in a temporary folder, on a Unix socket only, stopped by its pid."""

    def __init__(self, root):
        bins = sorted(d for d in os.listdir("/usr/lib/postgresql"))
        self.bin = os.path.join("/usr/lib/postgresql", bins[-1], "bin")
        self.root = root
        self.data = os.path.join(root, "pgdata")
        self.socket = os.path.join(root, "pgsocket")
        os.makedirs(self.socket)
        self.pid = None
        # PostgreSQL refuses to run as root; the tests then run it as its own system user.
        self.as_user = []
        if os.getuid() == 0:
            shutil.chown(root, "postgres")
            shutil.chown(self.socket, "postgres")
            self.as_user = ["runuser", "-u", "postgres", "--"]

    def start(self):
        subprocess.run(self.as_user + [os.path.join(self.bin, "initdb"), "-D", self.data, "-A",
                                       "trust", "-U", "zq", "--no-sync"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(self.as_user + [os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-w",
                                       "-l", os.path.join(self.root, "pg.log"), "-o",
                                       "-k %s -c listen_addresses= -c fsync=off" % self.socket,
                                       "start"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.data, "postmaster.pid")) as f:
            self.pid = int(f.readline())
        STARTED.append(self)
        subprocess.run(self.as_user + [os.path.join(self.bin, "createdb"), "-h", self.socket,
                                       "-U", "zq", "scores"], check=True)
        return self

    def url(self):
        return "postgresql://zq@/scores?host=" + urllib.parse.quote(self.socket, safe="")

    def query(self, sql):
        out = subprocess.run(["psql", "-h", self.socket, "-U", "zq", "-d", "scores", "-At", "-F",
                              "|", "-c", sql], check=True, capture_output=True, text=True).stdout
        return [line.split("|") for line in out.splitlines() if line]

    def stop(self):
        if self.pid:
            os.kill(self.pid, 15)  # a "smart" shutdown; the postmaster ends its children itself
            deadline = time.time() + 30
            while time.time() < deadline:
                try:
                    os.kill(self.pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.1)
            self.pid = None


def sqlite_query(path, sql):
    with sqlite3.connect(path) as db:
        return [[str(v) for v in row] for row in db.execute(sql)]


def short_replay(n):
    """A run of a few seconds at the title, different for every n."""
    return "zq-replay 1\nseed %d\n%d 0\n" % (n, 30 + n % 50)


class TempDir:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="zq-scores-")
        os.chmod(self.path, 0o755)
        return self.path

    def __exit__(self, *exc):
        # Servers and workers before the store they use.
        for p in reversed(STARTED):
            p.stop()
        STARTED.clear()
        shutil.rmtree(self.path, ignore_errors=True)


# Helpers for the proxy test and the front's figures (scripts/front-bench): requests from a chosen
# loopback address, over TLS, with headers of the caller's; and a process's memory.

def loopback(n):
    """127.0.0.N, N from 1: every address of 127.0.0.0/8 reaches a server listening on
    127.0.0.1, so a test has as many distinct clients as it needs on one machine."""
    return "127.0.%d.%d" % (n // 256, n % 256) if n >= 256 else "127.0.0.%d" % n


def request_from(base, method, path, body=None, source=None, headers=None, timeout=30,
                 tls=None):
    """One request on a connection of its own from the address `source` (bound before connect);
    `tls`, an ssl.SSLContext, for an https base."""
    import http.client
    parsed = urllib.parse.urlsplit(base)
    bind = (source, 0) if source else None
    if parsed.scheme == "https":
        conn = http.client.HTTPSConnection(parsed.hostname, parsed.port, timeout=timeout,
                                           source_address=bind, context=tls)
    else:
        conn = http.client.HTTPConnection(parsed.hostname, parsed.port, timeout=timeout,
                                          source_address=bind)
    try:
        data = body.encode() if isinstance(body, str) else body
        conn.request(method, path, body=data, headers=dict(headers or {}))
        r = conn.getresponse()
        return Answer(r.status, r.read(), dict(r.getheaders()))
    finally:
        conn.close()


def memory_kib(pid):
    """The process's resident memory now and its peak (VmRSS, VmHWM), in KiB."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0])
    return fields["VmRSS"], fields["VmHWM"]
