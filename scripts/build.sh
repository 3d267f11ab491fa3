#!/usr/bin/env bash
# Configures and builds one preset (default, asan or tsan). Used by test.sh and run.sh.
# CORVANE_BUILD_JOBS sets the build parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${CORVANE_BUILD_JOBS:-$(nproc)}"
