#!/usr/bin/env bash
# Installs what is missing, builds what the tests need (the benchmarks with CORVANE_BUILD_BENCHMARKS=1),
# and runs every test. Usage: scripts/test.sh [default|asan|tsan] [ctest args...]
# CORVANE_BUILD_JOBS and CORVANE_TEST_JOBS set the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
bash scripts/deps.sh
CORVANE_BUILD_BENCHMARKS="${CORVANE_BUILD_BENCHMARKS:-0}" bash scripts/build.sh "$preset"
case "$preset" in
  default) build_dir=build ;;
  *) build_dir="build-$preset" ;;
esac
# The longest tests start first: ctest orders them by the times of the previous run, and a new build
# folder starts from the times checked in.
mkdir -p "$build_dir/Testing/Temporary"
if [ ! -e "$build_dir/Testing/Temporary/CTestCostData.txt" ]; then
  cp .ci/test-costs.txt "$build_dir/Testing/Temporary/CTestCostData.txt"
fi
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
ctest --test-dir "$build_dir" --output-on-failure -j "${CORVANE_TEST_JOBS:-$(nproc)}" "$@"
