#!/usr/bin/env bash
# UNZIP.DLL's test command against unzip -tqq, 7zz t and bsdtar -xOf on generated archives of
# about 200 MB each, on 800 small members against one of their total size, then the library's
# peak memory on a 1 GiB member.
# Usage: bench/unzip/run.sh [release build folder]; the archives live in a temporary folder.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" bench-unzip
bench=$build/bin/bench-unzip
dll=$build/lib/tessarine/UNZIP.DLL
trap 'exit 1' INT TERM
size=$((200 * 1000 * 1000))

# Text: C headers repeated (repeats lie far beyond deflate's 32 KiB window). Random bytes, which
# zip deflates into stored blocks. Base64 of random bytes: high-entropy text where deflate wins a
# quarter with Huffman codes alone, the slowest case for an inflater.
repeated_headers "$size" "$work/text"
# (head ends the pipes early; the writers' SIGPIPE is expected there.)
(set +o pipefail; head -c $((size * 3 / 4)) /dev/urandom | base64 -w 76 | head -c "$size" > "$work/b64")
head -c "$size" /dev/urandom > "$work/random"

(cd "$work" && zip -q -6 deflate-text.zip text && zip -q -6 deflate-random.zip random &&
  zip -q -6 deflate-base64.zip b64 && zip -q -0 stored.zip random && zip -q -Z bzip2 bzip2.zip text &&
  7zz a -bso0 -tzip -mm=Deflate64 deflate64-text.zip text)

echo "test command, best of 2 runs; MB/s of uncompressed data (10^6 bytes)"
"$bench" speed "$dll" 2 \
  "deflate-text:$work/deflate-text.zip:$size" \
  "deflate-random:$work/deflate-random.zip:$size" \
  "deflate-base64:$work/deflate-base64.zip:$size" \
  "stored:$work/stored.zip:$size" \
  "bzip2:$work/bzip2.zip:$size" \
  "deflate64-text:$work/deflate64-text.zip:$size"

# 800 deflate members of 24 KB of the text against one member of the same 19.2 MB.
mkdir "$work/parts"
head -c $((800 * 24000)) "$work/text" > "$work/parts.txt"
split -b 24000 -d -a 3 "$work/parts.txt" "$work/parts/p"
(cd "$work/parts" && zip -q -6 ../many.zip p*) && (cd "$work" && zip -q -6 one.zip parts.txt)
echo
echo "800 deflate members of 24 KB against one member of the same 19.2 MB, best of 9 runs:"
"$bench" members "$dll" 9 "$work/one.zip" "$work/many.zip" $((800 * 24000))

rm -r "$work"/*.zip "$work/b64" "$work/random" "$work/parts" "$work/parts.txt"
# 1 GiB of text in one member (from a pipe: zip64, sizes in a data descriptor), stored and
# deflated.
(set +o pipefail; for _ in 1 2 3 4 5 6; do cat "$work/text"; done | head -c $((1 << 30)) > "$work/big")
(cd "$work" && zip -q -0 big-stored.zip - < big && zip -q -6 big-deflate.zip - < big)
rm "$work/big"
echo
echo "peak memory of the test command, one 1 GiB member:"
"$bench" memory "$dll" "$work/big-stored.zip" "$work/big-deflate.zip"
