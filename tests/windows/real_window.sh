#!/usr/bin/env bash
# The Windows game in a real window: under a private X server through Wine's X11 driver, run from
# a folder laid out as the release zip unpacks. The title it shows (its --screenshot) is the
# native program's, a tap of Escape ends it with exit code 0; and a stage clear stores data.dat in
# the player's folder of the Wine prefix (AppData\Roaming\zq), the same bytes the native program
# saves, and nothing beside the program.
#   windows_real_window.sh NATIVE_GAME_DIR WINDOWS_GAME_DIR WINE_PREFIX REPLAYS_DIR
set -euo pipefail
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
prefix=$3
replays=$(cd "$4" && pwd)
wine_run="$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run"

for tool in Xvfb openbox xdotool compare; do
    command -v "$tool" >/dev/null || { echo "windows_real_window: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
zq_pid=""
openbox_pid=""
cleanup() {
    [ -n "$zq_pid" ] && kill "$zq_pid" 2>/dev/null || true
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

# The release folder: the program, its DLLs and the archives side by side.
release="$work/zq"
mkdir -p "$release"
cp "$windows/zq.exe" "$windows"/*.dll "$windows"/*.dat "$release/"
appdata=$(echo "$prefix"/drive_c/users/*/AppData/Roaming)
[ -d "$appdata" ] || { echo "windows_real_window: the prefix has no AppData\\Roaming"; exit 1; }
rm -rf "$appdata/zq"

# A display number nobody else uses.
display=""
for n in $(shuf -i 120-480 -n 40); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "windows_real_window: no free display"; exit 1; }
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp -ardelay 60000 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
# Wine's X11 driver takes keys only in a window the window manager has given the focus to.
DISPLAY=":$display" HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
sleep 1

# start_game ARGS...: the game in the window, from the release folder; sets zq_pid and wid.
start_game() {
    (cd "$release" && DISPLAY=":$display" exec "$wine_run" "$prefix" zq.exe "$@") \
        >"$work/zq.out" 2>"$work/zq.err" &
    zq_pid=$!
    # Wine's start and the first frame's loading of every asset can take seconds when loaded.
    # Polled rather than waited for with --sync: Wine makes and destroys windows of its own while
    # it starts, and a search that meets one as it goes fails with BadWindow.
    wid=""
    for _ in $(seq 300); do
        wid=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^Zq' 2>/dev/null | head -n 1) || true
        [ -n "$wid" ] && break
        kill -0 "$zq_pid" 2>/dev/null || break
        sleep 0.2
    done
    [ -n "$wid" ] || {
        echo "windows_real_window: the window did not appear"; cat "$work/zq.err"; exit 1; }
}
# wait_game SECONDS: the game's exit code, once it has ended.
wait_game() {
    for _ in $(seq $(($1 * 20))); do kill -0 "$zq_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$zq_pid" 2>/dev/null; then echo "windows_real_window: the game did not end"; exit 1; fi
    local status=0
    wait "$zq_pid" || status=$?
    zq_pid=""
    [ "$status" -eq 0 ] || { echo "windows_real_window: exit code $status"; cat "$work/zq.err"; exit 1; }
}

# The title after 200 passes, in the window and as the program's own screenshot.
title_passes=200
start_game --frames "$title_passes" --screenshot "$work/windows-title.png"
sleep 1
DISPLAY=":$display" import -window "$wid" "$work/window.png" 2>/dev/null || true
wait_game 60
# ZQ_KEEP_SCREENSHOTS=FOLDER keeps what the window showed and the game's screenshot, to look at.
if [ -n "${ZQ_KEEP_SCREENSHOTS:-}" ]; then cp "$work"/*.png "$ZQ_KEEP_SCREENSHOTS/" 2>/dev/null || true; fi

# A tap of Escape ends the game with 0.
start_game
for _ in $(seq 200); do
    [ "$(DISPLAY=":$display" import -window "$wid" -format '%[fx:maxima]' info: 2>/dev/null)" != 0 ] && break
    sleep 0.1
done
sleep 1
DISPLAY=":$display" xdotool windowactivate --sync "$wid" 2>/dev/null || DISPLAY=":$display" xdotool windowfocus --sync "$wid" 2>/dev/null || true
DISPLAY=":$display" xdotool keydown Escape
sleep 0.3
DISPLAY=":$display" xdotool keyup Escape || true
wait_game 20

# The native title: the same picture, pixel for pixel.
mkdir -p "$work/native"
for archive in grp_t se_t map_t adt_t; do ln -s "$native/$archive.dat" "$work/native/"; done
(cd "$work/native" && "$native/zq" --headless --frames "$title_passes" --screenshot "$work/native-title.png") ||
    { echo "windows_real_window: the native program made no screenshot"; exit 1; }
differing=$(compare -metric AE "$work/native-title.png" "$work/windows-title.png" null: 2>&1 || true)
[ "$differing" = 0 ] || { echo "windows_real_window: the title differs from the native one in $differing pixels"; exit 1; }
[ -z "$(ls "$release" | grep -i 'data.dat')" ] || { echo "windows_real_window: a save beside the program"; exit 1; }

# A stage clear: the save goes to %APPDATA%\zq, the same bytes as the native program's.
rm -rf "$appdata/zq"
run="$replays/stage-01.txt"
passes=$(awk '$1 ~ /^[0-9]+$/ && NF >= 2 { n += $1 } END { print n + 0 }' "$run")
(cd "$release" && "$wine_run" "$prefix" zq.exe --headless --stage 1 --play "$run" --frames "$passes") ||
    { echo "windows_real_window: the stage clear did not run"; exit 1; }
(cd "$work/native" && "$native/zq" --headless --stage 1 --play "$run" --frames "$passes")
[ -f "$appdata/zq/data.dat" ] || { echo "windows_real_window: no data.dat in $appdata/zq"; ls -R "$appdata"; exit 1; }
cmp "$work/native/data.dat" "$appdata/zq/data.dat" ||
    { echo "windows_real_window: the saves differ"; exit 1; }
[ -z "$(ls "$release" | grep -i 'data.dat')" ] || { echo "windows_real_window: a save beside the program"; exit 1; }
echo "windows_real_window: the window's title is the native one, Escape ended it with 0," \
     "the stage clear saved AppData\\Roaming\\zq\\data.dat"
