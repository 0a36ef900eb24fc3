# Sourced by the scripts that run the real window (the smoke, end-to-end and package tests, the
# benchmarks): a work directory, a virtual X server on a free display, and the clean-up of both
# and of the script's own processes however the script ends.
#
#   source tests/support/xvfb.sh
#   start_session program_pid        # makes $work; at exit stops $program_pid, then Xvfb
#   start_xvfb || fail "Xvfb did not start"
#   "$program" & program_pid=$!

# start_session VARIABLE...: makes the work directory $work and sets the exit trap: the
# processes whose ids the named variables hold at exit are stopped, in that order, then the X
# server; the shell waits for its children and removes $work.
start_session() {
    work=$(mktemp -d)
    xvfb_pid=""
    session_pid_variables=("$@")
    trap stop_session EXIT
}

# stop_process PID: asks the process to end, and makes it end if it has not within two seconds.
# Nothing for an empty id.
stop_process() {
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
}

stop_session() {
    local name
    for name in "${session_pid_variables[@]}"; do stop_process "${!name:-}"; done
    stop_process "$xvfb_pid"
    wait 2>/dev/null
    rm -rf "$work"
}

# start_xvfb [WORKDIR]: starts the server (its files in WORKDIR, $work by default), sets
# xvfb_pid and exports DISPLAY; returns 1 (with the server's log on stderr) when the server does
# not come up.
start_xvfb() {
    local dir=${1:-$work}
    # The server picks a free display number itself and writes it to the given descriptor.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$dir/display" ]] && break; sleep 0.1; done
    if [[ ! -s "$dir/display" ]]; then
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$dir/display")"
}

# enter_until PID CONDITION...: presses ENTER in the window every half second, for at most a
# minute, until the command CONDITION succeeds (0), the process PID has ended (2) or the minute is
# over (1); the opening screens take ENTER at their own moments.
enter_until() {
    local pid=$1
    shift
    for _ in $(seq 120); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 2
        xdotool key Return
        sleep 0.5
    done
    return 1
}

# focus_window PID: waits up to 20 s for the process's window, sets window, X, Y, WIDTH and
# HEIGHT, and gives it the keys (they go to the window under the pointer when no window manager
# sets the focus); returns 1 when no window appeared.
focus_window() {
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n1)
    [[ -n "$window" ]] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool windowfocus "$window" 2>/dev/null
    return 0
}
