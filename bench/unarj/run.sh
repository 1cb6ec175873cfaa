#!/usr/bin/env bash
# UNARJ.DLL's test command against `arj t` and `7zz t` on the same archives, all made by arj: one
# member of 200 MB of text in each of methods 1 to 4; 800 members of 24 KB of that text in
# method 1, and the same 19.2 MB as one member. (bsdtar reads no ARJ.)
# Everything runs on core 0 (taskset); beside each row, the load and what `capacity 0` gives then.
# Usage: bench/unarj/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-unarj
bench=$build/bin/bench-unarj
dll=$build/lib/tessarine/UNARJ.DLL
size=$((200 * 1000 * 1000))
members=800
member=24000
rounds=5
for tool in arj 7zz; do
  command -v "$tool" >/dev/null || { echo "bench/unarj needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done

repeated_headers "$size" "$work/text"
cut_members "$work/text" "$members" "$member" "$work/many"
head -c $((members * member)) "$work/text" > "$work/one"
(cd "$work" && for m in 1 2 3 4; do arj a -y -m$m method$m.arj text >/dev/null; done &&
  arj a -y -m1 one.arj one >/dev/null)
(cd "$work/many" && arj a -y -m1 ../many.arj 'm*' >/dev/null)
rm -r "$work/text" "$work/one" "$work/many"

core="taskset -c 0"
echo "test command on core 0, best of $rounds runs; MB/s of uncompressed data (10^6 bytes)"
printf '%-18s %7s %9s %9s %9s %9s\n' archive "MB" UNARJ.DLL "arj t" "7zz t" "vs best"
peak=0
for archive in method1 method2 method3 method4 many one; do
  file=$work/$archive.arj
  read -r dll_s dll_code dll_kb _ < <($core "$bench" "$dll" "$file" "$rounds")
  [ "$dll_code" = 0x0000 ] || echo "UNARJ.DLL returned $dll_code on $archive" >&2
  [ "$dll_kb" -gt "$peak" ] && peak=$dll_kb
  case $archive in
    many) mb=$((members * member / 1000000)); label="m1 $members members" ;;
    one) mb=$((members * member / 1000000)); label="m1 one member" ;;
    *) mb=$((size / 1000000)); label="${archive/method/method } text" ;;
  esac
  row=$(ratio_row "$label" "$mb" "$dll_s" "$(best "$rounds" $core arj t -y "$file")" \
    "$(best "$rounds" $core 7zz t "$file")")
  echo "$row  $(machine_now 0)"
done
echo "(vs best: the fastest peer's time over UNARJ.DLL's; above 1 means UNARJ.DLL is faster)"
# Each member starts with an empty window, so the members pack to more bytes than the one: the
# throughput of compressed bytes says how much of the gap is the members' own cost. The two take
# turns, $pairs times, each keeping its least processor time, so that both meet the same load
# and neither counts the time other work takes the core.
pairs=9
many_s=""; one_s=""
for _ in $(seq "$pairs"); do
  read -r _ _ _ s < <($core "$bench" "$dll" "$work/many.arj" "$rounds")
  many_s=$(awk -v a="$s" -v b="$many_s" 'BEGIN { print (b == "" || a < b) ? a : b }')
  read -r _ _ _ s < <($core "$bench" "$dll" "$work/one.arj" "$rounds")
  one_s=$(awk -v a="$s" -v b="$one_s" 'BEGIN { print (b == "" || a < b) ? a : b }')
done
awk -v m="$many_s" -v o="$one_s" -v pm="$(stat -c %s "$work/many.arj")" \
  -v po="$(stat -c %s "$work/one.arj")" -v mb=$((members * member / 1000000)) -v n="$members" \
  'BEGIN { printf "%d members: %.2fx the throughput of one member of the same size in processor time; compressed %.0f MB/s against %.0f: %.2fx", n, o / m, pm / 1e6 / m, po / 1e6 / o, (pm / m) / (po / o) }'
echo "  $(machine_now 0)"
awk -v kb="$peak" 'BEGIN { printf "peak resident memory of the benchmark process: %.1f MiB\n", kb / 1024 }'
