#!/usr/bin/env bash
# Kept runs, as a player meets them: a short game in a real window under a private X server,
# started with Z and ended with Escape, leaves its run in runs/ beside data.dat; played back with
# --play (in a folder with no save) it gives the live run's hash trace pass for pass, though the
# player's save held a high score; every game of a session is kept, the second marked `game 2`
# and judged as that game; the newest 200 runs are kept; --list-runs reads them back; and a runs
# folder that cannot be written loses the run, not the game or the save.
set -euo pipefail
zq=$1 game_dir=$2

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "kept_runs: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
zq_pid=""
cleanup() {
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "kept_runs: $*"; [ -f "$work/zq.err" ] && cat "$work/zq.err"; exit 1; }

display=""
for n in $(shuf -i 120-480 -n 40); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp -ardelay 60000 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

for folder in grp_t se_t map_t adt_t; do
    [ -e "$game_dir/$folder" ] && ln -s "$game_dir/$folder" "$work/$folder"
done
cd "$work"

press() {
    xdotool keydown "$1"
    sleep 0.3
    xdotool keyup "$1" || true
}

start_game() {
    SDL_AUDIODRIVER=dummy "$zq" "$@" >zq.out 2>zq.err &
    zq_pid=$!
    wid=$(timeout 10 xdotool search --sync --name '^Zq' | head -n 1) || fail "no window"
    for _ in $(seq 100); do
        [ "$(import -window "$wid" -format '%[fx:maxima]' info: 2>/dev/null)" != 0 ] && break
        sleep 0.1
    done
    sleep 2
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

# A game from the title's GAME START: a moment of play.
play_a_game() {
    press z
    sleep 2
    press Right
    sleep 1
}

end_program() {
    press Escape
    for _ in $(seq 200); do kill -0 "$zq_pid" 2>/dev/null || break; sleep 0.05; done
    local status=0
    wait "$zq_pid" || status=$?
    zq_pid=""
    [ "$status" -eq 0 ] || fail "the game ended with exit code $status"
}

# Starts the game, waits for the title, starts a game, plays a moment, and ends with Escape.
play_live_game() {
    start_game "$@"
    play_a_game
    end_program
}

# 200 older runs: the live game's run makes 201, and the oldest must go.
mkdir runs
for i in $(seq -w 1 200); do
    printf 'zq-replay 1\nseed 1\nrules 1\n1 0 esc\n' >"runs/zq-20000101-000$i.zqr"
done

# The player has a save with a high score and a furthest stage of its own.
printf '\x03\x00\x00\x00\x9f\x86\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >data.dat
play_live_game --hash-trace live.trace
kept=$(ls runs | wc -l)
[ "$kept" -eq 200 ] || fail "$kept runs kept, not 200"
[ ! -e runs/zq-20000101-000001.zqr ] || fail "the oldest run was not removed"
run=$(ls runs | grep -v '^zq-20000101-' || true)
[ "$(echo "$run" | grep -c .)" -eq 1 ] || fail "expected one new run, found '$run'"
grep -q '^seed ' "runs/$run" && grep -q '^rules ' "runs/$run" && grep -q '^# zq ' "runs/$run" ||
    fail "the run's header lacks the seed, the rules or the build"

# The kept run played back is the live run, pass for pass, in a folder without the player's save.
mkdir fresh
for folder in grp_t se_t map_t adt_t; do [ -e "$folder" ] && ln -s "../$folder" "fresh/$folder"; done
(cd fresh && "$zq" --headless --play "../runs/$run" --hash-trace ../play.trace >/dev/null 2>&1) ||
    fail "the kept run does not play back"
grep -qx 'save 3 99999' "runs/$run" || fail "the run does not name the save it started from"
# Played back from the save it names, in memory: the title shows the player's high score, and the
# folder's own save is neither read nor written.
(cd fresh && "$zq" --headless --play "../runs/$run" --dump-state ../fresh.json >/dev/null 2>&1)
grep -q '"hiscore": 99999' fresh.json || fail "the kept run did not play from the save it names"
[ ! -e fresh/data.dat ] || fail "playing a kept run wrote a save"
[ "$(wc -l <live.trace)" -gt 100 ] || fail "the live trace is too short to prove anything"
cmp -s live.trace play.trace || fail "the played-back trace differs from the live one:
$(diff live.trace play.trace | head -5)"

# A game played back is not kept again, nor one with --no-keep-runs.
"$zq" --headless --play "runs/$run" >/dev/null 2>&1
[ "$(ls runs | wc -l)" -eq 200 ] || fail "a played-back game was kept"

rm runs/zq-20000101-*
# Verified means the game was started: a run that never leaves the title is refused.
"$zq" --list-runs >list.out || fail "--list-runs failed"
echo "listing: $(cat list.out)"
[ "$(wc -l <list.out)" -eq 1 ] && grep -q "^$run  [0-9-]* [0-9:]*  score [0-9]*  stage 1  time 0:0[0-9]$" list.out ||
    fail "unexpected listing: $(cat list.out)"

play_live_game --no-keep-runs
[ "$(ls runs | wc -l)" -eq 1 ] || fail "--no-keep-runs kept a run"

# Two games in one session (F2 returns to the title between them): each is kept, the second
# marked as the session's game 2, holding the session's input, and judged as that game.
rm -f runs/*
start_game --hash-trace session.trace
play_a_game
press F2
sleep 2
play_a_game
end_program
[ "$(ls runs | wc -l)" -eq 2 ] || fail "a session of two games kept $(ls runs | wc -l) runs"
first=$(ls runs | sort | head -n 1) second=$(ls runs | sort | tail -n 1)
! grep -q '^game ' "runs/$first" || fail "the first game's run names a game"
grep -qx 'game 2' "runs/$second" || fail "the second game's run does not name game 2"
"$zq" --headless --play "runs/$second" --hash-trace second.trace >/dev/null 2>&1 ||
    fail "the second game's run does not play back"
cmp -s session.trace second.trace || fail "the second game's run is not the live session"
# A run that ends at F2 leaves the game on the title: it is played to its last pass.
first_input=$(awk '$1 ~ /^[0-9]+$/ && NF >= 2 { n += $1 } END { print n }' "runs/$first")
"$zq" --headless --play "runs/$first" --frames "$first_input" --hash-trace first.trace \
    >/dev/null 2>&1 || fail "the first game's run does not play back"
first_passes=$(wc -l <first.trace)
[ "$first_passes" -lt "$(wc -l <session.trace)" ] &&
    head -n "$first_passes" session.trace | cmp -s - first.trace ||
    fail "the first game's run is not the session up to that game's end"
verdict=$("$zq" --verify "runs/$second") || fail "the second game's run was rejected: $verdict"
passes=$(echo "$verdict" | sed -n 's/.*"passes":\([0-9]*\).*/\1/p')
[ "$passes" -eq "$(wc -l <session.trace)" ] || fail "game 2 judged to pass $passes: $verdict"

# A runs folder that cannot be written: the run is lost, the game ends well and saves.
rm -rf runs data.dat
if [ "$(id -u)" -eq 0 ]; then
    echo "not a folder" >runs          # root writes anywhere: make the folder impossible instead
else
    mkdir runs && chmod a-w runs
fi
play_live_game --window-size 640
grep -q "cannot keep the run" zq.err || fail "the lost run was not reported"
[ "$(stat -c %s data.dat)" -eq 20 ] || fail "the save was not written"
[ ! -d runs ] || [ -z "$(ls runs)" ] || fail "a run appeared in the unwritable folder"
echo "kept_runs: live run kept and pruned to 200, replays to the same trace from a fresh save, listed; both games of a session kept and judged; unwritable folder loses only the run"
