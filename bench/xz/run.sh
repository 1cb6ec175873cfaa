#!/usr/bin/env bash
# UNZIP.DLL's xz decoder on 220 MB of text (C headers) as one xz member of a ZIP: a stream of 9
# blocks (xz -6 -T7: blocks of 24 MiB, dictionaries of 8 MiB) and one of 2 (xz -9 -T2: 192 MiB
# and 28 MB, 64 MiB dictionaries). The library's test command on 1 and 7 threads (bench-members,
# a fresh process each round, under the 1 GiB data limit a worker has), and the same archive as
# the lone archive of a check run (tessarine-check, one worker), against `xz -T7 -t` and
# `7zz t` on the .xz file, each pinned to the same cores with taskset; best of several rounds,
# with the load and the cores' capacity (lib.sh) beside each row. Target: 7 cores ≥ 1× xz -T7.
# Usage: bench/xz/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" bench-members tessarine-check tessarine-worker
for tool in python3 xz 7zz taskset; do
  command -v "$tool" >/dev/null || { echo "bench/xz needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
size=$((220 * 1000 * 1000))
rounds=7
many=$(( $(nproc) > 7 ? 7 : $(nproc) ))
cores="0-$((many - 1))"

repeated_headers "$size" "$work/text"
xz -6 -T7 -k -c "$work/text" > "$work/blocks9.xz"
xz -9 -T2 -k -c "$work/text" > "$work/blocks2.xz"
for blocks in 9 2; do
  python3 "$here/../tiny/xz_member_zip.py" "$work/blocks$blocks.xz" "$work/text" text "$work/blocks$blocks.zip"
done
rm "$work/text"
printf '[Tessarine Win16]\nZip=True\n' > "$work/TESSAR.INI"
check=("$build/bin/tessarine-check" --settings "$work/TESSAR.INI")

# The worker's data limit (1 GiB): the memory account holds half of it.
limited() { (ulimit -d $((1 << 20)) && "$@"); }
members() { # THREADS CORES ZIP ROUNDS: bench-members' best, "SECONDS PEAK_MIB CODE"
  limited taskset -c "$2" "$build/bin/bench-members" "$build/lib/tessarine/UNZIP.DLL" UnZip "$3" "$1" "$4"
}
lower() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

echo "220 MB of text in one xz member, best of $rounds rounds (each round runs every column once,"
echo "so that load that comes and goes falls on all of them alike); MB/s of uncompressed data"
printf '%-9s %-7s %8s %8s %8s %8s %8s %8s %9s %s\n' stream cores "1 thr." "$many thr." check \
  "xz -T$many" "7zz t" "vs xz" "peak MiB" "load, capacity"
for blocks in 9 2; do
  zip=$work/blocks$blocks.zip
  xzfile=$work/blocks$blocks.xz
  read -r one _ code1 < <(members 1 0 "$zip" 2)
  ours="" checked="" xz_s="" seven="" peak=0 code=0
  for _ in $(seq "$rounds"); do
    read -r s p c < <(members "$many" "$cores" "$zip" 1)
    [ "$c" = 0 ] || code=$c
    ours=$(lower "$ours" "$s")
    peak=$(( p > peak ? p : peak ))
    checked=$(lower "$checked" "$(best 1 taskset -c "$cores" "${check[@]}" "$zip")")
    xz_s=$(lower "$xz_s" "$(best 1 taskset -c "$cores" xz -T"$many" -t "$xzfile")")
    seven=$(lower "$seven" "$(best 1 taskset -c "$cores" 7zz t "$xzfile")")
  done
  [ "$code1$code" = 00 ] || echo "bench-members failed on the $blocks-block stream" >&2
  state="$(cut -d' ' -f1-3 /proc/loadavg), $(capacity "$cores")"
  awk -v b="$blocks blocks" -v c="$cores" -v mb=$((size / 1000000)) -v one="$one" -v o="$ours" \
    -v k="$checked" -v x="$xz_s" -v z="$seven" -v p="$peak" -v s="$state" 'BEGIN {
      printf "%-9s %-7s %8.0f %8.0f %8.0f %8.0f %8.0f %7.2fx %9d %s\n",
        b, c, mb / one, mb / o, mb / k, mb / x, mb / z, x / o, p, s }'
done
echo "(vs xz: xz -T$many -t's time over ours on $many threads; above 1 means ours is faster."
echo " check: the archive alone in a check run on the same cores. load: 1, 5, 15 minutes;"
echo " capacity: how many cores' worth of work the $many cores gave at that moment)"
