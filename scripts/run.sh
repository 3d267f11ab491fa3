#!/usr/bin/env bash
# Builds and starts Corvane.
#
#   scripts/run.sh                  on a desktop (DISPLAY or WAYLAND_DISPLAY set): opens Corvane,
#                                   which finds the bridge on the local network
#   scripts/run.sh --demo [SECONDS] or with no display: the whole road on this machine. Xvfb shows
#                                   a moving test picture, a private PulseAudio and the bridge
#                                   simulator run, and Corvane in its simulator mode pairs, selects
#                                   the area and syncs in Video mode for SECONDS (default 20), then
#                                   quits. Prints what the simulator received, and saves a
#                                   screenshot of the window. With CORVANE_DEMO_SYNC=0 the lights
#                                   are not synced: Corvane's idle CPU is measured instead.
#                                   Xvfb has no GPU, so the demo starts Corvane with "-swr": Qt
#                                   Quick draws with its software scene graph instead of OpenGL
#                                   emulated on the CPU (Mesa llvmpipe). CORVANE_DEMO_GL=1 keeps
#                                   OpenGL, to measure that path.
#                                   CORVANE_DEMO_XVFB_ARGS adds arguments to the demo's Xvfb
#                                   (for example "-extension RENDER").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

demo=0
seconds=20
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1 ;;
    [0-9]*) seconds=$1 ;;
    *) echo "usage: scripts/run.sh [--demo [SECONDS]]" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  demo=1
fi

if [ -z "${CORVANE_SKIP_BUILD:-}" ]; then
  bash scripts/deps.sh
  cmake --preset default >/dev/null
  cmake --build build -j"$(nproc)" --target Corvane qir-bridge-sim corvane-test-picture corvane-screenshot corvane-config
fi
bin=$root/build/bin

if [ "$demo" = 0 ]; then
  exec "$bin/Corvane" "$@"
fi

fixture=tools/bridge-sim/fixtures/one-area.json
bridge_id=a1b2c3fffe123456
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-demo.XXXXXX")
chmod 700 "$work"
pids=()
corvane_pid=""
cleanup() {
  if [ -n "$corvane_pid" ] && kill -0 "$corvane_pid" 2>/dev/null; then
    kill -TERM "$corvane_pid" 2>/dev/null || true
    wait "$corvane_pid" 2>/dev/null || true
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
  [ -n "${CORVANE_KEEP_DEMO:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# The display: Xvfb with the moving test picture on its root window.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
display=":$(( 90 + RANDOM % 400 ))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset ${CORVANE_DEMO_XVFB_ARGS:-} >"$work/xvfb.log" 2>&1 &
pids+=($!)
xvfb_pid=$!
export DISPLAY=$display
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11
wait_for 10 xdpyinfo || { cat "$work/xvfb.log" >&2; echo "run.sh: Xvfb did not start" >&2; exit 1; }
# The pointer rests in a corner, away from Corvane's window, as while one watches a video (Xvfb
# puts it in the middle of the screen, where the window opens; resting on the window, it has
# Qt Quick deliver a hover event with every frame drawn).
xdotool mousemove 0 0 >/dev/null 2>&1 || true
"$bin/corvane-test-picture" --period 6 >"$work/picture.log" 2>&1 &
pids+=($!)

# A private PulseAudio with one null sink as the computer's output.
mkdir -p "$work/pulse/home"
cat >"$work/pulse/demo.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
set-default-sink speakers
PA
HOME=$work/pulse/home XDG_RUNTIME_DIR=$work/pulse DBUS_SESSION_BUS_ADDRESS=disabled: \
  pulseaudio -n -F "$work/pulse/demo.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --realtime=no --high-priority=no --disallow-exit --log-target=stderr >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse/native
wait_for 10 pactl info || echo "run.sh: PulseAudio did not start; Corvane runs without audio" >&2

# The bridge simulator where the simulator mode looks for it: 127.0.0.1, HTTPS on 443, the
# plain-UDP stream on 2100. Its link button is pressed, so pairing needs no one at the bridge.
bash tools/testpki/make-test-pki.sh "$work/pki" "$bridge_id" >/dev/null
"$bin/qir-bridge-sim" --fixture "$fixture" --pki "$work/pki" --https 127.0.0.1:443 --udp 127.0.0.1:2100 \
  --control 127.0.0.1:0 --link-pressed >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '^ready' "$work/sim.log" || { cat "$work/sim.log" >&2; echo "run.sh: the simulator did not start (is 443 free?)" >&2; exit 1; }
control_port=$(sed -n 's/^control listening on .*:\([0-9]*\)$/\1/p' "$work/sim.log")
control="http://127.0.0.1:$control_port/control"

# Corvane's own folders and settings: simulator mode, terms accepted, Video sync at start-up.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_DATA_HOME/Corvane" "$XDG_CONFIG_HOME"
"$bin/corvane-config" --defaults | python3 -c '
import json, os, sys
config = json.load(sys.stdin)
config["Core"]["UseSimulator"] = True
config["Core"]["LoggingEnabled"] = True
config["Core"]["AppMode"]["Default"] = "Video"
config["App"]["Agreement"] = True
config["App"]["StartSyncAtStartup"] = os.environ.get("CORVANE_DEMO_SYNC", "1") != "0"
json.dump(config, sys.stdout, indent=4)
' >"$XDG_DATA_HOME/Corvane/config.json"
export CORVANE_SIMULATOR_ROOTS=$work/pki/roots.pem
# The update check goes to a loopback port where nothing listens: no traffic leaves the machine.
export CORVANE_UPDATE_BASE=https://127.0.0.1:9

echo "Corvane runs for $seconds s on $DISPLAY against the bridge simulator (control $control)," \
  "$([ "${CORVANE_DEMO_GL:-0}" != 0 ] && echo "drawing with OpenGL (llvmpipe)" || echo "drawing in software (-swr)")"
corvane_args=(-swr)
if [ "${CORVANE_DEMO_GL:-0}" != 0 ]; then corvane_args=(); fi
"$bin/Corvane" "${corvane_args[@]}" >"$work/corvane.out" 2>&1 &
corvane_pid=$!
started=$(date +%s)

frames_total() { curl -s "$control/frames?last=1" | grep -o '"index":[0-9]*' | tail -n 1 | cut -d: -f2 | grep . || echo -1; }
now() { date +%s.%N; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$corvane_pid/stat"; }
xvfb_ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb_pid/stat"; }
streaming() { [ "$(frames_total)" -ge 0 ]; }

sync=${CORVANE_DEMO_SYNC:-1}
if [ "$sync" != 0 ]; then
  if wait_for 30 streaming; then
    echo "The first light frames reached the simulator after $(( $(date +%s) - started )) s."
  fi
  sleep 2
else
  # Idle: the start-up, the pairing and the first screens are over by then.
  sleep 6
fi
first=$(frames_total); t1=$(now); cpu1=$(cpu_ticks); xcpu1=$(xvfb_ticks)
colours=()
end=$(( started + seconds ))
while [ "$(date +%s)" -lt "$end" ]; do
  sleep 2
  frame=$(curl -s "$control/frames?last=1")
  picture=$(tail -n 1 "$work/picture.log")
  lamps=$(echo "$frame" | grep -o '{"id":[0-9]*,"r":[0-9]*,"g":[0-9]*,"b":[0-9]*}' |
    sed 's/{"id":\([0-9]*\),"r":\([0-9]*\),"g":\([0-9]*\),"b":\([0-9]*\)}/\1:\2,\3,\4/' |
    awk -F'[:,]' '{ printf " lamp%s #%02x%02x%02x", $1, $2/257, $3/257, $4/257 }' || true)
  colours+=("  ${picture#picture }  ->${lamps}")
done
second=$(frames_total); t2=$(now); cpu2=$(cpu_ticks); xcpu2=$(xvfb_ticks)
"$bin/corvane-screenshot" "$work/screen.png" || true
mkdir -p build/demo
cp "$work/screen.png" build/demo/corvane-demo.png 2>/dev/null || true

kill -TERM "$corvane_pid"
wait "$corvane_pid" && status=0 || status=$?
corvane_pid=""
active=$( (curl -s "$control/state" | grep -o '"active":true' || true) | wc -l)

echo
awk -v a="$first" -v b="$second" -v t1="$t1" -v t2="$t2" \
  'BEGIN { if (a >= 0 && b > a) printf "Frames per second at the simulator while syncing: %.1f\n", (b - a) / (t2 - t1); else print "No frames reached the simulator." }'
awk -v c1="$cpu1" -v c2="$cpu2" -v t1="$t1" -v t2="$t2" -v hz="$(getconf CLK_TCK)" \
  -v what="$([ "$sync" = 0 ] && echo "idle (window shown, not syncing)" || echo "while syncing")" \
  'BEGIN { printf "Corvane'"'"'s CPU %s: %.1f %% of one core\n", what, 100 * (c2 - c1) / hz / (t2 - t1) }'
# The X server scales the capture (on the GPU of a real display; in this Xvfb on its CPU), and
# it also draws the moving test picture.
awk -v c1="$xcpu1" -v c2="$xcpu2" -v t1="$t1" -v t2="$t2" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "Xvfb'"'"'s CPU meanwhile (test picture and capture scaling): %.1f %% of one core\n", 100 * (c2 - c1) / hz / (t2 - t1) }'
echo "The picture (left and right halves) and the lamps' colours at the simulator (the first two lamps"
echo "stand left and right and follow those halves; the third, a play bar at the top centre, is listed"
echo "but not compared):"
printf '%s\n' "${colours[@]}"
echo "Corvane exited with $status; entertainment areas still streaming at the simulator: $active"
echo "Screenshot of the screen: build/demo/corvane-demo.png"
if [ -n "${CORVANE_KEEP_DEMO:-}" ]; then echo "Logs kept in $work"; fi
