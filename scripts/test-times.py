#!/usr/bin/env python3
"""Lists the tests whose time in the last run is above a share of their ctest TIMEOUT.

Usage: scripts/test-times.py [build folder] [share]   (defaults: build, 0.5)

The times are ctest's own (Testing/Temporary/CTestCostData.txt of the build folder, written by
every ctest run there); the limits are the tests' TIMEOUT properties. Run it after a run on an idle
machine: every test must finish in under half its limit there. Exits 1 when a test is above the
share or has no time limit, 0 otherwise."""

import json
import subprocess
import sys
from pathlib import Path


def last_times(build):
    times = {}
    for line in (build / "Testing" / "Temporary" / "CTestCostData.txt").read_text().splitlines():
        if line.startswith("---"):
            break
        # "<name> <runs> <seconds>"; names hold spaces.
        name, _runs, seconds = line.rsplit(" ", 2)
        times[name] = float(seconds)
    return times


def limits(build):
    listing = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing)["tests"]:
        found[test["name"]] = next((p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"), None)
    return found


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    share = float(sys.argv[2]) if len(sys.argv) > 2 else 0.5
    times = last_times(build)
    over = []
    for name, limit in sorted(limits(build).items()):
        if name not in times:
            continue
        if limit is None:
            over.append((float("inf"), f"{name}: {times[name]:.1f} s, no time limit"))
        elif times[name] > share * limit:
            over.append((times[name] / limit, f"{name}: {times[name]:.1f} s of {limit:.0f} s"))
    for _, text in sorted(over, reverse=True):
        print(text)
    print(f"{len(over)} of {len(times)} tests timed above {share:g} of their limit", file=sys.stderr)
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
