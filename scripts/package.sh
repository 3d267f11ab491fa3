#!/usr/bin/env bash
# Builds the Debian package in build-package/ (preset "package": Debian's hardening flags, no
# absolute source path in the binaries) and checks it with lintian and hardening-check.
# CORVANE_BUILD_JOBS sets the build parallelism (default: every core).
# Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake --preset package >/dev/null
cmake --build --preset package -j "${CORVANE_BUILD_JOBS:-$(nproc)}"
(cd build-package && cpack -G DEB >/dev/null)
package=$(ls -t build-package/corvane_*.deb | head -n 1)

lintian --fail-on error,warning "$package"
# The linked files the package installs: hardened, and naming no folder of this machine's checkout.
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$package" "$contents"
status=0
while IFS= read -r -d '' file; do
  if file -b "$file" | grep -q '^ELF'; then
    hardening-check --nocfprotection "$file" || status=1
    if strings "$file" | grep -qF "$PWD"; then
      echo "$file names the checkout $PWD" >&2
      status=1
    fi
  fi
done < <(find "$contents" -type f -print0)
[ "$status" = 0 ] || exit 1
echo "$package"
