"""zq-scores as a client meets it: the rules decide the score, bad input gets its answer, nothing
accepted is lost or verified twice, and a shared PostgreSQL serves several fronts and workers.

    scores_test.py CASE ZQ_SCORES ZQ GAME_DIR REPLAYS_DIR
"""
import json
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

import scores_harness
from scores_harness import (Postgres, Server, TempDir, Worker, request, short_replay,
                            sqlite_query)

CASE, BINARY, ZQ, GAME_DIR, REPLAYS = sys.argv[1:6]
scores_harness.GAME_DATA = GAME_DIR


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def replay_text(name):
    with open(os.path.join(REPLAYS, name)) as f:
        return f.read()


def native_result(replay, workdir):
    """The native game's state after playing a replay from a fresh data.dat (its save record
    holds the high score and furthest stage data.dat records)."""
    game = os.path.join(workdir, "game")
    shutil_copy_game(game)
    path = os.path.join(workdir, "changed.txt")
    with open(path, "w") as f:
        f.write(replay)
    dump = os.path.join(workdir, "dump.json")
    passes = sum(int(l.split()[0]) for l in replay.splitlines() if l[:1].isdigit())
    subprocess.run([os.path.join(game, "zq"), "--headless", "--play", path, "--frames",
                    str(passes), "--dump-state", dump],
                   cwd=game, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy",
                            XDG_DATA_HOME=os.path.join(workdir, "home")))
    with open(dump) as f:
        return json.load(f)


def shutil_copy_game(target):
    import shutil
    if not os.path.isdir(target):
        shutil.copytree(GAME_DIR, target, ignore=shutil.ignore_patterns("data.dat"))


def test_rules_decide(tmp):
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp, workers=2).start()
    try:
        full = replay_text("full-2.txt")
        first = server.submit(full, "bot")
        check(first.status == 202 and first.json()["status"] == "queued", first.body)
        run_id = first.json()["id"]
        again = server.submit(full, "bot")
        check(again.status == 200 and again.json()["id"] == run_id,
              "a stored replay sent again by its sender has its stored id")
        copied = server.submit(full, "bot again")
        check(copied.status == 409 and copied.json()["id"] == run_id,
              "the same replay under another name: %d %s" % (copied.status, copied.body))

        # One input line changed, a third of the way in: the player lets go of the pad there.
        lines = full.splitlines()
        at = next(i for i, l in enumerate(lines)
                  if i > 1000 and len(l.split()) == 2 and l.split()[1] != "0"
                  and int(l.split()[0]) >= 8)
        lines[at] = lines[at].split()[0] + " 0"
        changed = "\n".join(lines) + "\n"
        changed_id = server.submit(changed, "changed").json()["id"]
        results = server.wait_decided([run_id, changed_id], seconds=300)

        r = results[run_id]
        check(r["status"] == "verified" and r["score"] == 57400 and r["stage"] == 15,
              "full-2 verified as %s" % r)
        native = native_result(changed, tmp)
        c = results[changed_id]
        check(c["status"] == "verified", "the changed run: %s" % c)
        saved = native["saveData"]
        check(c["score"] == saved["hiscore"] and c["score"] != 57400 and
              c["stage"] == saved["furthestStage"],
              "the changed run: %s; the native game's save: %s" % (c, saved))
        board = request(server.base, "GET", "/api/board?limit=10").json()["runs"]
        check([b["id"] for b in board] == [run_id, changed_id], "board order: %s" % board)
        served = request(server.base, "GET", "/runs/%d.zqr" % run_id).body.decode()
        check(served == full, "the replay is served as submitted")

        # A run's rank is its place on the board; a run off the board (hidden, or rejected) has
        # none, and the runs below a hidden one move up.
        rejected_id = server.submit(with_line_after_seed(full, "rules 999"), "future").json()["id"]
        server.wait_decided([rejected_id], seconds=60)
        check([server.run(i)["rank"] for i in (run_id, changed_id, rejected_id)] == [1, 2, None],
              "ranks on the board")
        subprocess.run([BINARY, "hide", str(run_id), "--store", server.store], check=True,
                       stdout=subprocess.DEVNULL)
        check([server.run(i)["rank"] for i in (run_id, changed_id)] == [None, 1],
              "ranks after the best run is hidden")
    finally:
        server.stop()


def test_bad_input(tmp):
    # A child per run under limits (--isolate), so that the run that needs more memory than a
    # tight limit allows is rejected for it.
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp,
                    extra=["--isolate", "--memory-mib", "400", "--cpu-seconds", "30"]).start()
    tight = Server(BINARY, "sqlite:" + os.path.join(tmp, "tight.db"), tmp,
                   extra=["--isolate", "--memory-mib", "40"]).start()
    try:
        stage = replay_text("stage-01.txt")
        markup = "<img src=x onerror=f()>"
        # name, body, expected answer, expected words in the error
        # Past 1 MiB by its declared length: refused before any of the body is read. The client
        # waits for leave to send it (Expect: 100-continue), as a careful client does; one that
        # sends at once may find the connection closed under its feet, which is not for this
        # test to time.
        head = ("POST /api/runs?name=big HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                "Expect: 100-continue\r\n\r\n" % (1024 * 1024 + 1)).encode()
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(head)
            status_line = s.makefile("rb").readline().decode()
        check(status_line.split()[1:2] == ["413"], "a declared 1 MiB + 1: " + status_line)
        cases = [
            ("", stage, 400, "name"),
            ("x" * 25, stage, 400, "name"),
            ("bell\x07", stage, 400, "name"),
            ("c1\u0085", stage, 400, "name"),
            ("not garbage", "GIF89a\x00\x01garbage", 400, None),
        ]
        for name, body, status, words in cases:
            a = server.submit(body, name)
            check(a.status == status, "%r: %d %s" % (name, a.status, a.body[:200]))
            if words:
                check(words in a.json()["error"], a.body)
            check(request(server.base, "GET", "/healthz").status == 200, "healthz after " + name)
        # The reader's own message, word for word.
        garbage = server.submit("GIF89a\x00\x01garbage", "g").json()["error"]
        with tempfile.TemporaryDirectory() as scratch:
            replay = os.path.join(scratch, "garbage.txt")
            with open(replay, "wb") as f:
                f.write(b"GIF89a\x00\x01garbage")
            reader = subprocess.run([ZQ, "--headless", "--play", replay],
                                    capture_output=True).stderr.decode()
        check(garbage.split(": ", 1)[-1] in reader,
              "reader says %r, server says %r" % (reader, garbage))

        accepted = {
            "markup": (server, stage.replace("seed", "# markup\nseed"), markup),
            "rules": (server, with_line_after_seed(stage, "rules 999"), "future"),
            "endless": (server, "zq-replay 1\nseed 3\n2500000 0\n", "endless"),
            "memory": (tight, stage, "tight"),
        }
        ids = {}
        for key, (where, body, name) in accepted.items():
            a = where.submit(body, name)
            check(a.status == 202, "%s: %d %s" % (key, a.status, a.body))
            ids[key] = (where, a.json()["id"])
        results = {k: w.wait_decided([i], seconds=180)[i] for k, (w, i) in ids.items()}
        check(results["markup"]["name"] == markup, "a name is stored as given")
        rules = results["rules"]
        check(rules["status"] == "rejected" and "999" in rules["reason"], "rules 999: %s" % rules)
        endless = results["endless"]
        check(endless["status"] == "rejected" and "2000000" in endless["reason"].replace(",", ""),
              "endless: %s" % endless)
        memory = results["memory"]
        check(memory["status"] == "rejected" and "memory limit" in memory["reason"],
              "memory: %s" % memory)
        for w in (server, tight):
            check(request(w.base, "GET", "/healthz").status == 200, "healthz after the limits")

        # A burst: 30 a minute pass, the next is told when to come back.
        burst = [server.submit(short_replay(1000 + n), "burst") for n in range(40)]
        refused = [a for a in burst if a.status == 429]
        check(refused and all(int(a.headers["Retry-After"]) > 0 for a in refused),
              "a burst of 40 was refused %d times" % len(refused))
        # Every submission that reached the name and replay checks counts, as the burst's do.
        earlier = sum(1 for name, _, status, _ in cases if status != 413) + 1 + 3
        check(sum(a.status == 202 for a in burst) == 30 - earlier,
              "30 a minute from one address, counting the %d earlier ones" % earlier)
        check(request(server.base, "GET", "/healthz").status == 200, "healthz after the burst")
    finally:
        server.stop()
        tight.stop()

    # A verifier with no game data would reject every run it took: it does not start.
    empty = os.path.join(tmp, "no-data")
    os.mkdir(empty)
    for command in (["verify"], ["reverify"], ["serve", "--listen", "127.0.0.1:1", "--workers", "1"]):
        done = subprocess.run([BINARY] + command + ["--store", "sqlite:" + os.path.join(tmp, "x.db"),
                                                    "--data", empty],
                              capture_output=True, text=True, cwd=empty, timeout=60)
        check(done.returncode == 2 and "needs the game's data" in done.stderr,
              "%s without data: %d %s" % (command[0], done.returncode, done.stderr.strip()))

    # The CPU and memory limits bound a child per run: without --isolate they are refused, as
    # --help says.
    helped = subprocess.run([BINARY, "--help"], capture_output=True, text=True, timeout=60)
    check(helped.returncode == 0 and "--isolate" in helped.stdout and
          "refused without --isolate" in helped.stdout, "--help: %r" % helped.stdout)
    for option in (["--cpu-seconds", "30"], ["--memory-mib", "400"]):
        for command in (["serve", "--listen", "127.0.0.1:1"], ["verify"], ["reverify"]):
            done = subprocess.run([BINARY] + command + option +
                                  ["--store", "sqlite:" + os.path.join(tmp, "x.db")],
                                  capture_output=True, text=True, timeout=60)
            check(done.returncode == 2 and done.stderr.count("\n") == 1 and
                  "--isolate" in done.stderr,
                  "%s %s: %d %r" % (command[0], option[0], done.returncode, done.stderr))


def zq(args, cwd=None):
    return subprocess.run([ZQ] + args, capture_output=True, text=True, cwd=cwd, timeout=400,
                          env=dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy"))


def test_submit(tmp):
    """zq --submit, --daily and the stored --server and --name, against a real server."""
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp).start()
    try:
        full = os.path.join(REPLAYS, "full-2.txt")
        sent = zq(["--submit", full, "--name", "tester", "--server", server.base])
        check(sent.returncode == 0 and sent.stdout == "verified: score 57400, stage 15, rank 1\n",
              "full-2: %d %r %r" % (sent.returncode, sent.stdout, sent.stderr))

        # One input line changed: the score is the one the game gives the changed run.
        lines = replay_text("full-2.txt").splitlines()
        at = next(i for i, l in enumerate(lines)
                  if i > 1000 and len(l.split()) == 2 and l.split()[1] != "0"
                  and int(l.split()[0]) >= 8)
        lines[at] = lines[at].split()[0] + " 0"
        changed = "\n".join(lines) + "\n"
        path = os.path.join(tmp, "changed.zqr")
        with open(path, "w") as f:
            f.write(changed)
        saved = native_result(changed, tmp)["saveData"]
        sent = zq(["--submit", path, "--name", "tester", "--server", server.base + "/"])
        expected = "verified: score %d, stage %d, rank 2\n" % (saved["hiscore"],
                                                               saved["furthestStage"])
        check(sent.returncode == 0 and sent.stdout == expected and saved["hiscore"] != 57400,
              "changed: %d %r, expected %r" % (sent.returncode, sent.stdout, expected))

        # A run the verifier rejects, one the server refuses, one the reader refuses, no server.
        future = os.path.join(tmp, "future.zqr")
        with open(future, "w") as f:
            f.write(with_line_after_seed(replay_text("stage-01.txt"), "rules 999"))
        garbage = os.path.join(tmp, "garbage.zqr")
        with open(garbage, "wb") as f:
            f.write(b"GIF89a\x00garbage")
        cases = [
            (["--submit", future, "--name", "t"], server.base, 1,
             "rejected: the run was recorded under rules 999"),
            # The game asks the board's own rule before it sends anything.
            (["--submit", future, "--name", "c1\u0085"], server.base, 2,
             "a name for --name is 1 to 24 printable characters"),
            (["--submit", garbage, "--name", "t"], server.base, 2, "line 1"),
            (["--submit", full, "--name", "t"], "http://127.0.0.1:1", 1,
             "cannot reach the score server"),
        ]
        for args, url, code, words in cases:
            r = zq(args + ["--server", url])
            check(r.returncode == code and words in r.stdout + r.stderr,
                  "%s: %d %r %r" % (args, r.returncode, r.stdout, r.stderr))

        # --server and --name on their own are stored beside data.dat, which stays as it was.
        game = os.path.join(tmp, "game")
        shutil_copy_game(game)
        with open(os.path.join(game, "data.dat"), "wb") as f:
            f.write(bytes(range(20)))
        r = zq(["--server", server.base, "--name", "stored name"], cwd=game)
        check(r.returncode == 0, "storing: %d %r" % (r.returncode, r.stderr))
        with open(os.path.join(game, "settings.txt")) as f:
            stored = f.read()
        check("server %s\n" % server.base in stored and "name stored name\n" in stored, stored)
        with open(os.path.join(game, "data.dat"), "rb") as f:
            check(f.read() == bytes(range(20)), "data.dat changed")
        r = zq(["--submit", os.path.join(REPLAYS, "stage-01.txt")], cwd=game)
        check(r.returncode == 0 and r.stdout.startswith("verified: "), "%r %r" % (r.stdout,
                                                                                 r.stderr))
        board = request(server.base, "GET", "/api/board?limit=10").json()["runs"]
        check("stored name" in [b["name"] for b in board], "board: %s" % board)

        # --daily plays the server's seed of the day; the run it makes goes to that day's board.
        day = request(server.base, "GET", "/api/daily").json()
        record = os.path.join(tmp, "daily.zqr")
        r = zq(["--daily", "--headless", "--frames", "400", "--record", record], cwd=game)
        check(r.returncode == 0, "daily: %d %r" % (r.returncode, r.stderr))
        with open(record) as f:
            daily_run = f.read()
        check("seed %d\n" % day["seed"] in daily_run, "the daily run's seed: %s" % daily_run[:40])
        answer = server.submit(daily_run, "daily")
        check(server.run(answer.json()["id"])["daily"] == day["date"], "on the day's board")
    finally:
        server.stop()


def test_names_agree(tmp):
    """The game and the board take the same names: each name of a table is stored by
    `zq --name` exactly when the server takes a run under it."""
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp).start()
    try:
        game = os.path.join(tmp, "game")
        shutil_copy_game(game)
        names = ["Ann", "  Ann  ", "x" * 24, "x" * 25, "\u540d" * 24, "tab\there", "c1\u0085",
                 "turn\u202eabout", "zero\u200bwidth", "\u0301combining first", "del\x7f", " "]
        replay = replay_text("stage-01.txt")
        for name in names:
            stored = zq(["--name", name], cwd=game).returncode == 0
            answer = server.submit(replay, name)
            while answer.status == 429:  # the board's pace for one address, not a verdict
                time.sleep(int(answer.headers.get("Retry-After", "1")))
                answer = server.submit(replay, name)
            taken = answer.status != 400
            check(stored == taken, "%r: the game %s it, the board %s it (%d %r)" % (
                name, "stores" if stored else "refuses", "takes" if taken else "refuses",
                answer.status, answer.body[:120]))
    finally:
        server.stop()


def test_race_daily_best(tmp):
    """zq --daily --race best against a real server: refused in one line while the day has no
    verified run, then the day's best run raced beside the daily game, which it leaves as it was."""
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp).start()
    try:
        game = os.path.join(tmp, "game")
        shutil_copy_game(game)
        race = ["--daily", "--server", server.base, "--race", "best", "--headless"]
        r = zq(race + ["--frames", "10"], cwd=game)
        check(r.returncode == 1 and "no run of today's daily challenge" in r.stderr and
              r.stderr.count("\n") == 1, "no daily run yet: %d %r" % (r.returncode, r.stderr))

        # The day's run: the whole game's input played on the day's seed. A run of another seed
        # scores more, but is not the day's: the day's best comes from the day's board.
        day = request(server.base, "GET", "/api/daily").json()
        daily = replay_text("full-2.txt").replace("seed 2\n", "seed %d\n" % day["seed"], 1)
        ids = [server.submit(text, name).json()["id"]
               for name, text in (("daily-best", daily), ("not-daily", replay_text("full-2.txt")))]
        verdicts = server.wait_decided(ids)
        check(all(v["status"] == "verified" for v in verdicts.values()), "verdicts: %s" % verdicts)
        board = request(server.base, "GET", "/api/board?limit=1&date=" + day["date"]).json()
        check(board["runs"] and board["runs"][0]["name"] == "daily-best", "the day's board: %s" %
              board)

        frames = ["--frames", "3000", "--hash-trace", "trace.txt", "--screenshot", "raced.png"]
        r = zq(race + frames, cwd=game)
        check(r.returncode == 0 and "zq: racing daily-best\n" in r.stdout,
              "racing the best: %d %r %r" % (r.returncode, r.stdout, r.stderr))
        raced_trace = open(os.path.join(game, "trace.txt")).read()
        r = zq(["--daily", "--server", server.base, "--headless", "--frames", "3000",
                "--hash-trace", "trace.txt", "--screenshot", "alone.png"], cwd=game)
        check(r.returncode == 0, "the daily game alone: %d %r" % (r.returncode, r.stderr))
        check(open(os.path.join(game, "trace.txt")).read() == raced_trace,
              "the race changed the daily game")
        with open(os.path.join(game, "raced.png"), "rb") as a, \
                open(os.path.join(game, "alone.png"), "rb") as b:
            check(a.read() != b.read(), "nothing of the race is drawn")
    finally:
        server.stop()


def with_line_after_seed(replay, line):
    lines = replay.splitlines()
    at = next(i for i, l in enumerate(lines) if l.startswith("seed "))
    return "\n".join(lines[:at + 1] + [line] + lines[at + 1:]) + "\n"


def submit_all(servers, replays):
    """Sends every replay, as a patient client does: when its share of the queue is full (429),
    it sends again once runs of its own have been played."""
    ids = []
    for n, replay in enumerate(replays):
        deadline = time.time() + 300
        while True:
            a = servers[n % len(servers)].submit(replay, "run %d" % n)
            if a.status != 429 or time.time() > deadline:
                break
            time.sleep(0.2)
        check(a.status == 202, "%d: %s" % (a.status, a.body))
        ids.append(a.json()["id"])
    return ids


def nothing_lost(query, servers):
    """kill -9 the server holding the worker while runs are queued and one is being played, start
    it again, and count: every accepted run is stored once and verified once."""
    replays = []
    for n in range(16):
        # Half of them whole games, so the queue still holds runs when the server is killed: a
        # worker judges a stage's run in a few milliseconds, faster than a look at the store.
        name = "full-1.txt" if n % 2 == 1 else "stage-%02d.txt" % (n % 15 + 1)
        # Each a run of its own (a comment would not do: a copy with one is the same run), the
        # game started a few passes later.
        lines = replay_text(name).splitlines()
        first_step = step_lines(lines)[0]
        lines.insert(first_step, "%d 0" % (n + 1))
        replays.append("\n".join(lines) + "\n")
    ids = submit_all(servers, replays)
    deadline = time.time() + 300
    while time.time() < deadline:
        decided, playing = query(
            "SELECT SUM(CASE WHEN status <> 'queued' THEN 1 ELSE 0 END), "
            "SUM(CASE WHEN status = 'queued' AND lease_token IS NOT NULL THEN 1 ELSE 0 END) "
            "FROM runs")[0]
        if int(decided or 0) >= 1 and int(playing or 0) >= 1:
            break
        time.sleep(0.02)
    check(int(decided or 0) < len(ids), "the server was meant to die with runs still queued")
    servers[0].kill()
    servers[0].start()
    servers[0].wait_decided(ids, seconds=600)
    rows = query("SELECT id, verifications FROM runs ORDER BY id")
    check(sorted(int(r[0]) for r in rows) == sorted(ids), "every accepted run is stored once")
    check(all(int(r[1]) == 1 for r in rows), "verified more than once: %s" %
          [r for r in rows if int(r[1]) != 1])


def test_nothing_lost_sqlite(tmp):
    path = os.path.join(tmp, "runs.db")
    server = Server(BINARY, "sqlite:" + path, tmp,
                    extra=["--lease-seconds", "3", "--submissions-per-minute", "1000"]).start()
    try:
        nothing_lost(lambda sql: sqlite_query(path, sql), [server])
    finally:
        server.stop()


def test_postgresql(tmp):
    pg = Postgres(tmp).start()
    servers, workers = [], []
    try:
        extra = ["--lease-seconds", "3", "--submissions-per-minute", "1000"]
        servers = [Server(BINARY, pg.url(), tmp, extra=extra, workers=w).start() for w in (1, 0)]
        nothing_lost(pg.query, servers)

        # Two fronts and two workers of their own: 200 short runs, each verified once.
        servers[0].stop()
        servers[0] = Server(BINARY, pg.url(), tmp, extra=extra, workers=0).start()
        workers = [Worker(BINARY, pg.url(), tmp, extra) for _ in range(2)]
        # Short runs: the first lines of a whole game, into its first stages.
        full = replay_text("full-2.txt").splitlines()
        ids = submit_all(servers, ["\n".join(full[:150 + n]) + "\n" for n in range(200)])
        servers[1].wait_decided(ids, seconds=600)
        rows = pg.query("SELECT verifications, status FROM runs WHERE id IN (%s)" %
                        ",".join(map(str, ids)))
        check(len(rows) == 200 and all(r == ["1", "verified"] for r in rows),
              "200 runs each verified once: %s" % [r for r in rows if r != ["1", "verified"]])
    finally:
        for w in workers:
            w.stop()
        for s in servers:
            s.stop()
        pg.stop()


def step_lines(lines):
    return [i for i, l in enumerate(lines) if l[:1].isdigit()]


def test_copies(tmp):
    """A run belongs to its first sender: a downloaded run sent again with a comment, CRLF, a
    trailing newline or a step split in two is refused naming the first run; one with input
    added after its game's end is judged, and leaves the board to the first."""
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp,
                    extra=["--submissions-per-minute", "1000"]).start()
    try:
        # Stage 1's run, ended by F2, with idle passes after: the game ends at the F2.
        original = replay_text("stage-01.txt") + "1 0 f2\n200 0\n"
        first = server.submit(original, "owner")
        check(first.status == 202, first.body)
        first_id = first.json()["id"]
        server.wait_decided([first_id])
        downloaded = request(server.base, "GET", "/runs/%d.zqr" % first_id).body.decode()
        check(downloaded == original, "the download is the replay as sent")

        lines = downloaded.splitlines()
        at = next(i for i in step_lines(lines) if int(lines[i].split()[0]) >= 2)
        count, rest = lines[at].split(" ", 1)
        split = lines[:at] + ["1 " + rest, "%d %s" % (int(count) - 1, rest)] + lines[at + 1:]
        copies = {
            "a comment": downloaded.replace("seed", "# mine now\nseed", 1),
            "CRLF endings": downloaded.replace("\n", "\r\n"),
            "a trailing newline": downloaded + "\n",
            "no final newline": downloaded.rstrip("\n"),
            "a step split in two": "\n".join(split) + "\n",
        }
        for what, body in copies.items():
            a = server.submit(body, "copier")
            check(a.status == 409 and a.json()["id"] == first_id and
                  str(first_id) in a.json()["error"], "%s: %d %s" % (what, a.status, a.body))
        mine = server.submit(copies["CRLF endings"], "owner")
        check(mine.status == 200 and mine.json()["id"] == first_id,
              "the owner sending it again: %d %s" % (mine.status, mine.body))

        after_end = server.submit(downloaded + "50 8\n", "copier")
        check(after_end.status == 202, "a step after the end is a new submission: %s" %
              after_end.body)
        copy_id = after_end.json()["id"]
        judged = server.wait_decided([copy_id])[copy_id]
        check(judged["status"] == "rejected" and
              judged["reason"] == "the same run as run %d, sent earlier" % first_id,
              "the copy judged: %s" % judged)
        board = request(server.base, "GET", "/api/board").json()["runs"]
        check([(b["id"], b["name"]) for b in board] == [(first_id, "owner")], "board: %s" % board)
        gone = request(server.base, "GET", "/runs/%d.zqr" % copy_id)
        check(gone.status == 410 and "not kept" in gone.json()["error"],
              "a rejected run's replay: %d %s" % (gone.status, gone.body))
    finally:
        server.stop()


def test_queue_caps(tmp):
    """A client fills its own share of the queue (429), the queue as a whole has a cap (503),
    and /api/daily writes nothing."""
    path = os.path.join(tmp, "runs.db")
    server = Server(BINARY, "sqlite:" + path, tmp, workers=0,
                    extra=["--submissions-per-minute", "1000"]).start()
    try:
        answers = [server.submit(short_replay(n), "flood") for n in range(26)]
        check([a.status for a in answers] == [202] * 25 + [429],
              "25 queued from one client, then refused: %s" % [a.status for a in answers])
        check(int(answers[-1].headers["Retry-After"]) > 0, "429 says when to come back")

        # Other clients fill the rest of the queue (2000 runs in all).
        sqlite_query(path, "DELETE FROM runs")
        with sqlite3.connect(path) as db:
            db.executemany(
                "INSERT INTO runs (name, replay, replay_hash, identity, client, client_key, "
                "submitted_ms) VALUES ('x', x'00', ?, ?, ?, ?, 1)",
                [("h%d" % n, "i%d" % n, "10.0.%d.%d" % (n // 250, n % 250),
                  "10.0.%d.%d" % (n // 250, n % 250)) for n in range(2000)])
        full = server.submit(short_replay(5000), "late")
        check(full.status == 503 and int(full.headers["Retry-After"]) > 0,
              "a full queue: %d %s" % (full.status, full.body))

        for _ in range(20):
            check(request(server.base, "GET", "/api/daily").status == 200, "daily")
        tables = [r[0] for r in sqlite_query(path, "SELECT name FROM sqlite_master")]
        check("daily_first_seen" not in tables, "/api/daily keeps nothing in the store: %s" %
              tables)
    finally:
        server.stop()


def test_fair_queue(tmp):
    """Ten clients flood the queue with 20 runs each; an honest run sent next waits for one run
    per flooding client at most, not for the whole flood."""
    path = os.path.join(tmp, "runs.db")
    server = Server(BINARY, "sqlite:" + path, tmp, workers=0).start()
    worker = None
    try:
        flood = replay_text("stage-07.txt").encode()
        with sqlite3.connect(path) as db:
            db.executemany(
                "INSERT INTO runs (name, replay, replay_hash, identity, client, client_key, "
                "submitted_ms) VALUES ('flood', ?, ?, ?, ?, ?, 1)",
                [(flood, "h%d" % n, "i%d" % n, "198.51.100.%d" % (n % 10),
                  "198.51.100.%d" % (n % 10)) for n in range(200)])
        honest = server.submit(replay_text("stage-01.txt"), "honest")
        check(honest.status == 202, honest.body)
        honest_id = honest.json()["id"]
        worker = Worker(BINARY, "sqlite:" + path, tmp)
        server.wait_decided([honest_id], seconds=300)
        # The flood's runs judged before the honest one: one per flooding client.
        decided = int(sqlite_query(
            path, "SELECT COUNT(*) FROM runs WHERE name = 'flood' AND status <> 'queued' AND "
            "verified_ms <= (SELECT verified_ms FROM runs WHERE id = %d)" % honest_id)[0][0])
        check(decided <= 10, "the honest run waited for %d of the flood's 200 runs" % decided)
    finally:
        if worker:
            worker.stop()
        server.stop()


def descendants(pid):
    """The ids of a process's descendants, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cpu_ms(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")


def test_machine_faults(tmp):
    """With --isolate, a verifying child killed from outside, or no process to play in: the run
    is played again and ends verified, never rejected for the machine's fault."""
    path = os.path.join(tmp, "runs.db")
    server = Server(BINARY, "sqlite:" + path, tmp, extra=["--isolate"]).start()
    try:
        # Two long runs, so that a child which ends between being seen and being killed (a fast
        # machine plays full-2 in a fraction of a second) leaves the other run to kill.
        runs = {}
        for name in ("full-2.txt", "full-1.txt"):
            runs[server.submit(replay_text(name), "killed").json()["id"]] = name
        # serve -> keeper -> worker -> child: the child is the one three levels down.
        deadline = time.time() + 60
        killed = 0
        while killed == 0 and time.time() < deadline:
            for pid in descendants(server.proc.pid):
                try:
                    # Killed from outside once it plays (a whole game takes a tenth of a second
                    # of CPU or less now), far from its limit.
                    if len(ancestry(pid, server.proc.pid)) == 3 and cpu_ms(pid) >= 20:
                        os.kill(pid, 9)
                        killed += 1
                        break
                except OSError:
                    pass  # it ended before it could be killed: look again
            time.sleep(0.02)
        check(killed == 1, "no verifying child could be killed")
        decided = server.wait_decided(list(runs), seconds=300)
        for run_id, name in runs.items():
            with open(os.path.join(REPLAYS, name.replace(".txt", ".expect.json"))) as f:
                score = json.load(f)["final"]["hiscore"]
            r = decided[run_id]
            check(r["status"] == "verified" and r["score"] == score,
                  "%s, with a child killed from outside: %s" % (name, r))
    finally:
        server.stop()

    # No process can be started: the worker runs as an unprivileged user allowed one process.
    path = os.path.join(tmp, "nproc.db")
    server = Server(BINARY, "sqlite:" + path, tmp, workers=0).start()
    worker = None
    try:
        run_id = server.submit(replay_text("stage-01.txt"), "unforked").json()["id"]
        for suffix in ("", "-wal", "-shm"):
            os.chown(path + suffix, 65534, 65534)
        # RLIMIT_NPROC does not bind root: the worker runs as nobody, allowed its own process.
        log = open(os.path.join(tmp, "nproc-worker.log"), "a")
        worker = subprocess.Popen(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
             "prlimit", "--nproc=1", "--", BINARY, "verify", "--isolate", "--store",
             "sqlite:" + path] +
            scores_harness.data_option(), stdout=log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            faults, status, reason = sqlite_query(
                path, "SELECT faults, status, reason FROM runs WHERE id = %d" % run_id)[0]
            if int(faults) >= 1:
                break
            time.sleep(0.1)
        check(int(faults) >= 1 and status == "queued" and "could not start" in reason,
              "no process to play in: %s %s %s" % (faults, status, reason))
        check(server.run(run_id)["status"] == "queued", "shown as waiting")
        scores_harness.stop_process(worker)
        worker = None
        helper = Worker(BINARY, "sqlite:" + path, tmp)
        r = server.wait_decided([run_id], seconds=120)[run_id]
        check(r["status"] == "verified", "played again once a process could start: %s" % r)
    finally:
        if worker:
            scores_harness.stop_process(worker)
        server.stop()


def leased(path, run_id):
    return sqlite_query(path, "SELECT lease_token IS NOT NULL FROM runs WHERE id = %d" %
                        run_id) == [["1"]]


def test_worker_killed(tmp):
    """In-process (the default), a worker killed with kill -9 in the middle of a long run: the
    front keeps answering, the keeper starts another worker, and the run's lapsed lease counts as
    the machine's fault; the run is played again and ends verified with its score."""
    path = os.path.join(tmp, "runs.db")
    server = Server(BINARY, "sqlite:" + path, tmp, workers=1,
                    extra=["--lease-seconds", "2", "--submissions-per-minute", "1000"]).start()
    try:
        full = replay_text("full-2.txt")
        # A worker is the front's grandchild (serve -> keeper -> worker); its verification is a
        # thread of its own, not a process.
        workers = [p for p in descendants(server.proc.pid)
                   if len(ancestry(p, server.proc.pid)) == 2]
        check(len(workers) == 1, "one worker process: %s" % workers)
        killed_run = killed_pid = None
        # A run plays for a fraction of a second: when the kill lands after its verdict, the
        # next attempt tries again with another long run (full-1, then full-2 after more idle
        # passes at the title, so a run of its own).
        for attempt in range(6):
            if attempt < 2:
                body = replay_text(("full-2.txt", "full-1.txt")[attempt])
            else:
                lines = full.splitlines()
                first = step_lines(lines)[0]
                body = "\n".join(lines[:first] + ["%d 0" % attempt] + lines[first:]) + "\n"
            run_id = server.submit(body, "killed %d" % attempt).json()["id"]
            deadline = time.time() + 30
            while not leased(path, run_id) and time.time() < deadline:
                time.sleep(0.002)
            killed_pid = workers[0]
            os.kill(killed_pid, 9)
            if sqlite_query(path, "SELECT status FROM runs WHERE id = %d" % run_id) == \
                    [["queued"]]:
                killed_run, killed_body = run_id, body
                break
            # Too late: the run was decided. Wait for the keeper's next worker.
            workers = []
            deadline = time.time() + 30
            while not workers and time.time() < deadline:
                time.sleep(0.05)
                workers = [p for p in descendants(server.proc.pid)
                           if len(ancestry(p, server.proc.pid)) == 2 and p != killed_pid]
            check(workers, "the keeper started no worker after a kill")
        check(killed_run is not None, "no worker could be killed while it played")
        # The front answers throughout, while the worker is gone and the run waits.
        answered = []
        deadline = time.time() + 120
        while time.time() < deadline:
            answered.append(request(server.base, "GET", "/healthz", timeout=5).status)
            if server.run(killed_run)["status"] != "queued":
                break
            time.sleep(0.05)
        check(answered and all(a == 200 for a in answered), "healthz while a worker died: %s" %
              collections_counter(answered))
        # Its score: the one the game's own verifier gives the same run.
        replay_path = os.path.join(tmp, "killed.zqr")
        with open(replay_path, "w") as f:
            f.write(killed_body)
        own = json.loads(zq(["--verify", replay_path], cwd=GAME_DIR).stdout)
        r = server.run(killed_run)
        check(r["status"] == "verified" and own["status"] == "verified" and
              (r["score"], r["stage"]) == (own["score"], own["stage"]) and
              (killed_body != full or r["score"] == 57400),
              "the killed worker's run, played again: %s; the game's verifier: %s" % (r, own))
        faults, verifications = sqlite_query(
            path, "SELECT faults, verifications FROM runs WHERE id = %d" % killed_run)[0]
        check(faults == "1" and verifications == "1",
              "the lapse counted as one fault, the verdict written once: %s %s" %
              (faults, verifications))
        check(server.proc.poll() is None, "the front lives on")
        now = [p for p in descendants(server.proc.pid) if len(ancestry(p, server.proc.pid)) == 2]
        check(len(now) == 1 and now[0] != killed_pid,
              "the keeper started another worker: %s (killed %d)" % (now, killed_pid))
    finally:
        server.stop()


def collections_counter(values):
    import collections
    return dict(collections.Counter(values))


def test_same_verdicts(tmp):
    """The default (in-process) and --isolate give the same verdicts: every recorded run, and
    runs rejected for a bad seed line, for their length and for their rules."""
    stage = replay_text("stage-01.txt")
    runs = {name: replay_text(name) for name in sorted(os.listdir(REPLAYS))
            if name.endswith(".txt")}
    runs["too long"] = "zq-replay 1\nseed 3\n2500000 0\n"
    runs["rules 999"] = with_line_after_seed(stage, "rules 999")
    # The front refuses a replay its reader refuses; a store shared with an older front, or
    # written by hand, may still hold one, and the worker rejects it with the reader's words.
    bad_seed = stage.replace("seed ", "seed x", 1)
    verdicts = {}
    for mode, extra in (("in-process", []), ("isolate", ["--isolate"])):
        path = os.path.join(tmp, mode + ".db")
        server = Server(BINARY, "sqlite:" + path, tmp, workers=2,
                        extra=extra + ["--submissions-per-minute", "1000"]).start()
        try:
            ids = {name: server.submit(body, name).json()["id"] for name, body in runs.items()}
            with sqlite3.connect(path) as db:
                ids["bad seed"] = db.execute(
                    "INSERT INTO runs (name, replay, replay_hash, identity, client, client_key, "
                    "submitted_ms) VALUES ('bad seed', ?, 'h', 'i', 'x', 'x', 1)",
                    (bad_seed.encode(),)).lastrowid
            decided = server.wait_decided(list(ids.values()), seconds=600)
            verdicts[mode] = {name: {k: decided[i][k] for k in
                                     ("status", "score", "stage", "passes", "reason")}
                              for name, i in ids.items()}
        finally:
            server.stop()
    mine, isolated = verdicts["in-process"], verdicts["isolate"]
    for name in sorted(mine):
        check(mine[name] == isolated[name], "%s: in-process %s, isolated %s" %
              (name, mine[name], isolated[name]))
    for name in runs:
        if name.endswith(".txt"):
            check(mine[name]["status"] == "verified", "%s: %s" % (name, mine[name]))
    for name in ("full-1.txt", "full-2.txt"):
        with open(os.path.join(REPLAYS, name.replace(".txt", ".expect.json"))) as f:
            expected = json.load(f)["final"]["hiscore"]
        check(mine[name]["score"] == expected, "%s: %s" % (name, mine[name]))
    for name, words in (("too long", "2000000"), ("rules 999", "999"), ("bad seed", "seed")):
        check(mine[name]["status"] == "rejected" and words in mine[name]["reason"].replace(",", ""),
              "%s: %s" % (name, mine[name]))


def ancestry(pid, top):
    """The chain of parents from pid up to (not including) top."""
    chain = []
    while pid != top and pid > 1:
        chain.append(pid)
        with open("/proc/%d/stat" % pid) as f:
            pid = int(f.read().rsplit(")", 1)[1].split()[1])
    return chain


FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "store-1.1.0.sql")


def fixture_sql(id_column):
    with open(FIXTURE) as f:
        return f.read().replace("ID_COLUMN", id_column)


def store_checks(server, query, hide_store):
    """The same on both stores: a 1.1.0 store migrated, replay bytes kept exactly, ids out of
    range refused."""
    check(query("SELECT version FROM schema_version") == [["3"]], "schema version")
    old = server.run(1)
    check(old["status"] == "verified" and old["name"] == "old champion" and old["rank"] == 1,
          "1.1.0's verified run: %s" % old)
    check(server.run(3)["status"] != "rejected", "1.1.0's machine-fault rejection is played again")
    check(server.run(2)["status"] == "rejected", "a rules rejection stands")
    check(request(server.base, "GET", "/runs/2.zqr").status == 410, "its body is not kept")
    check(query("SELECT client_key FROM runs WHERE id = 4") == [["2001:db8:1:2::/64"]],
          "the queued run's client key")
    results = server.wait_decided([3, 4], seconds=120)
    check(results[3]["status"] == "verified", "the wronged run: %s" % results[3])
    again = server.submit(replay_text("stage-01.txt"), "copier")
    check(again.status == 409 and again.json()["id"] == 1, "a copy of a 1.1.0 run: %s" % again.body)

    body = replay_text("stage-05.txt").encode().replace(
        b"seed", b"# nul \x00 and \xff kept\nseed", 1)
    sent = server.submit(body, "bytes")
    check(sent.status == 202, "a NUL and 0xFF in a comment: %d %s" % (sent.status, sent.body))
    run_id = sent.json()["id"]
    check(request(server.base, "GET", "/runs/%d.zqr" % run_id).body == body, "bytes kept queued")
    check(server.wait_decided([run_id])[run_id]["status"] == "verified", "verified")
    check(request(server.base, "GET", "/runs/%d.zqr" % run_id).body == body, "bytes kept")
    # Every shown run's rank is its place on the board (the counts per score follow verdicts).
    board = request(server.base, "GET", "/api/board").json()["runs"]
    check(len(board) >= 3 and [server.run(b["id"])["rank"] for b in board] ==
          list(range(1, len(board) + 1)), "ranks against the board: %s" % board)

    for path in ("/api/runs/99999999999999999999", "/runs/99999999999999999999.zqr",
                 "/api/runs/0", "/api/runs/-1"):
        a = request(server.base, "GET", path)
        check(a.status == 400 and "number from 1" in a.json()["error"], "%s: %d" % (path, a.status))
    check(request(server.base, "GET", "/api/runs/9223372036854775807").status == 404, "max id")
    hide = subprocess.run([BINARY, "hide", "99999999999999999999", "--store", hide_store],
                          capture_output=True, text=True)
    check(hide.returncode == 2 and hide.stderr.count("\n") == 1 and "from 1 to" in hide.stderr,
          "hide out of range: %d %r" % (hide.returncode, hide.stderr))
    check(query("SELECT hidden FROM runs WHERE hidden <> 0") == [], "nothing hidden")


def test_store_sqlite(tmp):
    path = os.path.join(tmp, "runs.db")
    with sqlite3.connect(path) as db:
        db.executescript(fixture_sql("id INTEGER PRIMARY KEY AUTOINCREMENT,"))
    os.chmod(path, 0o600)
    server = Server(BINARY, "sqlite:" + path, tmp).start()
    try:
        store_checks(server, lambda sql: sqlite_query(path, sql), "sqlite:" + path)
    finally:
        server.stop()
    # A new store and its -wal and -shm are readable by their owner alone.
    fresh = os.path.join(tmp, "fresh.db")
    server = Server(BINARY, "sqlite:" + fresh, tmp, workers=0).start()
    try:
        server.submit(short_replay(1), "x")
        for suffix in ("", "-wal", "-shm"):
            mode = os.stat(fresh + suffix).st_mode & 0o777
            check(mode == 0o600, "%s is %o" % (fresh + suffix, mode))
    finally:
        server.stop()
    full_disk(tmp)


def full_disk(tmp):
    """The store on a small disk of its own (a tmpfs in the server's own mount namespace, so the
    machine's mounts are untouched), then the disk filled: /healthz says so, and recovers."""
    disk = os.path.join(tmp, "disk")
    os.mkdir(disk)
    port = scores_harness.free_port()
    base = "http://127.0.0.1:%d" % port
    log = open(os.path.join(tmp, "full-disk.log"), "a")
    proc = subprocess.Popen(
        ["unshare", "--mount", "--propagation", "private", "sh", "-c",
         'mount -t tmpfs -o size=8m zq-test-disk "$1" && exec "$2" serve --workers 0 '
         '--listen 127.0.0.1:"$3" --store sqlite:"$1"/runs.db', "sh", disk, BINARY, str(port)],
        stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                if request(base, "GET", "/healthz", timeout=2).status == 200:
                    break
            except OSError:
                pass
            time.sleep(0.05)
        check(request(base, "GET", "/healthz").status == 200, "healthz on a disk with room")
        # The server's own view of the folder: its tmpfs.
        filler = "/proc/%d/root%s/filler" % (proc.pid, disk)
        with open(filler, "wb", buffering=0) as f:
            try:
                while f.write(b"\0" * 65536):
                    pass
            except OSError:
                pass
        full = request(base, "GET", "/healthz")
        check(full.status == 503 and b"disk" in full.body, "healthz on a full disk: %d %s" %
              (full.status, full.body))
        os.remove(filler)
        check(request(base, "GET", "/healthz").status == 200, "healthz once there is room again")
    finally:
        scores_harness.stop_process(proc)


def test_store_postgresql(tmp):
    pg = Postgres(tmp).start()
    server = None
    try:
        with open(os.path.join(tmp, "fixture.sql"), "w") as f:
            f.write(fixture_sql("id BIGSERIAL PRIMARY KEY,"))
        subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", "-h", pg.socket, "-U", "zq", "-d",
                        "scores", "-f", os.path.join(tmp, "fixture.sql")], check=True,
                       stdout=subprocess.DEVNULL)
        pg.query("SELECT setval('runs_id_seq', 4)")
        server = Server(BINARY, pg.url(), tmp).start()
        store_checks(server, pg.query, pg.url())
        # The store stopped (a fast shutdown: the front's connections do not hold it up): the
        # front says so, and why.
        os.kill(pg.pid, signal.SIGINT)
        deadline = time.time() + 30
        while os.path.exists(os.path.join(pg.data, "postmaster.pid")) and time.time() < deadline:
            time.sleep(0.1)
        pg.pid = None
        health = request(server.base, "GET", "/healthz")
        check(health.status == 503 and b"store" in health.body,
              "healthz with PostgreSQL stopped: %d %s" % (health.status, health.body))
    finally:
        if server:
            server.stop()
        pg.stop()


if __name__ == "__main__":
    with TempDir() as tmp:
        globals()["test_" + CASE](tmp)
    print(CASE + ": passed")
