#!/usr/bin/env bash
# The worker pool of a check run (tessarine-check, 通常検査):
# - 20 archives of 20 MB or more (ZIP deflate -6 and -9, LZH -lh5- and -lh7-, ARJ -m1 and -m4,
#   four copies of one and three of each other kind, made here from random bytes and text) with
#   1, 2, 4, 8 workers and one a core: the time of each and its speed-up over 1 worker, against
#   the target 0.7 x min(N, serial time / the slowest single archive's time);
# - 2000 small ZIP archives: 1 worker and one a core against the run in one process as it was
#   before the workers (bench-inprocess); targets 1 worker <= 1.2 x, all cores faster;
# - the peak resident memory of the main process and of one worker;
# - last, what the workers' confinement costs (sandbox.sh).
# Best of 3 each. Usage: bench/pool/run.sh [release build folder]; `taskset -c 0,1 bench/pool/run.sh`
# measures two cores. The archives live in a temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
build=$(realpath "${1:-build/release}")
cmake --build "$build" --target tessarine-check tessarine-worker bench-inprocess unzip unlha unarj \
  >/dev/null
for tool in zip jlha arj; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
check=("$build/bin/tessarine-check")
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/big" "$work/src"
# 16 MiB of random bytes and 32 MiB of text: at least 20 MB packed by every method.
head -c $((16 << 20)) /dev/urandom > "$work/src/random.bin"
repeated_headers $((32 << 20)) "$work/src/text.txt"
(
  cd "$work/src"
  zip -q -6 "$work/big/a-deflate.zip" random.bin text.txt
  zip -q -9 "$work/big/b-deflate9.zip" random.bin text.txt
  jlha -a2o5 "$work/big/c-lh5.lzh" random.bin text.txt >/dev/null
  jlha -a2o7 "$work/big/d-lh7.lzh" random.bin text.txt >/dev/null
  arj a -m1 -y "$work/big/e-m1.arj" random.bin text.txt >/dev/null
  arj a -m4 -y "$work/big/f-m4.arj" random.bin text.txt >/dev/null
)
for f in "$work"/big/*; do
  [ "$(stat -c %s "$f")" -ge 20000000 ] || { echo "$f is under 20 MB" >&2; exit 1; }
  for copy in 2 3; do cp "$f" "${f%.*}-$copy.${f##*.}"; done
done
for f in "$work"/big/[ac]-*-2.*; do cp "$f" "${f%-2.*}-4.${f##*.}"; done
printf '[Tessarine Win16]\nZip=True\n' > "$work/TESSAR.INI"
count=$(ls "$work/big" | wc -l)
mb=$(du -m --apparent-size -c "$work"/big/* | tail -1 | cut -f1)

slowest=0
for f in "$work"/big/*-2.*; do
  took=$(best 1 "${check[@]}" --settings "$work/TESSAR.INI" --jobs 1 "$f")
  slowest=$(awk -v a="$slowest" -v b="$took" 'BEGIN { print (b > a ? b : a) }')
done
echo "$count archives, $mb MB, $cores cores; the slowest archive alone takes ${slowest} s"
printf "%-8s %8s %9s %9s\n" workers seconds speed-up target
serial=""
for jobs in $(printf '%s\n' 1 2 4 8 "$cores" | sort -nu); do
  [ "$jobs" -le "$cores" ] || continue
  took=$(best 3 "${check[@]}" --settings "$work/TESSAR.INI" --jobs "$jobs" "$work/big")
  [ -n "$serial" ] || serial=$took
  awk -v n="$jobs" -v t="$took" -v s="$serial" -v slow="$slowest" -v a="$count" 'BEGIN {
    reach = n < a ? n : a
    if (s / slow < reach) reach = s / slow
    printf "%-8d %8.2f %8.2fx %8.2fx\n", n, t, s / t, 0.7 * reach }'
done

many_small_zips 2000 "$work"
inprocess=$(best 3 "$build/bin/bench-inprocess" "$work/TESSAR.INI" "$work/many")
one=$(best 3 "${check[@]}" --settings "$work/TESSAR.INI" --jobs 1 "$work/many")
all=$(best 3 "${check[@]}" --settings "$work/TESSAR.INI" "$work/many")
awk -v i="$inprocess" -v o="$one" -v a="$all" -v c="$cores" 'BEGIN {
  printf "2000 small archives: in one process %.3f s, 1 worker %.3f s (%.2fx, target <= 1.20x), ", i, o, o / i
  printf "%d workers %.3f s (%.2fx, target < 1)\n", c, a, a / i }'

# Peak resident memory: the main process and its workers sampled every 20 ms over the big run.
"${check[@]}" --settings "$work/TESSAR.INI" --jobs 2 "$work/big" >/dev/null 2>&1 &
main=$!
main_kb=0
worker_kb=0
while kill -0 "$main" 2>/dev/null; do
  kb=$(awk '/VmHWM/ { print $2 }' "/proc/$main/status" 2>/dev/null || echo 0)
  [ "${kb:-0}" -le "$main_kb" ] || main_kb=$kb
  for child in $(pgrep -P "$main" || true); do
    kb=$(awk '/VmHWM/ { print $2 }' "/proc/$child/status" 2>/dev/null || echo 0)
    [ "${kb:-0}" -le "$worker_kb" ] || worker_kb=$kb
  done
  sleep 0.02
done
wait "$main" || true
echo "peak resident memory: main process $((main_kb / 1024)) MiB, one worker $((worker_kb / 1024)) MiB"

"$here/sandbox.sh" "$build"
