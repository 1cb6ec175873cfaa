#!/usr/bin/env bash
# Hostile files, one check each, with the peer tool on the same file in the same run: the
# chain-scan file (level-1 headers chained to the end of the file, make-fixtures.py --chain-scan)
# at 570 KB and 4 MB, a 4 GiB sparse file of zeros named .lzh, and a sound ZIP of 9 million empty
# members (many_entries.py). Prints the result, the time of the test command and the peak
# resident memory of UNLHA.DLL or UNZIP.DLL (in a process of its own that loads the library, as
# a worker does) beside `lhasa t` or `unzip -t`.
# Usage: bench/hostile/run.sh [release build folder]; the files live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-unlha bench-unzip
here=$(dirname "$(realpath "$0")")
for tool in python3 lhasa unzip; do
  command -v "$tool" >/dev/null || { echo "bench/hostile needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
entries=9000000

chain=$here/../../tests/archivers/unlha/fixtures/make-fixtures.py
python3 "$chain" --chain-scan 570000 "$work/chain-570k.lzh"
python3 "$chain" --chain-scan 4000000 "$work/chain-4m.lzh"
truncate -s 4G "$work/zeros-4g.lzh"
python3 "$here/many_entries.py" "$entries" "$work/entries-9m.zip"

# peer COMMAND...: "SECONDS PEAK_KIB EXIT" of one run of COMMAND, its output thrown away.
peer() {
  /usr/bin/time -f '%e %M %x' -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time"
}

echo "one check of each file; peak resident memory of the process that checks it; $(nproc) cores"
printf '%-16s %9s | %-9s %7s %9s %9s | %-9s %5s %7s %9s\n' file size library result seconds "MiB" \
  peer exit seconds "MiB"
row() { # FILE LIBRARY RESULT SECONDS KIB PEER EXIT SECONDS KIB
  awk -v f="$1" -v size="$(stat -c %s "$work/$1")" -v lib="$2" -v code="$3" -v s="$4" -v kb="$5" \
    -v peer="$6" -v status="$7" -v ps="$8" -v pkb="$9" 'BEGIN {
    printf "%-16s %8.1fM | %-9s %7s %9.3f %9.1f | %-9s %5s %7.2f %9.1f\n", f, size / 1048576,
      lib, code, s, kb / 1024, peer, status, ps, pkb / 1024 }'
}
for file in chain-570k.lzh chain-4m.lzh zeros-4g.lzh; do
  read -r test_s code _ kib < <("$build/bin/bench-unlha" "$build/lib/tessarine/UNLHA.DLL" \
    "$work/$file" 1 || true)
  read -r peer_s peer_kib peer_exit < <(peer lhasa t "$work/$file")
  row "$file" UNLHA.DLL "$code" "$test_s" "$kib" "lhasa t" "$peer_exit" "$peer_s" "$peer_kib"
done
line=$("$build/bin/bench-unzip" memory "$build/lib/tessarine/UNZIP.DLL" "$work/entries-9m.zip" || true)
code=$(sed -n 's/.*result \(0x[0-9A-F]*\) .*/\1/p' <<< "$line")
zip_s=$(sed -n 's/.* in \([0-9.]*\) s;.*/\1/p' <<< "$line")
zip_mib=$(sed -n 's/.*peak resident \([0-9.]*\) MiB.*/\1/p' <<< "$line")
read -r peer_s peer_kib peer_exit < <(peer unzip -tq "$work/entries-9m.zip")
row entries-9m.zip UNZIP.DLL "$code" "$zip_s" "$(awk -v m="$zip_mib" 'BEGIN { print m * 1024 }')" \
  "unzip -t" "$peer_exit" "$peer_s" "$peer_kib"
echo "(result: the library's code, 0x801B: not an archive of the format; exit: the peer's status)"
