# Sourced by the scripts that run the real window: starts a virtual X server on a free display.
# start_xvfb WORKDIR: sets xvfb_pid and exports DISPLAY; returns 1 (with the server's log on
# stderr) when the server does not come up.
start_xvfb() {
    local work=$1
    # The server picks a free display number itself and writes it to the given descriptor.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    if [[ ! -s "$work/display" ]]; then
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
}
