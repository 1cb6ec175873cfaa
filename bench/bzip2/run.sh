#!/usr/bin/env bash
# Our bzip2 block decoder against libbz2 and `lbzip2 -d -n 1` on one core, on one 220 MB stream (C
# headers as text, bzip2 -9: 900k blocks) held in memory. UNZIP.DLL's bzip2 decoder on the same
# stream on 1 and 7 threads (one a core), against `7zz t` on the same stream as a ZIP member,
# each pinned to the same cores with taskset; and the decoder's peak memory. Then the same member
# as the lone archive of a check run (tessarine-check, one worker) on 7 cores, 10 runs: each
# run's time, and how many went parallel (under half the time on one core), beside
# `lbzip2 -d -n 7` and `7zz t`.
# Then a crafted stream with a false block magic every six bytes on 1 and 8 threads.
# Usage: bench/bzip2/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-bzip2 tessarine-check tessarine-worker
bench=$build/bin/bench-bzip2
size=$((220 * 1000 * 1000))
rounds=3
for tool in 7zz zip bzip2 lbzip2 taskset; do
  command -v "$tool" >/dev/null || { echo "bench/bzip2 needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
# Seven cores where the machine has more; fewer on a smaller one.
many=$(( $(nproc) > 7 ? 7 : $(nproc) ))

repeated_headers "$size" "$work/text"
bzip2 -9 -k "$work/text"
(cd "$work" && zip -q -Z bzip2 text.zip text)
rm "$work/text"

# The load and the capacity of CORES, beside a row.
machine() {
  echo "load $(cut -d' ' -f1 /proc/loadavg), capacity $(capacity "$1")"
}

echo "220 MB of text in one bzip2 stream, best of $rounds runs; MB/s of uncompressed data"
echo "$(nproc --all) cores; capacity: how many cores' worth of work the row's cores gave then"
echo
echo "one block decoder on core 0, the stream in memory"
printf '%-10s %9s %9s %9s %10s %10s\n' "" ours libbz2 "lbzip2" "vs libbz2" "vs lbzip2"
read -r mine theirs code < <(taskset -c 0 "$bench" --in-memory "$work/text.bz2" "$rounds")
[ "$code" = 0 ] || echo "bench-bzip2 --in-memory failed" >&2
lbzip2_one=$(best "$rounds" taskset -c 0 lbzip2 -d -n 1 -c "$work/text.bz2")
awk -v mb=$((size / 1000000)) -v o="$mine" -v t="$theirs" -v l="$lbzip2_one" -v m="$(machine 0)" \
  'BEGIN { printf "%-10s %9.0f %9.0f %9.0f %9.2fx %9.2fx  %s\n", "1 core", mb / o, mb / t, mb / l,
    t / o, l / o, m }'
echo "(lbzip2: lbzip2 -d -n 1; vs: their time over ours, above 1 means ours is faster)"
echo
echo "UNZIP.DLL's decoder on the member's stream"
printf '%-10s %9s %9s %9s %9s\n' cores "ours" "7zz t" "vs 7zz" "peak MiB"
for cores in 0 "0-$((many - 1))"; do
  threads=$(( $(taskset -c "$cores" nproc) ))
  read -r ours code kb < <(taskset -c "$cores" "$bench" "$work/text.bz2" "$size" "$threads" "$rounds")
  [ "$code" = 0 ] || echo "bench-bzip2 failed on $threads threads" >&2
  peer=$(best "$rounds" taskset -c "$cores" 7zz t "$work/text.zip")
  awk -v c="$cores ($threads)" -v mb=$((size / 1000000)) -v o="$ours" -v p="$peer" -v kb="$kb" \
    -v m="$(machine "$cores")" \
    'BEGIN { printf "%-10s %9.0f %9.0f %8.2fx %9.1f  %s\n", c, mb / o, mb / p, p / o, kb / 1024, m }'
done
echo "(vs 7zz: 7zz's time over ours; above 1 means ours is faster)"

printf '[Tessarine Win16]\nZip=True\n' > "$work/TESSAR.INI"
check=("$build/bin/tessarine-check" --settings "$work/TESSAR.INI")
one=$(best 1 taskset -c 0 "${check[@]}" "$work/text.zip")
times=()
parallel=0
for _ in $(seq 10); do
  took=$(best 1 taskset -c "0-$((many - 1))" "${check[@]}" "$work/text.zip")
  times+=("$(printf '%.2f' "$took")")
  awk -v t="$took" -v o="$one" 'BEGIN { exit !(t < o / 2) }' && parallel=$((parallel + 1))
done
lbzip2_s=$(best "$rounds" taskset -c "0-$((many - 1))" lbzip2 -d -n "$many" -c "$work/text.bz2")
seven=$(best "$rounds" taskset -c "0-$((many - 1))" 7zz t "$work/text.zip")
fastest=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
echo "the lone archive of a check run on $many cores, 10 runs: ${times[*]} s (one core: $(printf '%.2f' "$one") s)"
echo "$(machine "0-$((many - 1))")"
awk -v p="$parallel" -v f="$fastest" -v l="$lbzip2_s" -v z="$seven" -v n="$many" 'BEGIN {
  printf "parallel in %d of 10 runs; best %.2f s: %.2fx lbzip2 -d -n %d (%.2f s), %.2fx 7zz t (%.2f s)\n",
    p, f, l / f, n, l, z / f, z }'

# A sound stream whose coded symbols hold the block magic every six bytes, a false cut each for a
# decoder that cuts at magic numbers: 1.08 MB in six blocks. Target: 8 threads (on 8 cores where
# the machine has them) within twice the time of one.
python3 "$(dirname "$(realpath "$0")")/../../tests/archivers/unzip/fixtures/false_magic_bzip2.py" \
  6 180000 "$work/false-magic.bz2" > "$work/false-magic.size"
crafted=$(cat "$work/false-magic.size")
eight=$(( $(nproc) > 8 ? 8 : $(nproc) ))
echo
echo "$(stat -c %s "$work/false-magic.bz2") bytes of bzip2 with a false block magic every 6 bytes," \
  "best of 10 runs; load: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r one code1 _ < <(taskset -c 0 "$bench" "$work/false-magic.bz2" "$crafted" 1 10)
read -r many code8 _ < <(taskset -c "0-$((eight - 1))" "$bench" "$work/false-magic.bz2" "$crafted" 8 10)
[ "$code1$code8" = 00 ] || echo "bench-bzip2 failed on the crafted stream" >&2
awk -v o="$one" -v m="$many" -v c="$eight" \
  'BEGIN { printf "1 thread %.3f s, 8 threads on %d cores %.3f s: %.2fx one thread\n", o, c, m, m / o }'
