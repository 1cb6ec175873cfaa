#!/usr/bin/env bash
# The log list model's append rate, and tessarine-check over 2000 small ZIP archives with the
# real UNZIP.DLL (archives per second, all of the run's own overhead included).
# Usage: bench/check/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-check-log tessarine-check unzip
"$build/bin/bench-check-log"

many_small_zips 2000 "$work"
start=$(date +%s.%N)
"$build/bin/tessarine-check" --settings "$work/TESSAR.INI" "$work/many" > "$work/log.txt"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n=2000 -v l="$(wc -l < "$work/log.txt")" \
  'BEGIN { printf "tessarine-check: %d archives, %d log lines in %.2f s (%.0f archives/s)\n", n, l, e - s, n / (e - s) }'
