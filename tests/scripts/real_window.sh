#!/usr/bin/env bash
# The real SDL back end under a private X server: the window opens at 640x480, frames are
# presented, and Escape ends the program with exit code 0.
set -euo pipefail
zq=$1 game_dir=$2

for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null || { echo "real_window: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
zq_pid=""
cleanup() {
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody else uses.
display=""
for n in $(shuf -i 120-480 -n 40); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "real_window: no free display"; exit 1; }
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp -ardelay 60000 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

for folder in grp_t se_t map_t adt_t; do
    [ -e "$game_dir/$folder" ] && ln -s "$game_dir/$folder" "$work/$folder"
done
cd "$work"
# The X and GL drivers keep allocations of their own until exit; leak checking stays on for
# every other test.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
SDL_AUDIODRIVER=dummy "$zq" --dump-state dump.json >zq.out 2>zq.err &
zq_pid=$!

wid=$(timeout 10 xdotool search --sync --name '^Zq' | head -n 1) || {
    echo "real_window: the window did not appear"; cat zq.err; exit 1; }
geometry=$(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "640x480" ] || { echo "real_window: window is $geometry, not 640x480"; exit 1; }

# The first frame loads every asset, which a loaded machine can take over a second for: wait
# until the title shows, then give it time for a few dozen frames (the sanitizer build runs
# slowly).
for _ in $(seq 100); do
    [ "$(import -window "$wid" -format '%[fx:maxima]' info: 2>/dev/null)" != 0 ] && break
    sleep 0.1
done
sleep 3
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape || true

status=0
for _ in $(seq 100); do kill -0 "$zq_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$zq_pid" 2>/dev/null; then echo "real_window: Escape did not end the program"; exit 1; fi
wait "$zq_pid" || status=$?
zq_pid=""
[ "$status" -eq 0 ] || { echo "real_window: exit code $status"; cat zq.err; exit 1; }

frames=$(sed -n 's/^  "frames": \([0-9]*\),$/\1/p' dump.json)
[ -n "$frames" ] && [ "$frames" -ge 30 ] || { echo "real_window: only '$frames' frames presented"; exit 1; }
echo "real_window: 640x480 window, $frames frames presented, Escape ended it with code 0"
