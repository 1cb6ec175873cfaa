#!/usr/bin/env bash
# Budgets that move while members run. First a ZIP of three bzip2 members, a 25 MB log, 10 MB of
# random bytes and a 5 MB table: UNZIP.DLL's test command (bench-members, a fresh process a run)
# on 1, 2 and 7 threads pinned to that many cores, beside `7zz t` on the same cores. The threads
# of a member that ends go to the members still running, so 7 cores must be clearly faster than
# 2. Then one bzip2 stream of 50 000 blocks of 30 bytes (tiny_blocks_bzip2.py) decoded by the
# library's bzip2 decoder (bench-bzip2) on 1, 2, 4 and 7 threads, beside `bzip2 -t` on one core
# and `lbzip2 -t -n 7` on seven: blocks that cheap go out in runs, so no thread count may be
# slower than one. Best of 5 runs; the load and the capacity of the cores (lib.sh) beside each row.
# Usage: bench/budgets/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-members bench-bzip2 UNZIP.DLL
here=$(dirname "$(realpath "$0")")
for tool in python3 zip 7zz bzip2 lbzip2 taskset; do
  command -v "$tool" >/dev/null || { echo "bench/budgets needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
rounds=5
many=$(( $(nproc) > 7 ? 7 : $(nproc) ))
load() { cut -d' ' -f1 /proc/loadavg; }

awk 'BEGIN { srand(1); while (n < 25000000) { l = sprintf("2026-12-%02d %02d:%02d:%02d INFO worker %d request %d took %d ms status %d\n", 1 + int(rand() * 28), int(rand() * 24), int(rand() * 60), int(rand() * 60), int(rand() * 16), int(rand() * 1e6), int(rand() * 900), rand() < 0.9 ? 200 : 500); printf "%s", l; n += length(l) } }' \
  | head -c 25000000 > "$work/app.log"
head -c 10000000 /dev/urandom > "$work/random.bin"
awk 'BEGIN { srand(2); while (n < 5000000) { l = sprintf("%d,item-%d,%d,%.2f\n", i++, int(rand() * 5000), int(rand() * 100), rand() * 1000); printf "%s", l; n += length(l) } }' \
  | head -c 5000000 > "$work/table.csv"
(cd "$work" && zip -q -Z bzip2 three.zip app.log random.bin table.csv)

echo "ZIP of three bzip2 members (25 MB log, 10 MB random, 5 MB table), best of $rounds runs"
printf '%-6s %8s %8s %9s %6s\n' cores ours "7zz t" capacity load
declare -A took
for cores in 1 2 "$many"; do
  read -r s _ code < <(taskset -c "0-$((cores - 1))" "$build/bin/bench-members" \
    "$build/lib/tessarine/UNZIP.DLL" UnZip "$work/three.zip" "$cores" "$rounds")
  [ "$code" = 0 ] || echo "three members: result code $code on $cores threads" >&2
  took[$cores]=$s
  peer=$(best "$rounds" taskset -c "0-$((cores - 1))" 7zz t "$work/three.zip")
  printf '%-6s %7.3fs %7.3fs %9s %6s\n' "$cores" "$s" "$peer" "$(capacity "0-$((cores - 1))")" "$(load)"
done
awk -v a="${took[2]}" -v b="${took[$many]}" -v n="$many" \
  'BEGIN { printf "%d cores over 2: %.2fx faster\n", n, a / b }'

echo
rm "$work/three.zip" "$work/random.bin" "$work/table.csv"
head -c 1500000 "$work/app.log" > "$work/tiny.txt"
python3 "$here/tiny_blocks_bzip2.py" "$work/tiny.txt" 30 "$work/tiny.bz2"
blocks=$(( ($(stat -c %s "$work/tiny.txt") + 29) / 30 ))
echo "one bzip2 stream of $blocks blocks of 30 bytes, best of $rounds runs"
printf '%-8s %8s %9s %6s\n' threads ours capacity load
one=""
worst=0
for threads in 1 2 4 "$many"; do
  [ "$threads" -le "$many" ] || continue
  read -r s code _ < <(taskset -c "0-$((threads - 1))" "$build/bin/bench-bzip2" "$work/tiny.bz2" \
    "$(stat -c %s "$work/tiny.txt")" "$threads" "$rounds")
  [ "$code" = 0 ] || echo "tiny blocks: the stream did not decode on $threads threads" >&2
  [ -z "$one" ] && one=$s
  worst=$(awk -v a="$worst" -v b="$s" 'BEGIN { print (b > a) ? b : a }')
  printf '%-8s %7.3fs %9s %6s\n' "$threads" "$s" "$(capacity "0-$((threads - 1))")" "$(load)"
done
serial=$(best "$rounds" taskset -c 0 bzip2 -t "$work/tiny.bz2")
parallel=$(best "$rounds" taskset -c "0-$((many - 1))" lbzip2 -t -n "$many" "$work/tiny.bz2")
awk -v w="$worst" -v o="$one" -v s="$serial" -v p="$parallel" -v n="$many" 'BEGIN {
  printf "slowest over 1 thread: %.2fx (at most 1 is the target); bzip2 -t on 1 core %.3fs, lbzip2 -t -n %d %.3fs\n",
    w / o, s, n, p }'
