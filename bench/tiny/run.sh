#!/usr/bin/env bash
# Archives of tiny pieces, where handing them to threads costs more than testing them: an LZH of
# 2 million one-byte -lh0- members (many_lzh_members.py), a ZIP of 9 million empty members
# (../hostile/many_entries.py), and a ZIP of one xz member of 1.5 MB of text in 93 750 blocks of
# 16 bytes (xz -T2 --block-size=16: each block header gives its sizes, as a threaded decoder
# needs; xz_member_zip.py). Each library's test command on 1, 4, 7 and 15 threads (pinned to that
# many cores with taskset, where the machine has them), beside `lhasa t`, `unzip -t` or `xz -t`
# and `7zz t` on one core; target: no thread count slower than one.
# Usage: bench/tiny/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-members
here=$(dirname "$(realpath "$0")")
for tool in python3 lhasa unzip xz 7zz taskset; do
  command -v "$tool" >/dev/null || { echo "bench/tiny needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
lib=$build/lib/tessarine
rounds=3

python3 "$here/many_lzh_members.py" 2000000 "$work/members-2m.lzh"
python3 "$here/../hostile/many_entries.py" 9000000 "$work/entries-9m.zip"
repeated_headers 1500000 "$work/text"
xz -T2 --block-size=16 -c "$work/text" > "$work/blocks.xz"
python3 "$here/xz_member_zip.py" "$work/blocks.xz" "$work/text" text "$work/xz-blocks.zip"

echo "test command, best of $rounds runs, seconds"
echo "load: $(uptime | sed 's/.*load average/load average/') on $(nproc --all) cores"
printf '%-16s' archive
counts=()
for threads in 1 4 7 15; do
  [ "$threads" -le "$(nproc)" ] && counts+=("$threads") && printf ' %8s' "$threads thr."
done
printf ' %9s %9s %12s\n' peer "7zz t" "worst/1 thr."
row() { # NAME DLL PREFIX ARCHIVE PEER_FILE PEER...: PEER run on PEER_FILE
  local name=$1 dll=$2 prefix=$3 archive=$4 peer_file=$5 one="" worst=0 s
  shift 5
  printf '%-16s' "$name"
  for threads in "${counts[@]}"; do
    read -r s _ code < <(taskset -c "0-$((threads - 1))" "$build/bin/bench-members" "$lib/$dll" \
      "$prefix" "$archive" "$threads" "$rounds")
    [ "$code" = 0 ] || echo "$name: result code $code on $threads threads" >&2
    [ -z "$one" ] && one=$s
    worst=$(awk -v a="$worst" -v b="$s" 'BEGIN { print (b > a) ? b : a }')
    printf ' %7.2fs' "$s"
  done
  local peer seven
  peer=$(best "$rounds" taskset -c 0 "$@" "$peer_file")
  seven=$(best 1 taskset -c 0 7zz t "$archive")
  awk -v p="$peer" -v z="$seven" -v w="$worst" -v o="$one" \
    'BEGIN { printf " %8.2fs %8.2fs %11.2fx\n", p, z, w / o }'
}
row "LZH 2M members" UNLHA.DLL Unlha "$work/members-2m.lzh" "$work/members-2m.lzh" lhasa t
row "ZIP 9M entries" UNZIP.DLL UnZip "$work/entries-9m.zip" "$work/entries-9m.zip" unzip -tq
row "xz 93750 blocks" UNZIP.DLL UnZip "$work/xz-blocks.zip" "$work/blocks.xz" xz -t
echo "(worst/1 thr.: the slowest thread count's time over one thread's; at most 1 is the target)"
