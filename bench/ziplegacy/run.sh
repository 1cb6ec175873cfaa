#!/usr/bin/env bash
# The legacy ZIP decoders: MB/s of each on about 4 MB of text, then UNZIP.DLL's test command on
# one shrink and one implode archive against unzip -tqq and 7zz t (bench-unzip speed).
# Usage: bench/ziplegacy/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-ziplegacy
size=$((4 * 1000 * 1000))

# C headers: text with repeats near and far.
repeated_headers "$size" "$work/DATA.TXT"
(cd "$work" && 7zz a -bso0 -tzip -mm=Deflate64 deflate64.zip DATA.TXT)

"$build/bin/bench-ziplegacy" "$work/DATA.TXT" "$work/deflate64.zip" "$work" 3
if ! cmake --build "$build" --target bench-unzip >/dev/null 2>&1; then
  echo "no bench-unzip target: the comparison with unzip and 7zz is left out"
  exit 0
fi
echo "UNZIP.DLL test command against the peers on the same archives:"
"$build/bin/bench-unzip" speed "$build/lib/tessarine/UNZIP.DLL" 3 \
  "shrink:$work/shrink.zip:$size" "implode:$work/implode.zip:$size" "deflate64:$work/deflate64.zip:$size"
