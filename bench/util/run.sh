#!/usr/bin/env bash
# The folder listing of the file list and tessarine-check beside QDir, and the name codec's rate.
# Usage: bench/util/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
build=$(realpath "${1:-build/release}")
cmake --build "$build" --target bench-util-listing >/dev/null
"$build/bin/bench-util-listing"
