#!/usr/bin/env bash
# CAB.DLL's test command against `cabextract -t`, `7zz t` and `bsdtar -xOf` (bsdtar's -t lists
# a cabinet without decoding it, so it is timed extracting to /dev/null), on 200 MB of text:
# - MSZIP in one folder (gcab -z) and in 50 folders of 4 MB, LZX in one folder (uncompressed LZX
#   blocks, make_cab.py: no LZX compressor is packaged), all on one core (taskset -c 0; the
#   peers on the same core, 7zz with -mmt1); targets: MSZIP >= 2x the fastest peer, LZX >= 1x;
# - the 50-folder cabinet on CORES cores (7 unless CAB_CORES says otherwise) with CORES threads,
#   against CAB.DLL's own one-core time (target >= 4x), and 7zz t on the same cores.
# Best of 3 each. Usage: bench/cab/run.sh [release build folder]; the cabinets live in a
# temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" bench-members
for tool in gcab cabextract 7zz bsdtar taskset python3; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
cores=${CAB_CORES:-7}
[ "$cores" -le "$(nproc)" ] || { echo "needs $cores cores, has $(nproc)" >&2; exit 1; }
one=(taskset -c 0)
all=(taskset -c "0-$((cores - 1))")
dll=$build/lib/tessarine/CAB.DLL
rounds=3
size=$((200 * 1000 * 1000))

repeated_headers "$size" "$work/text"
(cd "$work" && gcab -c -z -n mszip.cab text)
python3 "$here/make_cab.py" mszip 50 "$work/text" "$work/folders.cab"
python3 "$here/make_cab.py" lzx 1 "$work/text" "$work/lzx.cab"
rm "$work/text"

ours() { # THREADS PIN... ARCHIVE: CAB.DLL's best time
  local threads=$1 archive=${*: -1}
  shift
  read -r seconds _ code < <("${@:1:$#-1}" "$build/bin/bench-members" "$dll" Cab "$archive" \
    "$threads" $rounds)
  [ "$code" = 0 ] || { echo "CAB.DLL returned $code on $archive" >&2; exit 1; }
  echo "$seconds"
}

echo "one core (${one[*]}); MB/s of uncompressed data (10^6 bytes), best of $rounds runs; $(uptime)"
printf '%-18s %7s %9s %9s %9s %9s %9s\n' cabinet MB CAB.DLL "cabextr." "7zz t" "bsdtar" "vs best"
for archive in mszip folders lzx; do
  file=$work/$archive.cab
  case $archive in
    mszip) label="MSZIP 1 folder" ;;
    folders) label="MSZIP 50 folders" ;;
    lzx) label="LZX 1 folder" ;;
  esac
  ratio_row "$label" $((size / 1000000)) "$(ours 1 "${one[@]}" "$file")" \
    "$(best $rounds "${one[@]}" cabextract -t -q "$file")" \
    "$(best $rounds "${one[@]}" 7zz t -mmt1 "$file")" \
    "$(best $rounds "${one[@]}" bsdtar -xOf "$file")"
done
echo "(vs best: the fastest peer's time over CAB.DLL's; above 1 means CAB.DLL is faster)"

file=$work/folders.cab
single=$(ours 1 "${one[@]}" "$file")
parallel=$(ours "$cores" "${all[@]}" "$file")
peer=$(best $rounds "${all[@]}" 7zz t "$file")
awk -v o="$single" -v p="$parallel" -v z="$peer" -v c="$cores" 'BEGIN {
  printf "MSZIP 50 folders on %d cores: CAB.DLL %.2f s (%.2fx its one core, target >= 4x), 7zz t %.2f s (%.2fx)\n",
    c, p, o / p, z, z / p }'
echo "load after the runs: $(uptime)"
