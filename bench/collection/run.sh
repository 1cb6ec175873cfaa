#!/usr/bin/env bash
# A collection checked from the command line: a tree of small archives (LZH, ZIP and ARJ of
# 2-50 KB, one in a hundred damaged) in 1 000 folders, made here at bench time.
# - tessarine-check -r --format json against find -print0 | xargs -0 -P 7 -n 1 7zz t (7zz tests
#   one archive a call), both pinned to the same 7 cores: wall time and the ratio;
# - the time to the first record on standard output;
# - the peak resident memory of tessarine-check's own process (not its workers) at a tenth of the
#   tree and at the whole tree, to show it does not grow with the run;
# - a re-run with --known of the first run's report after touching 1 % of the archives.
# Usage: bench/collection/run.sh [release build folder] [archives, default 100000]
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker
count=${2:-100000}
folders=1000
cores=7
for tool in 7zz jlha zip arj taskset python3; do
  command -v "$tool" >/dev/null || { echo "bench/collection needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
check=$build/bin/tessarine-check
pin=(taskset -c "0-$((cores - 1))")

# The seeds: for each format archives of 2 to 50 KB of text (a few members), and damaged copies
# (a byte of the compressed data changed).
mkdir "$work/seed"
python3 - "$work/seed" <<'PY'
import os, random, sys
random.seed(29)
out = sys.argv[1]
words = open('/usr/share/dict/words').read().split() if os.path.exists('/usr/share/dict/words') else \
        [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(5000)]
for i in range(12):
    d = os.path.join(out, 'm%02d' % i)
    os.mkdir(d)
    target = random.randint(2, 50) * 1024 * 3  # text packs about 3:1
    for m in range(random.randint(1, 4)):
        with open(os.path.join(d, 'member%d.txt' % m), 'w') as f:
            n = 0
            while n < target // (m + 1):
                line = ' '.join(random.choice(words) for _ in range(12)) + '\n'
                f.write(line)
                n += len(line)
PY
i=0
for d in "$work"/seed/m*; do
  (cd "$d" && jlha a "$work/seed/s$i.lzh" member*.txt >/dev/null &&
    zip -q "$work/seed/s$i.zip" member*.txt && arj a -y "$work/seed/s$i.arj" member*.txt >/dev/null)
  i=$((i + 1))
done
rm -rf "$work"/seed/m*
# Damaged: a byte in the middle of each of the first two of every format.
for f in "$work"/seed/s0.* "$work"/seed/s1.*; do
  ext=${f##*.}
  cp "$f" "$work/seed/bad-$(basename "$f" ".$ext").$ext"
  size=$(stat -c %s "$f")
  printf '\xAA' | dd of="$work/seed/bad-$(basename "$f" ".$ext").$ext" bs=1 seek=$((size / 2)) conv=notrunc status=none
done
mapfile -t sound < <(ls "$work"/seed/s*)
mapfile -t damaged < <(ls "$work"/seed/bad-*)

# tree DIR N: N archives in `folders` folders (fewer for a small N), one in a hundred damaged.
tree() {
  local dir=$1 n=$2 per f k
  per=$(( (n + folders - 1) / folders ))
  python3 - "$dir" "$n" "$per" "${sound[@]}" -- "${damaged[@]}" <<'PY'
import os, shutil, sys
dir, n, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rest = sys.argv[4:]
cut = rest.index('--')
sound, damaged = rest[:cut], rest[cut + 1:]
data = {p: open(p, 'rb').read() for p in sound + damaged}
for i in range(n):
    folder = os.path.join(dir, 'd%04d' % (i // per))
    if i % per == 0:
        os.makedirs(folder)
    src = damaged[i % len(damaged)] if i % 100 == 7 else sound[i % len(sound)]
    with open(os.path.join(folder, 'a%06d%s' % (i, os.path.splitext(src)[1])), 'wb') as f:
        f.write(data[src])
PY
}
printf '[Tessarine Win16]\nZip=True\n' > "$work/TESSAR.INI"

# peak_run OUT PEAK FIRST -- COMMAND...: runs COMMAND with its standard output to OUT, and writes
# the seconds to its first line to FIRST and the peak resident memory (KiB) of its own process,
# read from /proc while it runs, to PEAK. Prints the wall seconds.
peak_run() {
  local out=$1 peak=$2 first=$3
  shift 4
  local start pid hwm=0 now
  start=$(date +%s.%N)
  rm -f "$out.pid"
  # The program's own process id: sh and taskset exec into it.
  sh -c 'echo $$ >"$0"; exec "$@"' "$out.pid" "$@" 2>"$out.err" | python3 -c '
import sys, time
start = float(sys.argv[1]); out = open(sys.argv[2], "wb"); first = sys.argv[3]
line = sys.stdin.buffer.readline()
open(first, "w").write("%.3f\n" % (time.time() - start))
out.write(line)
for chunk in iter(lambda: sys.stdin.buffer.read(1 << 16), b""):
    out.write(chunk)
' "$start" "$out" "$first" &
  while [ ! -s "$out.pid" ]; do sleep 0.01; done
  pid=$(cat "$out.pid")
  while kill -0 "$!" 2>/dev/null; do
    if [ -n "$pid" ] && [ -r "/proc/$pid/status" ]; then
      now=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
      [ -n "$now" ] && [ "$now" -gt "$hwm" ] && hwm=$now
    fi
    sleep 0.05
  done
  wait "$!" || true
  echo "$hwm" >"$peak"
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f\n", b - a }'
}

echo "collection benchmark: $count archives in $folders folders, $cores cores (taskset -c 0-$((cores - 1)))"
echo "load before: $(uptime)"
for n in $((count / 10)) "$count"; do
  rm -rf "$work/tree"
  mkdir "$work/tree"
  tree "$work/tree" "$n"
  sync
  ours=$(peak_run "$work/r.jsonl" "$work/peak" "$work/first" -- "${pin[@]}" "$check" --settings \
    "$work/TESSAR.INI" --jobs "$cores" -r --format json "$work/tree")
  records=$(wc -l <"$work/r.jsonl")
  failed=$(grep -c '"verdict":"failed"' "$work/r.jsonl" || true)
  printf '%7d archives: tessarine-check %7.2f s (%d records, %d failed), first record %.3f s, peak RSS of the main process %.1f MiB\n' \
    "$n" "$ours" "$records" "$failed" "$(cat "$work/first")" "$(awk '{ print $1 / 1024 }' "$work/peak")"
done
start=$(date +%s.%N)
find "$work/tree" -type f -print0 | "${pin[@]}" xargs -0 -P "$cores" -n 1 7zz t >/dev/null 2>&1 || true
peer=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f\n", b - a }')
printf '%7d archives: find -print0 | xargs -0 -P %d -n 1 7zz t %7.2f s; tessarine-check %.1fx faster\n' \
  "$count" "$cores" "$peer" "$(awk -v p="$peer" -v o="$ours" 'BEGIN { print p / o }')"

# A week later: 1 % of the archives touched (new times, same bytes).
find "$work/tree" -type f | awk 'NR % 100 == 1' | xargs touch
again=$(peak_run "$work/r2.jsonl" "$work/peak2" "$work/first2" -- "${pin[@]}" "$check" --settings \
  "$work/TESSAR.INI" --jobs "$cores" -r --format json --known "$work/r.jsonl" "$work/tree")
known=$(grep -c '"known":true' "$work/r2.jsonl" || true)
printf '%7d archives, 1 %% touched, --known: %7.2f s (%d known), %.1fx faster than the full run, peak RSS %.1f MiB\n' \
  "$count" "$again" "$known" "$(awk -v a="$again" -v o="$ours" 'BEGIN { print o / a }')" \
  "$(awk '{ print $1 / 1024 }' "$work/peak2")"
echo "load after: $(uptime)"
