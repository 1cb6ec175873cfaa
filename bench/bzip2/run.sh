#!/usr/bin/env bash
# UNZIP.DLL's bzip2 decoder on one 220 MB stream (C headers as text, bzip2 -9: 900k blocks) on 1
# and 7 threads (one a core), against `7zz t` on the same stream as a ZIP member, each pinned to
# the same cores with taskset; and the decoder's peak memory.
# Usage: bench/bzip2/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-bzip2
bench=$build/bin/bench-bzip2
size=$((220 * 1000 * 1000))
rounds=3
for tool in 7zz zip bzip2 taskset; do
  command -v "$tool" >/dev/null || { echo "bench/bzip2 needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
# Seven cores where the machine has more; fewer on a smaller one.
many=$(( $(nproc) > 7 ? 7 : $(nproc) ))

repeated_headers "$size" "$work/text"
bzip2 -9 -k "$work/text"
(cd "$work" && zip -q -Z bzip2 text.zip text)
rm "$work/text"

echo "220 MB of text in one bzip2 stream, best of $rounds runs; MB/s of uncompressed data"
printf '%-10s %9s %9s %9s %9s\n' cores "ours" "7zz t" "vs 7zz" "peak MiB"
for cores in 0 "0-$((many - 1))"; do
  threads=$(( $(taskset -c "$cores" nproc) ))
  read -r ours code kb < <(taskset -c "$cores" "$bench" "$work/text.bz2" "$size" "$threads" "$rounds")
  [ "$code" = 0 ] || echo "bench-bzip2 failed on $threads threads" >&2
  peer=$(best "$rounds" taskset -c "$cores" 7zz t "$work/text.zip")
  awk -v c="$cores ($threads)" -v mb=$((size / 1000000)) -v o="$ours" -v p="$peer" -v kb="$kb" \
    'BEGIN { printf "%-10s %9.0f %9.0f %8.2fx %9.1f\n", c, mb / o, mb / p, p / o, kb / 1024 }'
done
echo "(vs 7zz: 7zz's time over ours; above 1 means ours is faster)"
