#!/usr/bin/env bash
# What the workers' confinement costs (ARCHITECTURE.md, "Workers confine themselves"), measured in
# one run against workers on a kernel without it (TESSARINE_SANDBOX_WITHOUT):
# - 2000 small ZIP archives with 1 worker and with 4, confined and unconfined rounds taking turns,
#   best of 5 each: archives per second, target <= 1 % apart;
# - a worker's start to its first answer (bench-worker-start), confined and not, 40 rounds each.
# Usage: bench/pool/sandbox.sh [release build folder]; run.sh runs it last. Pin it for steadier
# figures: `taskset -c 0-4 bench/pool/sandbox.sh`.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker bench-worker-start unzip unlha unarj
check=("$build/bin/tessarine-check")
many_small_zips 2000 "$work"

echo "$("${check[@]}" --settings "$work/TESSAR.INI" --verbose "$work/small.zip" 2>&1 >/dev/null |
  head -1)"
printf "%-8s %12s %12s %12s %12s\n" workers confined/s unconfined/s difference
for jobs in 1 4; do
  confined="" unconfined=""
  for _ in 1 2 3 4 5; do
    took=$(best 1 "${check[@]}" --settings "$work/TESSAR.INI" --jobs "$jobs" "$work/many")
    if [ -z "$confined" ] || awk -v t="$took" -v b="$confined" 'BEGIN { exit !(t < b) }'; then
      confined=$took
    fi
    took=$(TESSARINE_SANDBOX_WITHOUT="landlock seccomp" best 1 "${check[@]}" \
      --settings "$work/TESSAR.INI" --jobs "$jobs" "$work/many")
    if [ -z "$unconfined" ] || awk -v t="$took" -v b="$unconfined" 'BEGIN { exit !(t < b) }'; then
      unconfined=$took
    fi
  done
  awk -v n="$jobs" -v c="$confined" -v u="$unconfined" 'BEGIN {
    printf "%-8d %12.0f %12.0f %11.1f%%\n", n, 2000 / c, 2000 / u, (c / u - 1) * 100 }'
done
"$build/bin/bench-worker-start" "$work/TESSAR.INI" "$work/small.zip" 40
