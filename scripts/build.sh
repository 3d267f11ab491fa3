#!/usr/bin/env bash
# Configures and builds one preset (default, asan or tsan). Used by test.sh and run.sh.
# CORVANE_BUILD_JOBS sets the build parallelism (default: every core). The benchmarks are built too,
# unless CORVANE_BUILD_BENCHMARKS=0 (test.sh: no test needs them).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
# Paths below the checkout are hashed relative to it, so a fresh clone (CI) or a second work tree
# reuses the compiler cache of the first.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# Precompiled headers: the compiler cache cannot see macros or time stamps through them, and the
# headers' own time stamps differ from checkout to checkout.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake --preset "$preset" >/dev/null
targets=()
if [ "${CORVANE_BUILD_BENCHMARKS:-1}" = 1 ] && [ "$preset" != fuzz ]; then
  targets=(--target all benchmarks)
fi
cmake --build --preset "$preset" -j "${CORVANE_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
