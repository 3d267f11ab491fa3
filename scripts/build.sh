#!/usr/bin/env bash
# Configures and builds one preset (default, asan or tsan). Used by test.sh and run.sh.
# CORVANE_BUILD_JOBS sets the build parallelism (default: every core). The benchmarks are built too,
# unless CORVANE_BUILD_BENCHMARKS=0 (test.sh: no test needs them). CORVANE_BUILD_PROFILE: see below.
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
# CORVANE_BUILD_PROFILE=ci compiles in large batches (a quick build from scratch, slow rebuilds);
# developer (the default) in small ones. Unset, the build folder keeps the profile it has.
profile=()
if [ -n "${CORVANE_BUILD_PROFILE:-}" ]; then
  profile=(-DCORVANE_BUILD_PROFILE="$CORVANE_BUILD_PROFILE")
fi
cmake --preset "$preset" "${profile[@]}" >/dev/null
targets=()
if [ "${CORVANE_BUILD_BENCHMARKS:-1}" = 1 ] && [ "$preset" != fuzz ]; then
  targets=(--target all benchmarks)
fi
cmake --build --preset "$preset" -j "${CORVANE_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
