#!/usr/bin/env bash
# Replays with the real window and real keys (Xvfb, xdotool) what a student does that used to
# lose results or hang, and prints for each case which results files hold the recorded results
# afterwards (the history folder's too). By hand, not part of the test suite; run it against two
# builds to compare them.
# Usage: bench/replay_results_kept.sh [build-dir]   (default build; needs resonance in it)
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
program=$build/resonance
[[ -x "$program" ]] || { echo "no program $program: build it first" >&2; exit 1; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

work=$(mktemp -d)
xvfb_pid=""
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source tests/support/xvfb.sh
start_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

# Starts the program in a folder and takes it to the main menu: sets pid and window. NOTICES
# (default 0) is the number of notices it is expected to show first, each taking a key.
start() { # folder [options]
    local folder=$1
    shift
    # shellcheck disable=SC2086
    (cd "$folder" && exec $program "$@") >"$work/out" 2>>"$work/err" &
    pid=$!
    pids+=("$pid")
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [[ -n "$window" ]] || { echo "no window (hung?): $(cat "$work/err")" >&2; return 1; }
    sleep 1
    for _ in $(seq "${NOTICES:-0}"); do dismiss_notice; done
    key Return 3 # the greeting, after its note
    key Return 1 # the university name
    key Return 3 # the title screen: the main menu
}
# Real key events (XTEST) go to the window under the pointer: the one named by $window is raised
# and pointed at first.
key() { # key [seconds to wait after it]
    xdotool windowraise "$window" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key "$1"
    sleep "${2:-0.4}"
}
# Any notice the program shows at its start ("files are in ...", "another copy ...") takes a key.
dismiss_notice() { key space 1; }
# From the main menu (highlight on Experiment): a measurement kept, processed automatically and
# recorded; END opens a new chain where the program asks. Ends on the main menu, on Experiment.
record() { # [Home|End]
    key Return 1; key Return 1          # Experiment, the circuit kind
    key Return 4; key Return 1          # the frequency: the measurement and its plot; keep it
    key Down; key Return 4              # Processing: the plot again
    key Return 1; key Return 1          # automatic, its help
    key Return 1                        # the results: record
    [[ -n "${1:-}" ]] && key "$1" 1     # the chain question
    key space 1                         # the recorded message
    key Up
}
# ESC until the program has ended: the main menu, the exit dialog, the closing title screen.
quit() {
    for _ in 1 2 3 4 5 6 7 8; do
        kill -0 "$pid" 2>/dev/null || break
        key Escape 2
    done
    kill -0 "$pid" 2>/dev/null && { echo "the program did not end; killed" >&2; kill -KILL "$pid"; }
    wait "$pid" 2>/dev/null
}
# The results files of the folder and of its history folders, each with its count of records, as
# "name(count)"; links and other kinds are named as such.
holding() { # folder
    local found=""
    for f in "$1"/*.dat "$1"/history*.dat/*.dat; do
        [[ -e "$f" || -L "$f" ]] || continue
        [[ -d "$f" && ! -L "$f" ]] && continue
        local name=${f#"$1"/}
        if [[ -L "$f" ]]; then found+=" $name(link)"; continue; fi
        [[ -f "$f" ]] || { found+=" $name(not a file)"; continue; }
        found+=" $name($(sed -n 's/^ *\([0-9][0-9]*\)\r*$/\1/p' "$f" | head -n1))"
    done
    echo "${found:- none}"
}

echo "program: $program"

# 1. Loading a file after recording: where is the recorded result?
lab=$work/load && mkdir -p "$lab"
printf '  1\r\n\t1\t5\t300.000000\t0.500000\t-10.000000\r\n' >"$lab/other.dat"
start "$lab"
record
key Down; key Down; key Return 2     # Analysis
key F2 1; key Down; key Down; key Return 2 # load: the second listed file (other.dat after autosave.dat)
quit
echo "1. record one, load another file -> files:$(holding "$lab")"

# 2. Two copies in one folder: which file each would autosave to, and what the second says.
lab=$work/copies && mkdir -p "$lab"
start "$lab"; first=$pid; firstWindow=$window
NOTICES=1 start "$lab"
title=$(xprop -id "$window" _NET_WM_NAME 2>/dev/null | sed 's/.*= //')
quit
window=$firstWindow; pid=$first; quit
echo "2. a second copy in the folder -> its title: $title; files: $(cd "$lab" && ls -A | tr '\n' ' ')"

# 6. Started in a folder that cannot be written (as an unprivileged user: root writes anywhere).
home=$work/home && mkdir -p "$home"
lab=$work/readonly && mkdir -p "$lab" && chmod a-w "$lab"
as=()
if [[ $(id -u) -eq 0 ]]; then
    chown 65534:65534 "$home" && chmod 755 "$work" && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
program_real=$program
program="${as[*]} $program_real"
HOME=$home start "$lab"
program=$program_real
quit
echo "6. started in a read-only folder -> there: $(ls -A "$lab" | tr '\n' ' '); in ~/Resonance: $(ls -A "$home/Resonance" 2>/dev/null | tr '\n' ' ')"

# 7. Started in a read-only folder with a home that cannot be written either: what is told at once.
lab=$work/nowhere && mkdir -p "$lab" && chmod a-w "$lab"
home=$work/home-ro && mkdir -p "$home" && chmod a-w "$home"
[[ $(id -u) -eq 0 ]] && chown 65534:65534 "$home" "$lab"
: >"$work/err"
program="${as[*]} $program_real"
HOME=$home NOTICES=1 start "$lab"
program=$program_real
record
quit
echo "7. nothing writable -> terminal: $(tr '\n' '|' <"$work/err")"

# 8. autosave.dat a symbolic link to a student's file outside the folder.
lab=$work/link && mkdir -p "$lab" "$work/outside"
echo "a thesis" >"$work/outside/thesis.txt"
ln -s ../outside/thesis.txt "$lab/autosave.dat"
NOTICES=1 start "$lab" && { record; quit; }
echo "8. autosave.dat a link -> thesis.txt: $(cat "$work/outside/thesis.txt"); files:$(holding "$lab")"

# 9. autosave.dat a FIFO: the window must come up and keep the result.
lab=$work/fifo && mkdir -p "$lab" && mkfifo "$lab/autosave.dat"
if NOTICES=1 start "$lab"; then record; quit; fi
echo "9. autosave.dat a FIFO -> files:$(holding "$lab"); moved aside: $(cd "$lab" && ls -A | grep moved)"

# 10. Ten copies in one folder: the ninth and the tenth record one result each.
lab=$work/ten && mkdir -p "$lab"
copies=()
windows=()
for n in $(seq 10); do
    NOTICES=$((n > 1 ? 1 : 0)) start "$lab" || break
    copies+=("$pid")
    windows+=("$window")
done
titles=""
# Another window to the front takes a moment before its keys arrive.
switch_to() { window=${windows[$1]}; pid=${copies[$1]}; key shift 1; }
for n in 8 9; do
    switch_to "$n"
    titles+=" $(xprop -id "$window" _NET_WM_NAME 2>/dev/null | sed 's/.*= //')"
    record
done
for n in $(seq 9 -1 0); do switch_to "$n"; quit; done
echo "10. ten copies -> titles of the 9th and 10th:$titles; files:$(holding "$lab")"

# 11. The README's recovery: two results, the first deleted by mistake, then back through F2,
# history.dat and the file of that time.
lab=$work/recovery && mkdir -p "$lab"
start "$lab"
record
record End
key Down; key Down; key Return 2       # Analysis: the table
key Delete 1; key 1; key Return 2      # delete record 1
key F2 1; key Down; key Down; key Return 2 # the list: new name, autosave.dat, history.dat\
key Down; key Return 2                 # the history file
quit
echo "11. a result deleted and brought back from the history -> files:$(holding "$lab")"
