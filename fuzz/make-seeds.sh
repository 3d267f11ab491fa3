#!/usr/bin/env bash
# Fills fuzz/seeds/<target>/ with what the bridge simulator answers: version 1 and 2
# configuration answers, an event-stream capture and a bridges file written by qir-pair.
# Usage: fuzz/make-seeds.sh [build dir with bin/qir-bridge-sim and bin/qir-pair, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build}/bin"
seeds=fuzz/seeds
work=$(mktemp -d)
trap 'kill "${sim_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$seeds"/{fuzz_json_tree,fuzz_v1_config,fuzz_v2_config,fuzz_event_stream,fuzz_bridge_file}
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }

for fixture in one-area two-areas-one-busy gradient-strip generation1; do
  id=$(json 'd["bridge"]["id"].lower()' <"tools/bridge-sim/fixtures/$fixture.json")
  pki="$work/pki-$id"
  [ -d "$pki" ] || bash tools/testpki/make-test-pki.sh "$pki" "$id" >/dev/null
  "$bin/qir-bridge-sim" --fixture "tools/bridge-sim/fixtures/$fixture.json" --pki "$pki" --dtls off \
    >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do grep -q ready "$work/sim.out" && break; sleep 0.1; done
  https=$(sed -n 's/^https listening on //p' "$work/sim.out")
  control=$(sed -n 's/^control listening on //p' "$work/sim.out")
  get() { curl -sk "https://$https$1" -H "qir-application-key: $user"; }

  state=$(curl -s "http://$control/control/state")
  user=$(json 'd["applications"][0]["username"] if d["applications"] else "none"' <<<"$state")
  # An area being streamed to, so that the answers name its owner.
  area=$(json 'd["areas"][0]["id"] if d["areas"] else ""' <<<"$state")
  [ -n "$area" ] && curl -s -X POST "http://$control/control/entertainment/$area" -d "{\"owner\":\"$user\"}" >/dev/null

  get /api/config >"$seeds/fuzz_v1_config/$fixture-config.json"
  get "/api/$user" >"$seeds/fuzz_v1_config/$fixture-datastore.json"
  get /api/nobody >"$seeds/fuzz_v1_config/$fixture-unauthorized.json"
  get /vorn/v2/resource >"$seeds/fuzz_v2_config/$fixture-resources.json"
  for type in light device entertainment_configuration; do
    get "/vorn/v2/resource/$type" >"$seeds/fuzz_v2_config/$fixture-$type.json"
  done

  # The event stream while a light changes and the area stops streaming.
  { printf '\x07'; curl -sk -N --max-time 3 "https://$https/eventstream/vorn/v2" -H "qir-application-key: $user"; } \
    >"$seeds/fuzz_event_stream/$fixture-events.txt" &
  capture=$!
  sleep 1
  curl -s -X POST "http://$control/control/lights/1" -d '{"on":false,"brightness":40,"xy":[0.3,0.3]}' >/dev/null
  [ -n "$area" ] && curl -s -X POST "http://$control/control/entertainment/$area" -d '{"owner":""}' >/dev/null
  wait "$capture" || true

  # A bridges file as pairing writes it: plain (first byte even) and to be enciphered (odd).
  curl -s -X POST "http://$control/control/linkbutton" -d '{}' >/dev/null
  if "$bin/qir-pair" --ip "$https" --data "$work/data-$fixture" --root "$pki/roots.pem" --timeout 5 >/dev/null 2>&1; then
    { printf '\x00'; cat "$work/data-$fixture/bridge.json"; } >"$seeds/fuzz_bridge_file/$fixture-plain"
    { printf '\x01'; cat "$work/data-$fixture/bridge.json"; } >"$seeds/fuzz_bridge_file/$fixture-enciphered"
  fi

  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
done

# The JSON tree reads everything the others read.
for file in "$seeds"/fuzz_v1_config/* "$seeds"/fuzz_v2_config/*; do
  cp "$file" "$seeds/fuzz_json_tree/$(basename "$(dirname "$file")")-$(basename "$file")"
done
for file in "$seeds"/fuzz_bridge_file/*-plain; do
  tail -c +2 "$file" >"$seeds/fuzz_json_tree/bridges-$(basename "$file").json"
done
echo "seeds: $(find "$seeds" -type f | wc -l) files"
