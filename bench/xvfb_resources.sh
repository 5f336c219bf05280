#!/usr/bin/env bash
# What the game costs a player's machine: starts the built game in a real window on its own Xvfb
# (800 × 600, no window manager) on the sample café, holds it 20 s on the main menu and 20 s in
# career day 2's play (reached by clicks), and prints for each the process's share of one core
# (its processor time over the wall time, all threads) and its peak resident memory, both from
# /proc. Then the idle main menu twice more, each in a game of its own: in an 800 × 600 window
# (a 1024 × 768 desktop, Alt+Enter from full screen) and full screen on a wide 1280 × 720 desktop,
# where the picture is letterboxed; the last line gives the letterboxed share over the window's.
#
#   bench/xvfb_resources.sh [BUILD_DIR]     (default build/release; needs Xvfb, xdotool, python3)
#
# Aims: main menu at most 10% of one core, play at most 30%, resident memory in play at most
# 128 MB, the letterboxed menu at most 1.5 times the windowed one. The exit status is 0 when the
# figures were measured, whatever they are; 1 when the game could not be started or ended early.
# On a loaded machine the processor share stays the process's own, but waits for a core lengthen
# the wall time less than they hide work; run it on a quiet one.
set -euo pipefail

build=${1:-build/release}
game="$build/bin/tovina-cafe"
hold=${TOVINA_BENCH_HOLD:-20}
[[ -x "$game" ]] || { echo "no game at $game: build it first" >&2; exit 1; }
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    if [[ -n "$game_pid" ]]; then kill "$game_pid" 2>/dev/null || true; fi
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A player whose first day is behind her, so the book opens at day 2 and no name is asked.
mkdir -p "$work/home" "$work/data/Qeldar Games/Tovina" "$work/config" "$work/run"
chmod 700 "$work/run"
python3 - "$work/data/Qeldar Games/Tovina/pref.dat" <<'EOF'
import struct, sys
signature = bytes([0xC3, 0x65, 0xC5, 0xBB, 0x90, 0x46, 0xA6, 0x43,
                   0xB3, 0xD3, 0xFD, 0xDD, 0xAE, 0x48, 0x89, 0xD9])
header = signature + struct.pack('<iii', 15, 60, 60) + bytes(4) + struct.pack('<ii', 0, 0)
table = (bytes(256) + struct.pack('<i', 0)) * 10
profile = bytearray(912)
name = 'Bench'.encode('utf-16-le')
profile[0:len(name)] = name
struct.pack_into('<i', profile, 292, 2)    # the current career day
struct.pack_into('<i', profile, 300, 70)   # day 1's money
with open(sys.argv[1], 'wb') as f:
    f.write(header + table + table + bytes(profile))
EOF

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
       XDG_RUNTIME_DIR="$work/run"

# Starts an X server of that size (WIDTHxHEIGHT) and the game on it.
start_game() {
    local n
    display=""
    for n in $(seq 71 99); do
        if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=":$n"; break; fi
    done
    [[ -n "$display" ]] || { echo "no free X display number" >&2; exit 1; }
    Xvfb "$display" -screen 0 "$1"x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
    export DISPLAY=$display
    "$game" >"$work/game.log" 2>&1 &
    game_pid=$!
}

stop_game() {
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    game_pid=""
    xvfb_pid=""
}

start_game 800x600

ticks=$(getconf CLK_TCK)
alive() { kill -0 "$game_pid" 2>/dev/null; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
# The main thread's own share (the loop, the widgets and its part of the drawing); the rest is the
# 3D device's band threads, the audio and the cursor thread.
main_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/task/$game_pid/stat"; }
status_kb() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$game_pid/status"; }
click() { xdotool mousemove "$1" "$2" click 1; }
# With TOVINA_BENCH_SHOTS=FOLDER the screens passed are kept there as PNGs (ImageMagick's import).
shot() { [[ -z "${TOVINA_BENCH_SHOTS:-}" ]] || import -window root "$TOVINA_BENCH_SHOTS/$1.png"; }

# Holds the game where it is for `hold` seconds and prints its processor share and memory.
measure() {
    local what=$1 t0 c0 m0 t1 c1 m1
    alive || { echo "the game ended before $what:" >&2; cat "$work/game.log" >&2; exit 1; }
    t0=$(date +%s.%N); c0=$(cpu_ticks); m0=$(main_ticks)
    sleep "$hold"
    alive || { echo "the game ended during $what:" >&2; cat "$work/game.log" >&2; exit 1; }
    t1=$(date +%s.%N); c1=$(cpu_ticks); m1=$(main_ticks)
    awk -v name="$what" -v c="$((c1 - c0))" -v m="$((m1 - m0))" -v hz="$ticks" -v t0="$t0" \
        -v t1="$t1" -v rss="$(status_kb VmRSS)" -v hwm="$(status_kb VmHWM)" \
        'BEGIN { printf "%-22s cpu %5.1f%% of one core (main thread %4.1f%%)   resident %4.0f MB   peak resident %4.0f MB\n",
                 name, 100 * c / hz / (t1 - t0), 100 * m / hz / (t1 - t0), rss / 1024, hwm / 1024 }'
    share=$(awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "%.2f", 100 * c / hz / (t1 - t0) }')
}

# The splash ends on its own; then the main menu.
sleep 10
shot menu
measure "main menu"
# Career, then the book's play button, then the briefing's start button.
click 580 182; sleep 4
click 580 472; sleep 8
shot briefing
click 400 450; sleep 2
shot play
measure "day 2 play"

# The idle main menu in an 800 × 600 window, and letterboxed full screen on a wide desktop.
stop_game
start_game 1024x768
sleep 10
xdotool key alt+Return
sleep 4
shot menu-window
measure "main menu, window"
window_share=$share
stop_game
start_game 1280x720
sleep 10
shot menu-letterboxed
measure "main menu, letterboxed"
awk -v l="$share" -v w="$window_share" \
    'BEGIN { printf "letterboxed over window: %.2f (aim: at most 1.50)\n", (w > 0 ? l / w : 0) }'
