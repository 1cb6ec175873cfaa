#!/usr/bin/env bash
# What the content check costs a run at 詳細検査 with moving on: 30 damaged ZIP archives of
# 8 MB of text (deflate -6, one byte changed at nine tenths, so each fails late in its data) are
# checked and moved by tessarine-check on one core and one worker, best of 3 runs; bench-digest
# times the two digests the run takes of each (the worker's after the check, the move's of what it
# took aside) on the same files. Target: the digests at most 2 % of the run.
# Usage: bench/relocation/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker unzip unlha unarj bench-digest
command -v zip >/dev/null || { echo "needs zip (scripts/install-deps.sh bench)" >&2; exit 1; }
rounds=3

repeated_headers $((8 << 20)) "$work/text.txt"
(cd "$work" && zip -q -6 damaged.zip text.txt)
size=$(stat -c %s "$work/damaged.zip")
printf '\xff' | dd of="$work/damaged.zip" bs=1 seek=$((size * 9 / 10)) conv=notrunc status=none
mkdir "$work/archives"
for i in $(seq -w 1 30); do cp "$work/damaged.zip" "$work/archives/$i.zip"; done
printf '[Tessarine Win16]\nZip=True\nDir_Out_Yuko=True\nMove 0=True\nDir_Out=%s\n' \
  "$work/out" > "$work/TESSAR.INI"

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
  [ "$(ls "$work/out" | wc -l)" -eq 30 ] || { echo "not every archive was moved" >&2; exit 1; }
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  if [ -z "$fastest" ] || awk -v t="$took" -v f="$fastest" 'BEGIN { exit !(t < f) }'; then
    fastest=$took
  fi
done
digests=$(taskset -c 0 "$build/bin/bench-digest" "$work"/archives/*)
echo "30 damaged 8 MB ZIP archives at 詳細検査, moved, one core; load: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v r="$fastest" -v d="$digests" \
  'BEGIN { printf "run %.3f s, digests %.3f s: the content check is %.2f %% of the run\n", r, d, 100 * d / r }'
