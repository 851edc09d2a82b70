#!/usr/bin/env bash
# zq --race in a real window under a private X server: a recorded run played with another run's
# ghost beside it. The window's last picture is --play --headless --race's at the same pass; G
# hides the ghost, the choice is stored in settings.txt, and the next race starts with it hidden.
set -euo pipefail
zq=$1 game_dir=$2
replays=$(cd "$(dirname "$0")/../../replays" && pwd)
. "$(dirname "$0")/../support/private_x_server.sh"

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "race_window: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" zq_pid=""
cleanup() {
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    # ZQ_KEEP_PICTURES=DIR keeps the window's pictures for a look.
    [ -n "${ZQ_KEEP_PICTURES:-}" ] && cp "$work"/*.png "$ZQ_KEEP_PICTURES"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "race_window: $*"; cat "$work/zq.out" "$work/zq.err" 2>/dev/null; exit 1; }

start_private_x_server "$work/xvfb.log" || fail "no free display"
mkdir "$work/played"
for folder in grp_t se_t map_t adt_t; do
    [ -e "$game_dir/$folder" ] && ln -s "$game_dir/$folder" "$work/$folder" &&
        ln -s "$game_dir/$folder" "$work/played/$folder"
done
cd "$work"
export XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
player="$replays/full-1.txt" ghost="$replays/full-2.txt"
# Stage 1 in play, the ghost on the map; 5 s of the window's paced passes.
passes=320
race=(--play "$player" --race "$ghost" --frames "$passes")

# The window's picture at its last pass against the headless race's.
same_as_headless() {  # PICTURE WHAT ARGS...
    local picture=$1 what=$2
    shift 2
    (cd played && "$zq" --headless "${race[@]}" "$@" --screenshot "../headless-$what.png") ||
        fail "the headless race ($what)"
    cmp -s "$picture" "headless-$what.png" || fail "$what: the window's last picture differs from the headless race's"
}

# Played through, the ghost shown.
"$zq" "${race[@]}" --screenshot shown.png >zq.out 2>zq.err || fail "the first race"
same_as_headless shown.png shown
(cd played && "$zq" --headless --play "$player" --frames "$passes" --screenshot ../alone.png) || fail "the run alone"
cmp -s shown.png alone.png && fail "the ghost and its corner are not drawn"

# G while racing: hidden from then on, and stored.
"$zq" "${race[@]}" --screenshot hidden.png >zq.out 2>zq.err &
zq_pid=$!
wid=$(find_window "$zq_pid") || fail "the window did not appear"
xdotool key --window "$wid" g
status=0
wait "$zq_pid" || status=$?
zq_pid=""
[ "$status" -eq 0 ] || fail "the race with G ended with $status"
settings=$(find . -name settings.txt -not -path './played/*' | head -n 1)
[ -n "$settings" ] && grep -qx 'ghost hidden' "$settings" || fail "G was not stored in settings.txt"
same_as_headless hidden.png hidden --hide-ghost

# The next race remembers it.
"$zq" "${race[@]}" --screenshot remembered.png >zq.out 2>zq.err || fail "the third race"
cmp -s remembered.png headless-hidden.png || fail "the next race did not start with the ghost hidden"
# A live game raced: the kept run notes the run it raced beside.
"$zq" --race "$ghost" --frames 400 >zq.out 2>zq.err &
zq_pid=$!
wid=$(find_window "$zq_pid") || fail "the live race's window did not appear"
sleep 2
xdotool key --window "$wid" z
status=0
wait "$zq_pid" || status=$?
zq_pid=""
[ "$status" -eq 0 ] || fail "the live race ended with $status"
kept=$(grep -l '^# raced full-2$' $(find . -path '*/runs/*' -type f -not -path './played/*') 2>/dev/null | head -n 1) ||
    true
[ -n "$kept" ] || fail "the kept run does not note the run it raced"

echo "race_window: the window's races match the headless ones at pass $passes, shown, hidden with G, and hidden again from $settings"
