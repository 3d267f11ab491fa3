#!/usr/bin/env bash
# Installs what is missing, builds, and runs Corvane's main job: the streaming SDK demo against
# the bridge simulator on loopback. The simulator's link button is pressed two seconds in, the
# demo pairs and streams an area sweep for ten seconds, then the frames the simulator received
# are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh default

bin=build/bin
fixture=tools/bridge-sim/fixtures/two-free-areas.json
bridge_id=a1b2c3fffe123456
seconds=10

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-run.XXXXXX")
sim_pid=""
helper_pids=()
cleanup() {
  for pid in "${helper_pids[@]}" "$sim_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/data"
bash tools/testpki/make-test-pki.sh "$work/pki" "$bridge_id" >/dev/null

"$bin/qir-bridge-sim" --fixture "$fixture" --pki "$work/pki" \
  --https 127.0.0.1:0 --control 127.0.0.1:0 --dtls 127.0.0.1:0 >"$work/sim.log" 2>&1 &
sim_pid=$!

# The simulator prints "<listener> listening on HOST:PORT" for each listener, then "ready".
for _ in $(seq 100); do
  grep -q '^ready' "$work/sim.log" && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log" >&2; echo "run.sh: the simulator did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^ready' "$work/sim.log" || { echo "run.sh: the simulator did not get ready" >&2; exit 1; }
port_of() { sed -n "s/^$1 listening on .*:\([0-9]*\)\$/\1/p" "$work/sim.log"; }
https_port=$(port_of https)
control_port=$(port_of control)
dtls_port=$(port_of dtls)
control="http://127.0.0.1:$control_port/control"
echo "Bridge simulator: REST on 127.0.0.1:$https_port, stream on 127.0.0.1:$dtls_port"

# The highest frame index the simulator has logged so far, or -1.
last_index() {
  curl -s "$control/frames?last=1" | grep -o '"index":[0-9]*' | tail -n 1 | cut -d: -f2 | grep . || echo -1
}
now() { date +%s.%N; }

# Two seconds in, someone presses the link button; later, the receive rate is sampled at the
# simulator over five seconds of streaming.
(
  sleep 2
  curl -s -X POST -d '{}' "$control/linkbutton" >/dev/null && echo "(link button pressed)"
) &
helper_pids+=($!)
(
  for _ in $(seq 300); do
    [ "$(last_index)" -ge 0 ] && break
    sleep 0.2
  done
  [ "$(last_index)" -ge 0 ] || exit 0
  sleep 2
  first=$(last_index); t1=$(now)
  sleep 5
  second=$(last_index); t2=$(now)
  awk -v a="$first" -v b="$second" -v t1="$t1" -v t2="$t2" \
    'BEGIN { printf "%.1f\n", (b - a) / (t2 - t1) }' >"$work/rate"
) &
rate_pid=$!
helper_pids+=("$rate_pid")

echo
"$bin/qirstream-demo" --ip "127.0.0.1:$https_port" --stream-port "$dtls_port" --root "$work/pki/roots.pem" \
  --data "$work/data" --effect area-sweep --seconds "$seconds"
wait "$rate_pid" 2>/dev/null || true

curl -s "$control/frames" >"$work/frames.json"
# One frame object per line: the log is a JSON array of flat objects with a channel list.
sed 's/},{"index"/}\n{"index"/g' "$work/frames.json" >"$work/frames.txt"
received=$(grep -c '"index"' "$work/frames.txt" || true)
accepted=$(grep -c '"accepted":true' "$work/frames.txt" || true)
active_areas=$( (curl -s "$control/state" | grep -o '"active":true' || true) | wc -l)

echo
echo "The simulator received $received stream messages ($accepted accepted for an active area it owns)."
[ -s "$work/rate" ] && echo "Receive rate measured at the simulator: $(cat "$work/rate") messages/s (stream rate 50/s)."
echo "A few decoded colours (channel: r g b, 16 bits per component), one frame every half second:"
grep '"accepted":true' "$work/frames.txt" | awk 'NR % 25 == 1' | head -n 8 | while read -r line; do
  index=$(echo "$line" | grep -o '"index":[0-9]*' | cut -d: -f2)
  channels=$(echo "$line" | grep -o '{"id":[0-9]*,"r":[0-9]*,"g":[0-9]*,"b":[0-9]*}' |
    sed 's/{"id":\([0-9]*\),"r":\([0-9]*\),"g":\([0-9]*\),"b":\([0-9]*\)}/ch\1: \2 \3 \4/' | paste -sd '|' -)
  echo "  frame $index  $channels"
done || true
echo "Entertainment areas still streaming at the simulator after the demo: $active_areas"
