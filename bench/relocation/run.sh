#!/usr/bin/env bash
# Relocation under hostile timing and what its content check costs:
# - bench-move-race: 60 moves within one file system and 60 across two (/dev/shm and the
#   temporary folder, where they differ) while another thread keeps renaming new files over the
#   archive's path: how many raced, were moved, and files lost, duplicated or moved unchecked
#   (target 0, 0, 0).
# - the content check: 30 ZIP archives of 8 MB of text (deflate -6), all damaged, or 3 of them
#   (a byte changed at nine tenths, so each fails late in its data), checked and moved by
#   tessarine-check at 詳細検査 on one core and one worker, best of 3 runs; bench-digest times
#   the two digests the run takes of each failed one (the worker's after the check, the move's of
#   what it took aside) on the same files. Target: at most 2 % of the run.
# Usage: bench/relocation/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker unzip unlha unarj bench-digest bench-move-race
command -v zip >/dev/null || { echo "needs zip (scripts/install-deps.sh bench)" >&2; exit 1; }
rounds=3
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "moves raced by renames over the path: trials raced moved lost duplicated unchecked"
echo "one file system: $(taskset -c 0,1 "$build/bin/bench-move-race" "$work" "$work" 60 4 1)"
if [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
  echo "across two:      $(taskset -c 0,1 "$build/bin/bench-move-race" /dev/shm "$work" 60 16 1)"
fi

repeated_headers $((8 << 20)) "$work/text.txt"
(cd "$work" && zip -q -6 sound.zip text.txt)
cp "$work/sound.zip" "$work/damaged.zip"
size=$(stat -c %s "$work/damaged.zip")
printf '\xff' | dd of="$work/damaged.zip" bs=1 seek=$((size * 9 / 10)) conv=notrunc status=none
printf '[Tessarine Win16]\nZip=True\nDir_Out_Yuko=True\nMove 0=True\nDir_Out=%s\n' \
  "$work/out" > "$work/TESSAR.INI"

for damaged in 30 3; do
  rm -rf "$work/archives" && mkdir "$work/archives"
  for i in $(seq -w 1 30); do
    if [ "$((10#$i))" -le "$damaged" ]; then kind=damaged; else kind=sound; fi
    cp "$work/$kind.zip" "$work/archives/$i.zip"
  done
  fastest=""
  for _ in $(seq "$rounds"); do
    rm -rf "$work/in" "$work/out"
    cp -r "$work/archives" "$work/in"
    mkdir "$work/out"
    cat "$work"/in/* > /dev/null # in the page cache, as bench-digest finds them
    start=$(date +%s.%N)
    taskset -c 0 "$build/bin/tessarine-check" --settings "$work/TESSAR.INI" --depth 2 --jobs 1 \
      "$work/in" >/dev/null 2>&1 || [ $? -eq 1 ]
    end=$(date +%s.%N)
    [ "$(ls "$work/out" | wc -l)" -eq "$damaged" ] || { echo "not every failed archive was moved" >&2; exit 1; }
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$fastest" ] || awk -v t="$took" -v f="$fastest" 'BEGIN { exit !(t < f) }'; then
      fastest=$took
    fi
  done
  digests=$(taskset -c 0 "$build/bin/bench-digest" $(ls "$work"/archives/*.zip | head -n "$damaged"))
  awk -v n="$damaged" -v r="$fastest" -v d="$digests" \
    'BEGIN { printf "%2d of 30 failed and moved: run %.3f s, digests %.3f s: %.2f %% of the run\n", n, r, d, 100 * d / r }'
done
