#!/usr/bin/env bash
# The window as a player lives with it, under a private X server with a window manager: resized
# to 1000x700 it shows the picture at 2x centred on black bars; F12 saves the picture in the
# player's folder, the same as --screenshot; Alt+Enter covers the screen and stores the full-screen
# value in data.dat, and again returns to the window; a tap of Escape (press and release at once)
# ends the program with exit code 0.
set -euo pipefail
zq=$1 game_dir=$2

for tool in Xvfb openbox xdotool xwininfo import compare convert; do
    command -v "$tool" >/dev/null || { echo "real_window_desktop: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" wm_pid="" zq_pid=""
cleanup() {
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    # ZQ_KEEP_PICTURES=DIR keeps the window's pictures for a look.
    [ -n "${ZQ_KEEP_PICTURES:-}" ] && cp "$work"/*.png "$work"/xdg/zq/screenshots/*.png "$ZQ_KEEP_PICTURES"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "real_window_desktop: $*"; [ -f "$work/zq.err" ] && cat "$work/zq.err"; exit 1; }

display=""
for n in $(shuf -i 120-480 -n 40); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -ardelay 60000 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
# Full screen needs a window manager to answer the request.
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

for folder in grp_t se_t map_t adt_t; do
    [ -e "$game_dir/$folder" ] && ln -s "$game_dir/$folder" "$work/$folder"
done
cd "$work"
export XDG_DATA_HOME="$work/xdg"
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# The title's selected item blinks: its two pictures.
SDL_AUDIODRIVER=dummy "$zq" --headless --frames 45 --screenshot title-a.png || fail "headless run"
SDL_AUDIODRIVER=dummy "$zq" --headless --frames 60 --screenshot title-b.png || fail "headless run"
cmp -s title-a.png title-b.png && fail "the title pictures at passes 45 and 60 should differ"
SDL_AUDIODRIVER=dummy "$zq" --screenshot last.png >zq.out 2>zq.err &
zq_pid=$!

# Polled: with a window manager a search can meet windows that vanish as it looks.
wid=""
for _ in $(seq 100); do
    wid=$(xdotool search --pid "$zq_pid" --name '^Zq' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || fail "the window did not appear"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true

geometry() { xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# The number of pixels that differ between two pictures.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# Whether a picture is the title (either phase of its blink) at a whole scale.
is_title() {  # PICTURE PERCENT
    local phase
    for phase in a b; do
        convert "title-$phase.png" -scale "$2%" "expected-$phase.png"
        [ "$(differing "$1" "expected-$phase.png")" = 0 ] && return 0
    done
    return 1
}

# Waits (a loaded machine runs the title's fade-in slowly) until the window shows the title at
# PERCENT in the box GEOMETRY; the window's picture is left in FILE.
window_shows_title() {  # FILE GEOMETRY PERCENT
    for _ in $(seq 40); do
        import -window "$wid" "$1"
        convert "$1" -crop "$2" +repage box.png
        is_title box.png "$3" && return 0
        sleep 0.25
    done
    return 1
}

xdotool windowsize --sync "$wid" 1000 700 || xdotool windowsize "$wid" 1000 700
sleep 0.5
[ "$(geometry)" = "1000x700" ] || fail "the window is $(geometry) after resizing to 1000x700"
window_shows_title resized.png 640x480+180+110 200 || fail "the picture at 180,110 is not the title at 2x"
# The bars: everything outside the picture is black.
convert resized.png -fill black -draw "rectangle 180,110 819,589" blacked.png
convert -size 1000x700 xc:black black.png
[ "$(differing blacked.png black.png)" = 0 ] || fail "the bars around the picture are not black"

xdotool key --window "$wid" F12
for _ in $(seq 40); do ls xdg/zq/screenshots/*.png >/dev/null 2>&1 && break; sleep 0.05; done
shot=$(ls xdg/zq/screenshots/*.png 2>/dev/null | head -n 1)
[ -n "$shot" ] || fail "F12 saved no screenshot"
grep -q "screenshot saved to .*$(basename "$shot")" zq.err || fail "F12 did not print the path"
is_title "$shot" 100 || fail "the F12 screenshot is not the title picture"
rm "$shot"

full_screen_value() { od -An -t d4 -j 8 -N 4 data.dat | tr -d ' '; }
xdotool key --window "$wid" alt+Return
sleep 1
[ "$(geometry)" = "1280x1024" ] || fail "after Alt+Enter the window is $(geometry), not the screen"
[ "$(stat -c %s data.dat)" = 20 ] && [ "$(full_screen_value)" = 2 ] ||
    fail "Alt+Enter did not store full screen (2) in data.dat"
window_shows_title full.png 1280x960+0+32 400 || fail "full screen does not show the title at 4x"
xdotool key --window "$wid" alt+Return
sleep 1
[ "$(geometry)" = "1000x700" ] || fail "the second Alt+Enter gave $(geometry), not the window"
[ "$(full_screen_value)" = 0 ] || fail "the second Alt+Enter did not store windowed (0)"

# F12 and a tap of Escape together: the screenshot is of the last pass, as --screenshot's is.
xdotool key --delay 0 --window "$wid" F12 Escape
status=0
for _ in $(seq 100); do kill -0 "$zq_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$zq_pid" 2>/dev/null && fail "a tap of Escape did not end the program"
wait "$zq_pid" || status=$?
zq_pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
shot=$(ls xdg/zq/screenshots/*.png 2>/dev/null | head -n 1)
[ -n "$shot" ] || fail "the second F12 saved no screenshot"
# X may hand the two keys to the game in two passes; where a blink of the title falls between
# them the pictures are its two phases, each still the whole title.
if ! cmp -s "$shot" last.png; then
    is_title "$shot" 100 && is_title last.png 100 ||
        fail "F12's picture differs from --screenshot's of the same pass"
    echo "real_window_desktop: F12 and Escape came in two passes across a blink of the title"
fi
echo "real_window_desktop: 1000x700 shows 640x480 at 180,110 on black; F12 = --screenshot; Alt+Enter covers 1280x1024 and stores 2, then 0; Escape tap ends with 0"
