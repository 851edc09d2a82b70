# Sourced by the window tests: a private X server on a free display, for the game's real window.
# start_private_x_server LOG: starts Xvfb (its id in xvfb_pid, for the caller's cleanup) and
# exports DISPLAY; returns 1 when no display is free.
start_private_x_server() {  # LOG
    local display="" n
    for n in $(shuf -i 120-480 -n 40); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
    done
    [ -n "$display" ] || return 1
    # A long auto-repeat delay: a key held by xdotool is one press, as a player's tap is.
    Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp -ardelay 60000 >"$1" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
    export DISPLAY=":$display"
}

# find_window PID: prints the id of the game's window once it appears; returns 1 when it does not.
find_window() {  # PID
    local wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --pid "$1" --name '^Zq' 2>/dev/null | head -n 1) || true
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || return 1
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    echo "$wid"
}
