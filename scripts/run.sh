#!/usr/bin/env bash
# Installs what is missing, builds, and runs Corvane's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh default
echo
echo "Corvane is built (executables in build/bin/)."
echo "There is no program to run yet: the libraries, their tests and tools are built so far."
echo "Run scripts/test.sh to test them."
