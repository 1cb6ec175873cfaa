#!/usr/bin/env bash
# CAB.DLL's test command against `cabextract -t`, `7zz t` and `bsdtar -xOf` (bsdtar's -t lists
# a cabinet without decoding it, so it is timed extracting to /dev/null), on 200 MB of text:
# - MSZIP in one folder (gcab -z) and in 50 folders of 4 MB, LZX in one folder (uncompressed LZX
#   blocks, make_cab.py: no LZX compressor is packaged), all on one core (the peers on the same
#   core, 7zz with -mmt1), timed by the CPU time they take (user and system, /usr/bin/time),
#   which a machine shared with other work changes far less than the time on the clock;
#   targets: MSZIP >= 2x the fastest peer, LZX >= 1x;
# - the 50-folder cabinet on CORES cores (7 unless CAB_CORES says otherwise) with CORES threads,
#   by the clock, against CAB.DLL's own one-core time (target >= 4x), and 7zz t on the same
#   cores.
# The cores are FIRST to FIRST + CORES - 1 (CAB_FIRST_CORE, 0 by default): on a shared machine
# choose idle ones. Best of 3 each. Usage: bench/cab/run.sh [release build folder]; the cabinets
# live in a temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" bench-members
for tool in gcab cabextract 7zz bsdtar taskset python3 /usr/bin/time; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
cores=${CAB_CORES:-7}
first=${CAB_FIRST_CORE:-0}
[ $((first + cores)) -le "$(nproc)" ] || { echo "needs cores $first to $((first + cores - 1)), has $(nproc)" >&2; exit 1; }
one=(taskset -c "$first")
all=(taskset -c "$first-$((first + cores - 1))")
dll=$build/lib/tessarine/CAB.DLL
rounds=3
size=$((200 * 1000 * 1000))

repeated_headers "$size" "$work/text"
(cd "$work" && gcab -c -z -n mszip.cab text)
python3 "$here/make_cab.py" mszip 50 "$work/text" "$work/folders.cab"
python3 "$here/make_cab.py" lzx 1 "$work/text" "$work/lzx.cab"
rm "$work/text"

ours() { # THREADS PIN... ARCHIVE: CAB.DLL's best time by the clock
  local threads=$1 archive=${*: -1}
  shift
  read -r seconds _ code < <("${@:1:$#-1}" "$build/bin/bench-members" "$dll" Cab "$archive" \
    "$threads" $rounds)
  [ "$code" = 0 ] || { echo "CAB.DLL returned $code on $archive" >&2; exit 1; }
  echo "$seconds"
}

cpu_best() { # COMMAND...: the least CPU time (user + system) of $rounds runs
  local fastest="" took
  for _ in $(seq $rounds); do
    took=$(/usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{ print $1 + $2 }')
    if [ -z "$fastest" ] || awk -v t="$took" -v f="$fastest" 'BEGIN { exit !(t < f) }'; then
      fastest=$took
    fi
  done
  echo "$fastest"
}

echo "one core (${one[*]}); MB/s of uncompressed data (10^6 bytes) by CPU time, best of $rounds runs; $(uptime)"
printf '%-18s %7s %9s %9s %9s %9s %9s\n' cabinet MB CAB.DLL "cabextr." "7zz t" "bsdtar" "vs best"
for archive in mszip folders lzx; do
  file=$work/$archive.cab
  case $archive in
    mszip) label="MSZIP 1 folder" ;;
    folders) label="MSZIP 50 folders" ;;
    lzx) label="LZX 1 folder" ;;
  esac
  # 7-Zip and libarchive refuse the made LZX cabinet (libmspack, Microsoft's format, takes it).
  peers=("$(cpu_best "${one[@]}" cabextract -t -q "$file")")
  if [ $archive != lzx ]; then
    peers+=("$(cpu_best "${one[@]}" 7zz t -mmt1 "$file")" "$(cpu_best "${one[@]}" bsdtar -xOf "$file")")
  fi
  ratio_row "$label" $((size / 1000000)) \
    "$(cpu_best "${one[@]}" "$build/bin/bench-members" "$dll" Cab "$file" 1 1)" "${peers[@]}"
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
