#!/usr/bin/env bash
# zq --watch in a real window under a private X server, steered as a viewer steers it: paused,
# 10 s on and back, the end, the start, 8x; each time the window's picture (F12) is the picture
# --play shows at the pass the program reports. Escape stops watching with exit code 0, the
# --screenshot it leaves is of the pass shown last, and the player's save is not written.
set -euo pipefail
zq=$1 game_dir=$2
replays=$(cd "$(dirname "$0")/../../replays" && pwd)

for tool in Xvfb xdotool compare; do
    command -v "$tool" >/dev/null || { echo "watch_window: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" zq_pid=""
cleanup() {
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    # ZQ_KEEP_PICTURES=DIR keeps the window's pictures for a look.
    [ -n "${ZQ_KEEP_PICTURES:-}" ] && cp "$work"/*.png "$work"/xdg/zq/screenshots/*.png "$ZQ_KEEP_PICTURES"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "watch_window: $*"; cat "$work/zq.out" "$work/zq.err" 2>/dev/null; exit 1; }

display=""
for n in $(shuf -i 120-480 -n 40); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp -ardelay 60000 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

# The viewer's folder, and one for the plain playbacks compared with it (--play writes its save).
mkdir "$work/played"
for folder in grp_t se_t map_t adt_t; do
    [ -e "$game_dir/$folder" ] && ln -s "$game_dir/$folder" "$work/$folder" &&
        ln -s "$game_dir/$folder" "$work/played/$folder"
done
cd "$work"
export XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
run="$replays/stage-08.txt"
"$zq" --watch "$run" --stage 8 --screenshot last.png >zq.out 2>zq.err &
zq_pid=$!

wid=""
for _ in $(seq 100); do
    wid=$(xdotool search --pid "$zq_pid" --name '^Zq' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || fail "the window did not appear"
xdotool windowfocus --sync "$wid" 2>/dev/null || true

reports() { grep -c '^zq: watching pass' zq.out || true; }
# Presses KEYS and waits for the program's report of what they did; prints the pass shown.
press() {  # KEYS...
    local before
    before=$(reports)
    xdotool key --window "$wid" "$@"
    for _ in $(seq 200); do
        [ "$(reports)" -gt "$before" ] && break
        sleep 0.05
    done
    [ "$(reports)" -gt "$before" ] || fail "no report after $*"
    grep '^zq: watching pass' zq.out | tail -n 1 | awk '{print $4}'
}
# The window's picture now (F12) against --play's at PASS.
shows_pass() {  # PASS WHAT
    local shot=""
    rm -f xdg/zq/screenshots/*.png
    xdotool key --window "$wid" F12
    for _ in $(seq 100); do
        shot=$(ls xdg/zq/screenshots/*.png 2>/dev/null | head -n 1) || true
        [ -n "$shot" ] && break
        sleep 0.05
    done
    [ -n "$shot" ] || fail "F12 saved no screenshot ($2)"
    (cd played && "$zq" --headless --play "$run" --stage 8 --frames "$1" --screenshot "../played-$1.png") ||
        fail "--play to pass $1"
    cmp -s "$shot" "played-$1.png" ||
        fail "$2: the window at pass $1 differs from --play's picture ($(compare -metric AE "$shot" "played-$1.png" null: 2>&1 || true) pixels)"
    cp "$shot" "window-$1.png"
}

sleep 1
paused=$(press space)
grep -q "^zq: watching pass $paused of 5892 (.*, 1x, paused)" zq.out || fail "the pause was not reported"
shows_pass "$paused" "paused"
caption=$(xdotool getwindowname "$wid")
[[ "$caption" == Zq.*" stage-08.txt  "?:??" / 1:34, 1x, paused" ]] || fail "the caption is \"$caption\""
on=$(press Right)
[ "$on" = $((paused + 625)) ] || fail "10 s on from $paused gave $on"
shows_pass "$on" "10 s on"
back=$(press Left)
[ "$back" = "$paused" ] || fail "10 s back from $on gave $back"
shows_pass "$back" "10 s back"
end=$(press End)
[ "$end" = 5892 ] || fail "End gave $end"
grep -q "^zq: watching pass 5892 of 5892 (1:34 / 1:34, 1x, at its end)" zq.out ||
    fail "the end was not reported with the run's time"
shows_pass 5892 "the end"
start=$(press Home)
[ "$start" = 2 ] || fail "Home gave $start"
shows_pass 2 "the start"
# 8x for a while, then paused again: eight passes a frame, the last one seen.
press 8 >/dev/null
press space >/dev/null
sleep 1
fast=$(press space)
[ "$fast" -gt 100 ] || fail "a second at 8x reached only pass $fast"
shows_pass "$fast" "after 8x"
seek_back=$(press Left)
shows_pass "$seek_back" "10 s back after 8x"

xdotool key --window "$wid" Escape
for _ in $(seq 100); do kill -0 "$zq_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$zq_pid" 2>/dev/null && fail "Escape did not stop watching"
status=0
wait "$zq_pid" || status=$?
zq_pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
cmp -s last.png "played-$seek_back.png" || fail "--screenshot is not the pass shown last"
[ ! -e data.dat ] || fail "watching wrote the player's save"
echo "watch_window: paused at $paused, on to $on, back to $back, the end, the start, 8x to $fast, back to $seek_back: each the picture of --play at that pass"
