#!/usr/bin/env bash
# Many runs judged in one Windows process under Wine, as on the desktop: `zq.exe --verify A B ...`
# over the recorded runs (with a rejected run and a missing file among them) on one thread and on
# four prints the native program's lines and exit code; and `zq.exe --list-runs` over kept runs
# (runs/ beside data.dat, which is the working folder when the game's data is found there) judges
# every run in-process and shows the native listing: the same scores, stages and times.
#   tests/windows/verify_many.sh NATIVE_GAME_DIR WINDOWS_GAME_DIR WINE_PREFIX REPLAYS_DIR
set -euo pipefail
usage="usage: verify_many.sh NATIVE_GAME_DIR WINDOWS_GAME_DIR WINE_PREFIX REPLAYS_DIR"
native=$(cd "${1:?$usage}" && pwd)
windows=$(cd "${2:?$usage}" && pwd)
prefix=$(cd "${3:?$usage}" && pwd)
replays=$(cd "${4:?$usage}" && pwd)
wine_run="$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run"
export SDL_AUDIODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "verify_many: $*"; exit 1; }

# The same files in each program's folder, named alike, so that every message reads the same.
runs=()
for side in native windows; do
    mkdir -p "$work/$side/runs"
    for archive in grp_t se_t map_t adt_t; do ln -s "$native/$archive.dat" "$work/$side/"; done
    printf 'zq-replay 1\nseed 7\n40 0\n' >"$work/$side/title-only.txt"
done
for run in "$replays"/*.txt; do
    cp "$run" "$work/native/" && cp "$run" "$work/windows/"
    runs+=("$(basename "$run")")
done
[ "${#runs[@]}" -eq 17 ] || fail "${#runs[@]} recorded runs, not 17"

run() {  # run SIDE ARGS...: output (CR dropped) and exit code in $work/SIDE.result
    local side=$1 status=0
    shift
    if [ "$side" = native ]; then
        (cd "$work/native" && exec "$native/zq" "$@") >"$work/out" 2>"$work/err" || status=$?
    else
        (cd "$work/windows" && exec "$wine_run" "$prefix" "$windows/zq.exe" "$@") \
            >"$work/out" 2>"$work/err" || status=$?
    fi
    { echo "exit $status"; echo "out:"; tr -d '\r' <"$work/out"; echo "err:"; tr -d '\r' <"$work/err"; } \
        >"$work/$side.result"
}

same() {  # same EXPECTED_EXIT LINES ARGS...: both programs alike, with that exit and that many lines
    local expected=$1 lines=$2
    shift 2
    run native "$@"
    run windows "$@"
    cmp -s "$work/native.result" "$work/windows.result" ||
        fail "zq $*: native and Windows differ:
$(diff "$work/native.result" "$work/windows.result" | head -20 | cut -c1-200)"
    grep -qx "exit $expected" "$work/native.result" ||
        fail "zq $*: $(head -n1 "$work/native.result"), not exit $expected"
    local got=$(($(wc -l <"$work/native.result") - 3))
    [ "$got" -eq "$lines" ] || fail "zq $*: $got lines, not $lines"
    echo "ok   zq ${*:1:3} ...: $(head -n1 "$work/native.result"), $got lines"
}

same 0 17 --verify "${runs[@]}" --jobs 1
same 0 17 --verify "${runs[@]}" --jobs 4
same 2 5 --verify stage-01.txt title-only.txt missing.txt stage-02.txt full-1.txt --jobs 4
same 4 3 --verify stage-03.txt title-only.txt stage-04.txt

# Kept runs, as the game names them, in each program's folder of them.
for side in native windows; do
    for i in "${!runs[@]}"; do
        cp "$replays/${runs[i]}" "$work/$side/runs/$(printf 'zq-20260101-0000%02d.zqr' "$i")"
    done
    cp "$work/$side/title-only.txt" "$work/$side/runs/zq-20260101-000040.zqr"
done
same 0 18 --list-runs
scores=$(grep -c '  score [0-9]*  stage [0-9]*  time ' "$work/windows.result" || true)
[ "$scores" -eq 17 ] || fail "the Windows listing shows $scores scores, not 17"
grep -q '^zq-20260101-000040.zqr  2026-01-01 00:00:40  refused: ' "$work/windows.result" ||
    fail "the Windows listing does not refuse the run that never starts a game"
sed -n '/^out:/,/^err:/p' "$work/windows.result" | sed '1d;$d' | head -n 4
echo "verify_many: zq.exe --verify over many runs on 1 and 4 threads and --list-runs give the native lines"
