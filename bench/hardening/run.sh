#!/usr/bin/env bash
# What the release build's hardening flags (dpkg-buildflags: fortify, stack protector, relro and
# bind-now, PIE) cost each decoder: every method of the three libraries on 100 MB of text (stored
# on random bytes), the hardened release's library against the same sources built without the
# flags (in BUILD-unhardened, configured and built here), rounds taking turns, best of 5; first a
# control row, the hardened library against itself, for how far apart two equal runs come on this
# machine now. (zip deflate, bzip2 and lzma decode in the system's ISA-L, libbz2 and liblzma, the
# same in both builds: their rows differ only by noise and the library's own buffering.)
# Usage: bench/hardening/run.sh [release build folder]; pin it for steadier figures:
# `taskset -c 2 bench/hardening/run.sh`. The archives live in a temporary folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" bench-hardening unzip unlha unarj
plain=$build-unhardened
cmake -S "$here/../.." -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF \
  -DTESSARINE_HARDEN=OFF >/dev/null
cmake --build "$plain" --target unzip unlha unarj >/dev/null
for tool in zip 7zz jlha arj; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
size=$((100 * 1000 * 1000))
rounds=5
repeated_headers "$size" "$work/text"
head -c "$size" /dev/urandom > "$work/random"
(
  cd "$work"
  zip -q -0 stored.zip random
  zip -q -6 deflate.zip text
  zip -q -Z bzip2 bzip2.zip text
  7zz a -bso0 -tzip -mm=Deflate64 deflate64.zip text
  7zz a -bso0 -tzip -mm=LZMA lzma.zip text
  jlha -a2o5 lh5.lzh text >/dev/null
  jlha -a2o6 lh6.lzh text >/dev/null
  jlha -a2o7 lh7.lzh text >/dev/null
  for m in 1 2 3 4; do arj a -m$m -y m$m.arj text >/dev/null; done
)
lib=lib/tessarine
"$build/bin/bench-hardening" Unlha "t -+ -y1 -gm1" "$build/$lib/UNLHA.DLL" "$build/$lib/UNLHA.DLL" \
  $rounds "-lh5- against itself:$work/lh5.lzh:$size"
"$build/bin/bench-hardening" UnZip -t "$build/$lib/UNZIP.DLL" "$plain/$lib/UNZIP.DLL" $rounds \
  "zip stored:$work/stored.zip:$size" "zip deflate:$work/deflate.zip:$size" \
  "zip deflate64:$work/deflate64.zip:$size" "zip bzip2:$work/bzip2.zip:$size" \
  "zip lzma:$work/lzma.zip:$size" | tail -n +2
"$build/bin/bench-hardening" Unlha "t -+ -y1 -gm1" "$build/$lib/UNLHA.DLL" "$plain/$lib/UNLHA.DLL" \
  $rounds "lzh -lh5-:$work/lh5.lzh:$size" "lzh -lh6-:$work/lh6.lzh:$size" \
  "lzh -lh7-:$work/lh7.lzh:$size" | tail -n +2
"$build/bin/bench-hardening" Unarj "t -+ -y1 -hm1" "$build/$lib/UNARJ.DLL" "$plain/$lib/UNARJ.DLL" \
  $rounds "arj -m1:$work/m1.arj:$size" "arj -m2:$work/m2.arj:$size" \
  "arj -m3:$work/m3.arj:$size" "arj -m4:$work/m4.arj:$size" | tail -n +2
