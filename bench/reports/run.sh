#!/usr/bin/env bash
# What the reports cost a run of 2000 small ZIP archives (通常検査), best of 7 each, with one
# worker and with one a core:
# - tessarine-check --format json and --format tsv against the log (--format text), standard
#   output to /dev/null; target: at most 2% slower;
# - the workers asking the libraries for their reports (as every run does, for the window's
#   detail) against a run that asks for none (bench-reports); target: at most 2% slower.
# Usage: bench/reports/run.sh [release build folder]; `taskset -c 0,1 bench/reports/run.sh`
# measures two cores.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker bench-reports unzip
many_small_zips 2000 "$work"
check=("$build/bin/tessarine-check" --settings "$work/TESSAR.INI")
cores=$(nproc)

row() { # LABEL BASE_SECONDS SECONDS
  awk -v l="$1" -v b="$2" -v t="$3" 'BEGIN {
    printf "%-34s %8.3f %8.3f %+7.1f%%  %s\n", l, b, t, 100 * (t / b - 1),
      (t <= 1.02 * b ? "ok" : "over 2%") }'
}
echo "2000 small archives, $cores cores; best of 7"
printf "%-34s %8s %8s %8s\n" "" base seconds change
for jobs in 1 "$cores"; do
  text=$(best 7 "${check[@]}" --jobs "$jobs" --format text "$work/many")
  json=$(best 7 "${check[@]}" --jobs "$jobs" --format json "$work/many")
  tsv=$(best 7 "${check[@]}" --jobs "$jobs" --format tsv "$work/many")
  row "--format json vs text, $jobs jobs" "$text" "$json"
  row "--format tsv vs text, $jobs jobs" "$text" "$tsv"
  none=$(best 7 "$build/bin/bench-reports" "$work/TESSAR.INI" "$work/many" 0 "$jobs")
  reports=$(best 7 "$build/bin/bench-reports" "$work/TESSAR.INI" "$work/many" 32767 "$jobs")
  row "reports vs none, $jobs jobs" "$none" "$reports"
done
