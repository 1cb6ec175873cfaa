#!/usr/bin/env bash
# What the reports cost a run of 2000 small ZIP archives (通常検査), with one worker and with one a
# core; each pair of runs taken in turn, 15 times, the best wall and processor time (user + system,
# the workers included) of each kept:
# - tessarine-check --format json and --format tsv against the log (--format text), standard
#   output to /dev/null; target: at most 2% slower;
# - the workers asking the libraries for their reports (as every run does, for the window's
#   detail) against a run that asks for none (bench-reports); target: at most 2% slower.
# - the parts alone, in one process (bench-reports --parts): the library's test command with and
#   without a report, and writing the run's results as JSON and TSV, for scale.
# Usage: bench/reports/run.sh [release build folder]; `taskset -c 0,1 bench/reports/run.sh`
# measures two cores.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker bench-reports unzip
many_small_zips 2000 "$work"
check=("$build/bin/tessarine-check" --settings "$work/TESSAR.INI")
reports=("$build/bin/bench-reports" "$work/TESSAR.INI" "$work/many")
cores=$(nproc)
rounds=15

# times COMMAND...: "wall processor" seconds of one run, its output thrown away.
times_of() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1, $2 + $3 }'
}

# pair LABEL "BASE COMMAND" "COMMAND": both taken in turn, one row of their best times.
pair() {
  local label=$1 base=$2 other=$3 results=""
  for _ in $(seq $rounds); do
    results+="$(eval "times_of $base") $(eval "times_of $other")"$'\n'
  done
  awk -v l="$label" '
    NF == 4 {
      if (n++ == 0 || $1 < bw) bw = $1; if (n == 1 || $2 < bc) bc = $2
      if (n == 1 || $3 < ow) ow = $3; if (n == 1 || $4 < oc) oc = $4 }
    END {
      printf "%-30s %7.3f %7.3f %+6.1f%%   %7.3f %7.3f %+6.1f%%  %s\n", l, bw, ow,
        100 * (ow / bw - 1), bc, oc, 100 * (oc / bc - 1),
        (ow <= 1.02 * bw || oc <= 1.02 * bc ? "ok" : "over 2%") }' <<<"$results"
}

echo "2000 small archives, $cores cores; best of $rounds, each pair in turn"
printf "%-30s %23s   %23s\n" "" "wall: base, it, change" "processor: base, it, change"
for jobs in 1 "$cores"; do
  pair "--format json vs text, $jobs jobs" "\"\${check[@]}\" --jobs $jobs --format text \"\$work/many\"" \
    "\"\${check[@]}\" --jobs $jobs --format json \"\$work/many\""
  pair "--format tsv vs text, $jobs jobs" "\"\${check[@]}\" --jobs $jobs --format text \"\$work/many\"" \
    "\"\${check[@]}\" --jobs $jobs --format tsv \"\$work/many\""
  pair "reports vs none, $jobs jobs" "\"\${reports[@]}\" 0 $jobs" "\"\${reports[@]}\" 32767 $jobs"
done
bench-parts() { "${reports[@]}" --parts; }
echo "the parts alone, in one process:"
bench-parts
