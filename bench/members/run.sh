#!/usr/bin/env bash
# Members tested in parallel inside one archive, on CORES cores (taskset; 7 unless
# MEMBERS_CORES says otherwise):
# - a ZIP of 200 x 5 MB deflate members, an LZH of 200 x 5 MB -lh5- members and an ARJ of
#   200 x 5 MB -m1 members: each library with one thread and with CORES threads against `7zz t`
#   on the same cores; targets >= 4x our one thread and >= 8x 7zz t; the peak resident memory of
#   the test with CORES threads against 64 MiB + 16 MiB a thread beyond the first (the members'
#   dictionaries are 32 KiB at most);
#   beside them, as a control, what the machine gives CORES one-thread tests run side by side
#   (CORES x the one-thread time over their wall time): a loaded machine gives less than CORES;
# - a collection of 2000 small ZIP archives and the three large ones: tessarine-check against
#   `xargs -P CORES -n 1 7zz t`; target >= 2.5x.
# Best of 3 each. Usage: bench/members/run.sh [release build folder]; the archives live in a
# temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-members tessarine-check tessarine-worker
for tool in zip jlha arj 7zz taskset; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
cores=${MEMBERS_CORES:-7}
[ "$cores" -le "$(nproc)" ] || { echo "needs $cores cores, has $(nproc)" >&2; exit 1; }
pin=(taskset -c "0-$((cores - 1))")
lib=$build/lib/tessarine
rounds=3

# 200 members of 5 MB of text each, every one compressed on its own.
repeated_headers $((1000 * 1000 * 1000)) "$work/text"
cut_members "$work/text" 200 $((5 * 1000 * 1000)) "$work/m"
rm "$work/text"
mkdir "$work/big"
(cd "$work/m" && zip -q -6 "$work/big/deflate.zip" m* && jlha -a2o5 "$work/big/lh5.lzh" m* >/dev/null &&
  arj a -m1 -y "$work/big/m1.arj" m* >/dev/null)
rm -r "$work/m"

echo "200 members of 5 MB, 1000 MB of text; ${cores} cores (${pin[*]}); best of $rounds runs"
printf '%-12s %9s %9s %9s %9s %9s %9s %9s %10s\n' archive "1 thread" "$cores thr." "7zz t" \
  "x 1 thr." "x 7zz" "machine" "peak MiB" "limit MiB"
row() {
  local name=$1 dll=$2 prefix=$3 archive=$4
  read -r one _ code1 < <("${pin[@]}" "$build/bin/bench-members" "$lib/$dll" "$prefix" "$archive" 1 $rounds)
  read -r all peak code < <("${pin[@]}" "$build/bin/bench-members" "$lib/$dll" "$prefix" "$archive" "$cores" $rounds)
  [ "$code1" = 0 ] && [ "$code" = 0 ] || { echo "$name: result codes $code1 and $code" >&2; exit 1; }
  peer=$(best $rounds "${pin[@]}" 7zz t "$archive")
  side=$(best 1 sh -c "for i in \$(seq $cores); do ${pin[*]} '$build/bin/bench-members' '$lib/$dll' $prefix '$archive' 1 1 & done; wait")
  awk -v n="$name" -v o="$one" -v a="$all" -v p="$peer" -v m="$peak" -v c="$cores" -v s="$side" 'BEGIN {
    printf "%-12s %8.2fs %8.2fs %8.2fs %8.2fx %8.2fx %8.2fx %9d %10d\n", n, o, a, p, o / a, p / a,
      c * o / s, m, 64 + 16 * (c - 1) }'
}
row "ZIP deflate" UNZIP.DLL UnZip "$work/big/deflate.zip"
row "LZH -lh5-" UNLHA.DLL Unlha "$work/big/lh5.lzh"
row "ARJ -m1" UNARJ.DLL Unarj "$work/big/m1.arj"

# The collection: many small archives and the large ones.
many_small_zips 2000 "$work"
mv "$work"/big/* "$work/many/"
printf '[Tessarine Win16]\nZip=True\nArj=True\n' > "$work/TESSAR.INI"
ours=$(best $rounds "${pin[@]}" "$build/bin/tessarine-check" --settings "$work/TESSAR.INI" \
  --jobs "$cores" "$work/many")
peer=$(best $rounds sh -c "cd '$work/many' && ls | ${pin[*]} xargs -P $cores -n 1 7zz t")
awk -v o="$ours" -v p="$peer" -v c="$cores" 'BEGIN {
  printf "collection of 2003 archives on %d cores: tessarine-check %.2f s, xargs -P %d -n 1 7zz t %.2f s: %.2fx (target >= 2.5x)\n",
    c, o, c, p, p / o }'
