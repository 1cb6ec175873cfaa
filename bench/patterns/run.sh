#!/usr/bin/env bash
# UNLHA.DLL's test command on 424 MB of zeros in blocks whose codes have one symbol each, as an
# Amiga-family LHA packs long runs (written by pattern-lzh): matches from 3 and 4 bytes back, and
# literals of no bits; against `lhasa t` and `7zz t`; and the same zeros from jlha, whose matches
# reach back one byte.
# Usage: bench/patterns/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-unlha pattern-lzh
bench=$build/bin/bench-unlha
dll=$build/lib/tessarine/UNLHA.DLL
matches=1656250
size=$((8 + 256 * matches))
rounds=3
for tool in jlha lhasa 7zz; do
  command -v "$tool" >/dev/null || { echo "bench/patterns needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done

"$build/bin/pattern-lzh" "$work/pattern.lzh" "$matches" matches
"$build/bin/pattern-lzh" "$work/literals.lzh" "$size" literals
head -c "$size" /dev/zero > "$work/zeros"
(cd "$work" && jlha -a2o5 jlha.lzh zeros >/dev/null)
rm "$work/zeros"

echo "test command, best of $rounds runs, one core; MB/s of uncompressed data (10^6 bytes)"
echo "load: $(uptime | sed 's/.*load average/load average/') on $(nproc --all) cores"
printf '%-18s %7s %9s %9s %9s %9s\n' archive "MB" UNLHA.DLL "lhasa t" "7zz t" "vs best"
for archive in pattern literals jlha; do
  file=$work/$archive.lzh
  read -r dll_s dll_code _ < <("$bench" "$dll" "$file" "$rounds")
  [ "$dll_code" = 0x0000 ] || echo "UNLHA.DLL returned $dll_code on $archive" >&2
  case $archive in
    pattern) label="distances 3 and 4" ;;
    literals) label="literals, no bits" ;;
    jlha) label="jlha, distance 1" ;;
  esac
  ratio_row "$label" $((size / 1000000)) "$dll_s" "$(best "$rounds" lhasa t "$file")" \
    "$(best "$rounds" 7zz t "$file")"
done
echo "(vs best: the fastest peer's time over UNLHA.DLL's; above 1 means UNLHA.DLL is faster)"
