#!/usr/bin/env bash
# Archives inside archives: a ZIP of 100 LZH archives of about 2 MB each, and an LZH of 100 ZIP
# archives, checked with nesting on (tessarine-check --nested) against the outer archive checked
# alone plus its 100 inner archives checked as files of their own, on the same cores; then a
# nested bomb (bomb.zip: four levels of 16 ZIPs, 64 MiB of zeros at the bottom) and a ZIP that
# holds itself (the quine of tests/check/fixtures/nested) with the default limits: their time and
# the peak resident memory of the run (its largest process, a worker).
# Target: nested <= 1.3 x (outer + inner files); bomb and quine end in under 1 s under 64 MiB beyond
# the dictionaries. The peers (unzip -t, lhasa t) test the outer archive's members only: they are
# timed on the outer archive for scale. Pinned to CORES cores (default 4) with taskset.
# Usage: bench/nested/run.sh [release build folder] [cores]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker unlha unzip unarj
here=$(dirname "$(realpath "$0")")
cores=${2:-4}
for tool in python3 jlha unzip lhasa taskset; do
  command -v "$tool" >/dev/null || { echo "bench/nested needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
repeated_headers $((12 << 20)) "$work/text.txt"
python3 "$here/make_collection.py" "$work/c" "$work/text.txt" 100
printf '[Tessarine Win16]\nLzh=True\nZip=True\nArj=True\n' > "$work/TESSAR.INI"
pin() { taskset -c "0-$((cores - 1))" "$@"; }
check() { pin "$build/bin/tessarine-check" --settings "$work/TESSAR.INI" --jobs "$cores" "$@"; }

echo "bench/nested on $cores cores (taskset); load: $(uptime | sed 's/.*load average: //')"
printf '%-28s %9s %9s %9s %7s %9s %9s\n' collection outer inner-files nested ratio \
  "unzip -t" "lhasa t"
for outer in outer.zip outer.lzh; do
  inner=lzh
  [ "$outer" = outer.lzh ] && inner=zip
  alone=$(best 3 check "$work/c/$outer")
  files=$(best 3 check "$work/c/$inner")
  nested=$(best 3 check --nested "$work/c/$outer")
  unzip_s=$( [ "$outer" = outer.zip ] && best 3 pin unzip -tq "$work/c/$outer" || echo 0)
  lhasa_s=$( [ "$outer" = outer.lzh ] && best 3 pin lhasa t "$work/c/$outer" || echo 0)
  awk -v c="$outer (100 x $(stat -c %s "$work/c/$inner/g000.$inner" | awk '{ printf "%.1f", $1 / 1048576 }') MiB $inner)" \
    -v a="$alone" -v f="$files" -v n="$nested" -v u="$unzip_s" -v l="$lhasa_s" 'BEGIN {
    printf "%-28s %8.2fs %8.2fs %8.2fs %6.2fx %8.2fs %8.2fs\n", c, a, f, n, n / (a + f), u, l }'
done
echo "(ratio: nested over outer + inner files; a peer's 0.00: not its format)"

cp "$here/../../tests/check/fixtures/nested/quine.zip" "$work/c/quine.zip"
for nested in bomb.zip quine.zip; do
  /usr/bin/time -f '%e %M' -o "$work/time" taskset -c "0-$((cores - 1))" \
    "$build/bin/tessarine-check" --settings "$work/TESSAR.INI" --jobs 1 --nested \
    "$work/c/$nested" > "$work/nested.log" 2>&1 || true
  read -r took kib < <(tail -n 1 "$work/time")
  awk -v f="$nested" -v s="$took" -v k="$kib" -v line="$(sed -n 3p "$work/nested.log")" 'BEGIN {
    printf "%-10s %.2f s, peak %.1f MiB;%s\n", f, s, k / 1024, line }'
done
echo "(bomb.zip: 16^4 ZIPs, 64 MiB of zeros in each of the last; quine.zip: a ZIP that holds itself)"
