#!/usr/bin/env bash
# UNLHA.DLL's test command against `bsdtar -xOf`, `7zz t` and `lhasa t` on the same archives, all
# made by jlha: one member of 200 MB of text in -lh5-, -lh6- and -lh7-; 400 MB of one repeated
# byte in -lh5-; 800 members of 24 KB of that text, and the same 19.2 MB as one member. Then the
# text's three methods against ISA-L's inflate (`igzip -d`) on the same text packed by gzip -6.
# Everything runs on core 0 (taskset); beside each row, the load and what `capacity 0` gives then.
# Usage: bench/unlha/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-unlha
bench=$build/bin/bench-unlha
dll=$build/lib/tessarine/UNLHA.DLL
size=$((200 * 1000 * 1000))
run=$((400 * 1000 * 1000))
members=800
member=24000
rounds=5
for tool in jlha lhasa 7zz bsdtar igzip gzip; do
  command -v "$tool" >/dev/null || { echo "bench/unlha needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done

repeated_headers "$size" "$work/text"
head -c "$run" /dev/zero | tr '\0' 'A' > "$work/run"
cut_members "$work/text" "$members" "$member" "$work/many"
head -c $((members * member)) "$work/text" > "$work/one"
(cd "$work" && for m in 5 6 7; do jlha -a2o$m lh$m.lzh text >/dev/null; done &&
  jlha -a2o5 run.lzh run >/dev/null && jlha -a2o5 one.lzh one >/dev/null)
(cd "$work/many" && jlha -a2o5 ../many.lzh m* >/dev/null)
gzip -6 -c "$work/text" > "$work/text.gz"
rm -r "$work/text" "$work/run" "$work/one" "$work/many"

core="taskset -c 0"
echo "test command on core 0, best of $rounds runs; MB/s of uncompressed data (10^6 bytes)"
printf '%-18s %7s %9s %9s %9s %9s %9s\n' archive "MB" UNLHA.DLL "bsdtar" "7zz t" "lhasa t" \
  "vs best"
peak=0
declare -A mbps
for archive in lh5 lh6 lh7 run many one; do
  file=$work/$archive.lzh
  read -r dll_s dll_code _ dll_kb _ < <($core "$bench" "$dll" "$file" "$rounds")
  [ "$dll_code" = 0x0000 ] || echo "UNLHA.DLL returned $dll_code on $archive" >&2
  [ "$dll_kb" -gt "$peak" ] && peak=$dll_kb
  case $archive in
    run) mb=$((run / 1000000)); label="-lh5- one byte" ;;
    many) mb=$((members * member / 1000000)); label="-lh5- $members members" ;;
    one) mb=$((members * member / 1000000)); label="-lh5- one member" ;;
    *) mb=$((size / 1000000)); label="-$archive- text" ;;
  esac
  mbps[$archive]=$(awk -v mb="$mb" -v s="$dll_s" 'BEGIN { print mb / s }')
  row=$(ratio_row "$label" "$mb" "$dll_s" "$(best "$rounds" $core bsdtar -xOf "$file")" \
    "$(best "$rounds" $core 7zz t "$file")" "$(best "$rounds" $core lhasa t "$file")")
  echo "$row  $(machine_now 0)"
done
echo "(vs best: the fastest peer's time over UNLHA.DLL's; above 1 means UNLHA.DLL is faster)"
awk -v m="${mbps[many]}" -v o="${mbps[one]}" -v n="$members" \
  'BEGIN { printf "%d members: %.2fx the throughput of one member of the same size\n", n, m / o }'
# ISA-L's inflate and each method take turns, $pairs times, each keeping its least processor
# time, so that both meet the same load and neither counts the time other work takes the core.
pairs=9
for archive in lh5 lh6 lh7; do
  ours=""; theirs=""
  for _ in $(seq "$pairs"); do
    read -r _ _ _ _ s < <($core "$bench" "$dll" "$work/$archive.lzh" 1)
    ours=$(awk -v a="$s" -v b="$ours" 'BEGIN { print (b == "" || a < b) ? a : b }')
    s=$(cpu_seconds $core igzip -d -c "$work/text.gz")
    theirs=$(awk -v a="$s" -v b="$theirs" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  awk -v a="$archive" -v ours="$ours" -v theirs="$theirs" -v mb=$((size / 1000000)) \
    'BEGIN { printf "-%s- text %7.0f MB/s, igzip -d %7.0f MB/s of processor time: %.2fx ISA-L inflate", a, mb / ours, mb / theirs, theirs / ours }'
  echo "  $(machine_now 0)"
done
awk -v kb="$peak" 'BEGIN { printf "peak resident memory of the benchmark process: %.1f MiB\n", kb / 1024 }'
