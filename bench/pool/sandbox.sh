#!/usr/bin/env bash
# What the workers' confinement costs (ARCHITECTURE.md, "Workers confine themselves"), measured in
# one run against workers on a kernel without it (TESSARINE_SANDBOX_WITHOUT):
# - 2000 small ZIP archives with 1 worker and with 4, confined and unconfined rounds taking turns,
#   21 rounds each (a round is a tenth of a second), their median: archives per second, target
#   <= 1 % apart;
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
# The median of the rounds stands up to a loaded machine better than the fastest one.
median() { tr ' ' '\n' | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
printf "%-8s %12s %12s %8s   (median of 21 rounds each)\n" workers confined/s unconfined/s cost
for jobs in 1 4; do
  confined="" unconfined=""
  for _ in $(seq 21); do
    confined+=" $(best 1 "${check[@]}" --settings "$work/TESSAR.INI" --jobs "$jobs" "$work/many")"
    unconfined+=" $(TESSARINE_SANDBOX_WITHOUT="landlock seccomp" best 1 "${check[@]}" \
      --settings "$work/TESSAR.INI" --jobs "$jobs" "$work/many")"
  done
  awk -v n="$jobs" -v c="$(echo $confined | median)" -v u="$(echo $unconfined | median)" 'BEGIN {
    printf "%-8d %12.0f %12.0f %7.1f%%\n", n, 2000 / c, 2000 / u, (c / u - 1) * 100 }'
done
"$build/bin/bench-worker-start" "$work/TESSAR.INI" "$work/small.zip" 40
