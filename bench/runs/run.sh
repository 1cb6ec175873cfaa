#!/usr/bin/env bash
# Whole runs: whether the run keeps every core busy to its end, when one archive could set it.
# - The mixed collection: 1 992 small archives (LZH, ZIP, ARJ and CAB of 2-50 KB) in 20 folders
#   and 8 large ones of several members and methods among them, the last of them in the last
#   folder: a ZIP of a 25 MB log, 10 MB of random bytes and a 5 MB table (bzip2). On 7 cores
#   pinned: tessarine-check -r against find | xargs -P 7 -n 1 7zz t; target >= 3x. And both
#   without that one archive, for what it costs the run.
# - 40 archives of 20-27 MB (ZIP deflate, bzip2, deflate64 and xz, LZH -lh5- and -lh7-, ARJ -m1,
#   CAB MSZIP) on 15 cores against tessarine-check on one core; target >= 0.8 of the capacity
#   the machine gives (bench/lib.sh), which is printed beside the row.
# Beside each row: the load, and how many cores the run's processes kept busy, on average, over
# its last tenth (with the core-seconds left idle there) and in each tenth (cpu_timeline.py).
# Best of RUNS_ROUNDS (3) runs. Usage: bench/runs/run.sh [release build folder] [fixture folder]
# (default: runs-fixtures in the build folder, made once and kept: they take minutes to make).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../lib.sh"
bench_start "${1:-}" tessarine-check tessarine-worker
fix=$(realpath -m "${2:-$build/runs-fixtures}")
rounds=${RUNS_ROUNDS:-3}
for tool in 7zz jlha zip arj gcab taskset python3; do
  command -v "$tool" >/dev/null || { echo "bench/runs needs $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
[ "$(nproc)" -ge 15 ] || { echo "bench/runs needs 15 cores, has $(nproc)" >&2; exit 1; }
check=$build/bin/tessarine-check
member() { python3 "$here/make_member.py" "$@"; }

# pack KIND OUT FILE...: one archive of the files (in the current folder) by KIND.
pack() {
  local kind=$1 out=$2
  shift 2
  case $kind in
    deflate) zip -q -6 "$out" "$@" ;;
    bzip2) zip -q -Z bzip2 "$out" "$@" ;;
    deflate64) 7zz a -tzip -mm=Deflate64 "$out" "$@" >/dev/null ;;
    xz) 7zz a -tzip -mm=XZ -mmt=1 "$out" "$@" >/dev/null ;;
    lh5) jlha -a2o5 "$out" "$@" >/dev/null ;;
    lh7) jlha -a2o7 "$out" "$@" >/dev/null ;;
    m1) arj a -m1 -y "$out" "$@" >/dev/null ;;
    mszip) gcab -c -z "$out" "$@" ;;
  esac
}

make_mixed() {
  local dir=$fix/mixed seed=$work/seed i=0 d f n
  mkdir -p "$dir" "$seed"
  # The small ones: 12 texts of 6-150 KB, each packed as LZH, ZIP, ARJ and CAB.
  for i in $(seq 0 11); do
    mkdir "$seed/t$i"
    for m in $(seq 0 $((i % 4))); do
      member words $(((2 + i * 4) * 3072 / (m + 1))) $((i * 10 + m)) "$seed/t$i/member$m.txt"
    done
    (cd "$seed/t$i" && pack lh5 "$seed/s$i.lzh" member* && pack deflate "$seed/s$i.zip" member* &&
      pack m1 "$seed/s$i.arj" member* && pack mszip "$seed/s$i.cab" member*)
  done
  mapfile -t seeds < <(ls "$seed"/s*)
  for n in $(seq 0 1991); do
    d=$dir/d$(printf %02d $((n / 100)))
    mkdir -p "$d"
    f=${seeds[$((n % ${#seeds[@]}))]}
    cp "$f" "$d/a$(printf %04d "$n").${f##*.}"
  done
  # The large ones, in the folders of their names, after the small ones of the folder.
  mkdir "$seed/big"
  cd "$seed/big"
  member log 25000000 1 log.txt
  member random 10000000 2 random.bin
  member table 5000000 3 table.csv
  pack bzip2 "$dir/d19/z-log-random-table.zip" log.txt random.bin table.csv
  rm -f ./*
  for m in $(seq 0 7); do member words 5000000 $((20 + m)) "w$m.txt"; done
  pack deflate "$dir/d02/z-deflate.zip" w*
  pack m1 "$dir/d05/z-m1.arj" w0.txt w1.txt w2.txt w3.txt w4.txt w5.txt
  member words 30000000 30 lone.txt
  pack lh5 "$dir/d08/z-lone-lh5.lzh" lone.txt
  rm -f ./*
  for m in $(seq 0 5); do member log 5000000 $((40 + m)) "l$m.txt"; done
  pack lh7 "$dir/d11/z-lh7.lzh" l*
  rm -f ./*
  for m in $(seq 0 3); do member table 8000000 $((50 + m)) "t$m.csv"; done
  pack deflate64 "$dir/d13/z-deflate64.zip" t*
  pack xz "$dir/d15/z-xz.zip" t0.csv t1.csv t2.csv
  member log 40000000 60 lone.log
  pack bzip2 "$dir/d17/z-lone-bzip2.zip" lone.log
  cd "$work"
  rm -rf "$seed"
}

make_forty() {
  local dir=$fix/forty src=$work/forty-src kinds=(deflate bzip2 lh5 m1 deflate64 lh7 xz mszip)
  mkdir -p "$dir" "$src"
  member words 60000000 70 "$src/words"
  member log 40000000 71 "$src/log"
  member table 30000000 72 "$src/table"
  member random 8000000 73 "$src/random"
  # Archive i: its kind's members, cut so that the text packs to about 19 MB; made four at a
  # time.
  for i in $(seq 0 39); do
    (
      kind=${kinds[$((i % 8))]}
      d=$src/a$i
      mkdir "$d"
      # Tenths of the parts below: more text for the methods that pack tighter. One to seven
      # megabytes of random bytes besides, so the sizes spread over 20-27 MB.
      case $kind in
        bzip2) scale=118 ;;
        xz) scale=106 ;;
        deflate64) scale=95 ;;
        deflate | lh7) scale=86 ;;
        m1) scale=85 ;;
        lh5) scale=81 ;;
        mszip) scale=78 ;;
      esac
      head -c $((scale * 400000 + i * 50000)) "$src/words" >"$d/words.txt"
      head -c $((scale * 300000)) "$src/log" >"$d/log.txt"
      head -c $((scale * 200000)) "$src/table" >"$d/table.csv"
      head -c $((1000000 + (i % 7) * 1000000)) "$src/random" >"$d/random.bin"
      ext=zip
      case $kind in lh5 | lh7) ext=lzh ;; m1) ext=arj ;; mszip) ext=cab ;; esac
      cd "$d" && pack "$kind" "$dir/f$(printf %02d "$i")-$kind.$ext" ./*
      rm -rf "$d"
    ) &
    [ $((i % 4)) -eq 3 ] && wait
  done
  wait
  rm -rf "$src"
}

# Each set is made again when the way it is made changes (the number after "made").
mkdir -p "$fix"
for set in mixed:1 forty:2; do
  name=${set%:*}
  if [ ! -e "$fix/$name.made${set#*:}" ]; then
    echo "making the $name fixtures in $fix (once)"
    rm -rf "${fix:?}/$name" "$fix/$name".made*
    "make_$name"
    touch "$fix/$name.made${set#*:}"
  fi
done
printf '[Tessarine Win16]\nZip=True\nArj=True\nCab=True\n' >"$fix/TESSAR.INI"

# timed CORES CORE_LIST COMMAND...: the best of `rounds` runs of COMMAND pinned to CORE_LIST,
# as cpu_timeline.py prints it.
timed() {
  local cores=$1 list=$2 best="" line
  shift 2
  for _ in $(seq "$rounds"); do
    line=$(taskset -c "$list" python3 "$here/cpu_timeline.py" "$cores" "$@") || {
      echo "failed: $*" >&2
      return 1
    }
    if [ -z "$best" ] || awk -v a="${line#wall }" -v b="${best#wall }" 'BEGIN { exit !(a + 0 < b + 0) }'; then
      best=$line
    fi
  done
  echo "$best"
}
load() { awk '{ print $1 }' /proc/loadavg; }
# row LABEL LINE: a timed line as a row.
row() {
  echo "$2" | awk -v label="$1" -v load="$(load)" '{
    printf "%-34s %7.2f s  busy %5.2f  last tenth %5.2f (%5.2f core-s idle)  load %5.1f\n      tenths: %s\n",
      label, $2, $4, $6, $8, load, substr($0, index($0, "timeline") + 9) }'
}
wall() { echo "$1" | awk '{ print $2 }'; }

mixed=$fix/mixed
sizes=$(du -sm "$mixed" | cut -f1)
echo "runs benchmark; best of $rounds; load before: $(uptime)"
echo "== the mixed collection: $(find "$mixed" -type f | wc -l) archives, $sizes MB, 7 cores (taskset -c 0-6)"
echo "capacity of cores 0-6: $(capacity 0-6)"
ours=$(timed 7 0-6 "$check" --settings "$fix/TESSAR.INI" --jobs 7 -r "$mixed")
row "tessarine-check -r" "$ours"
peer=$(timed 7 0-6 sh -c "find '$mixed' -type f -print0 | xargs -0 -P 7 -n 1 7zz t")
row "xargs -P 7 -n 1 7zz t" "$peer"
# The same without the archive of a log, random bytes and a table: what that one costs the run.
find "$mixed" -type f ! -name z-log-random-table.zip -print0 | sort -z >"$work/without"
without=$(timed 7 0-6 "$check" --settings "$fix/TESSAR.INI" --jobs 7 -0 --files-from "$work/without")
row "tessarine-check, without it" "$without"
peer_without=$(timed 7 0-6 sh -c "xargs -0 -P 7 -n 1 7zz t <'$work/without'")
row "xargs -P 7 -n 1 7zz t, without it" "$peer_without"
echo "capacity of cores 0-6: $(capacity 0-6)"
awk -v o="$(wall "$ours")" -v p="$(wall "$peer")" -v ow="$(wall "$without")" -v pw="$(wall "$peer_without")" 'BEGIN {
  printf "mixed collection: tessarine-check %.2fx xargs -P 7 -n 1 7zz t (target >= 3x); without the log-random-table archive %.2fx\n",
    p / o, pw / ow }'

forty=$fix/forty
echo "== 40 archives of $(du -sm "$forty" | cut -f1) MB in all, 15 cores (taskset -c 0-14) against one (taskset -c 0)"
echo "capacity of cores 0-14: $(capacity 0-14)"
all=$(timed 15 0-14 "$check" --settings "$fix/TESSAR.INI" "$forty")
row "tessarine-check, 15 cores" "$all"
cap=$(capacity 0-14)
echo "capacity of cores 0-14: $cap"
one=$(rounds=1 timed 1 0 "$check" --settings "$fix/TESSAR.INI" "$forty")
row "tessarine-check, one core" "$one"
peer=$(timed 15 0-14 sh -c "find '$forty' -type f -print0 | xargs -0 -P 15 -n 1 7zz t")
row "xargs -P 15 -n 1 7zz t" "$peer"
awk -v o="$(wall "$one")" -v a="$(wall "$all")" -v c="$cap" -v p="$(wall "$peer")" 'BEGIN {
  printf "40 archives: 15 cores %.2fx one core, %.2f of the capacity %.1f (target >= 0.8); %.2fx xargs -P 15 7zz t\n",
    o / a, o / a / c, c, p / a }'
echo "load after: $(uptime)"
