"""zq-scores as a client meets it: the rules decide the score, bad input gets its answer, nothing
accepted is lost or verified twice, and a shared PostgreSQL serves several fronts and workers.

    scores_test.py CASE ZQ_SCORES ZQ GAME_DIR REPLAYS_DIR
"""
import json
import os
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
        again = server.submit(full, "bot again")
        check(again.json()["id"] == run_id, "a stored replay submitted again has its stored id")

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
    server = Server(BINARY, "sqlite:" + os.path.join(tmp, "runs.db"), tmp,
                    extra=["--memory-mib", "400", "--cpu-seconds", "30"]).start()
    tight = Server(BINARY, "sqlite:" + os.path.join(tmp, "tight.db"), tmp,
                   extra=["--memory-mib", "40"]).start()
    try:
        stage = replay_text("stage-01.txt")
        markup = "<img src=x onerror=f()>"
        # name, body, expected answer, expected words in the error
        cases = [
            ("big", "zq-replay 1\nseed 1\n" + "# " + "x" * (1024 * 1024) + "\n", 413, None),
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
            (["--submit", future, "--name", "c1\u0085"], server.base, 1,
             "rejected: a name is 1 to 24 printable characters"),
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


def with_line_after_seed(replay, line):
    lines = replay.splitlines()
    at = next(i for i, l in enumerate(lines) if l.startswith("seed "))
    return "\n".join(lines[:at + 1] + [line] + lines[at + 1:]) + "\n"


def submit_all(servers, replays):
    ids = []
    for n, replay in enumerate(replays):
        a = servers[n % len(servers)].submit(replay, "run %d" % n)
        check(a.status == 202, "%d: %s" % (a.status, a.body))
        ids.append(a.json()["id"])
    return ids


def nothing_lost(query, servers):
    """kill -9 the server holding the worker while runs are queued and one is being played, start
    it again, and count: every accepted run is stored once and verified once."""
    replays = []
    for n in range(16):
        name = "full-1.txt" if n % 4 == 3 else "stage-%02d.txt" % (n % 15 + 1)
        replays.append(replay_text(name).replace("seed", "# copy %d\nseed" % n, 1))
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


if __name__ == "__main__":
    with TempDir() as tmp:
        globals()["test_" + CASE](tmp)
    print(CASE + ": passed")
