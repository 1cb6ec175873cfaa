#!/usr/bin/env bash
# What the window adds to a check run: 2000 small ZIP archives checked by tessarine-check and by
# the main window (offscreen, the run on its worker thread, every log line shown), best of five
# each. The window's run is timed from the click on 通常検査 to the unlocked window, against the
# whole tessarine-check process; the window's own start-up (Qt, fonts, widgets) is printed
# apart, as the whole-process time. Target: the window adds less than 10% to the run.
# bench-window also times lstExec appending 30 003 lines (target: well under a second).
# Usage: bench/window/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-window tessarine-check unzip
many_small_zips 2000 "$work"

export QT_QPA_PLATFORM=offscreen
"$build/bin/bench-window" "$work/TESSAR.INI" "$work/many" 2>/dev/null | grep "^log list"
cli=$(best 5 "$build/bin/tessarine-check" --settings "$work/TESSAR.INI" "$work/many")
process=$(best 5 "$build/bin/bench-window" "$work/TESSAR.INI" "$work/many")
run=""
for _ in 1 2 3 4 5; do
  took=$("$build/bin/bench-window" "$work/TESSAR.INI" "$work/many" 2>/dev/null | awk '{ print $(NF-1) }')
  if [ -z "$run" ] || awk -v t="$took" -v f="$run" 'BEGIN { exit !(t < f) }'; then run=$took; fi
done
awk -v c="$cli" -v r="$run" -v p="$process" 'BEGIN {
  printf "2000 archives, best of 5: tessarine-check %.3f s (whole process), window run %.3f s\n", c, r
  printf "the window adds %.1f%% to the run (target < 10%%)\n", (r - c) / c * 100
  printf "window process with its start-up: %.3f s\n", p }'
