# Shell helpers for the benchmarks' run.sh scripts: `source "$(dirname "$(realpath "$0")")/../lib.sh"`.

# bench_start FOLDER TARGET...: builds the targets in the release build folder FOLDER (empty:
# build/release) and makes a temporary work folder that is removed at exit; sets $build and $work.
bench_start() {
  build=$(realpath "${1:-build/release}")
  shift
  cmake --build "$build" --target "$@" >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# repeated_headers SIZE FILE: SIZE bytes of text, the C headers of /usr/include repeated, so
# the text has repeats both near and far.
repeated_headers() {
  local size=$1 out=$2
  find /usr/include -name '*.h' -size -1000k -print0 | sort -z | xargs -0 cat > "$out.part"
  [ -s "$out.part" ] || { echo "no C headers in /usr/include to make text from" >&2; return 1; }
  while [ "$(stat -c %s "$out.part")" -lt "$size" ]; do
    cat "$out.part" "$out.part" > "$out.twice"
    mv "$out.twice" "$out.part"
  done
  head -c "$size" "$out.part" > "$out"
  rm "$out.part"
}

# best ROUNDS COMMAND...: the best time of ROUNDS runs of COMMAND in seconds, its output thrown
# away; fails when the command fails.
best() {
  local rounds=$1 fastest="" start end took
  shift
  for _ in $(seq "$rounds"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$fastest" ] || awk -v t="$took" -v f="$fastest" 'BEGIN { exit !(t < f) }'; then
      fastest=$took
    fi
  done
  echo "$fastest"
}

# many_small_zips COUNT WORK: COUNT copies of one small ZIP archive (a text member of a few KiB)
# in WORK/many, and WORK/TESSAR.INI with ZIP switched on, for the runs over many archives.
many_small_zips() {
  local count=$1 work=$2
  command -v zip >/dev/null || { echo "needs zip (scripts/install-deps.sh bench)" >&2; return 1; }
  seq 1 2000 > "$work/member.txt"
  (cd "$work" && zip -q small.zip member.txt)
  mkdir "$work/many"
  for i in $(seq 1 "$count"); do cp "$work/small.zip" "$work/many/a$i.zip"; done
  printf '[Tessarine Win16]\nZip=True\n' > "$work/TESSAR.INI"
}

# cut_members SRC COUNT SIZE DIR: the first COUNT * SIZE bytes of SRC as COUNT files of SIZE bytes
# in DIR (m000, m001...), for the archives of many small members.
cut_members() {
  local src=$1 count=$2 size=$3 dir=$4
  mkdir -p "$dir"
  head -c $((count * size)) "$src" | (cd "$dir" && split -b "$size" -a 3 -d - m)
}

# ratio_row LABEL MB OURS_SECONDS PEER_SECONDS...: one line of MB/s, ours first, then each
# peer's, then the fastest peer's time over ours (above 1: ours is faster).
ratio_row() {
  local label=$1 mb=$2 ours=$3
  shift 3
  awk -v label="$label" -v mb="$mb" -v ours="$ours" -v peers="$*" 'BEGIN {
    n = split(peers, p, " ")
    printf "%-18s %7.0f %9.0f", label, mb, mb / ours
    fastest = 0
    for (i = 1; i <= n; i++) {
      printf " %9.0f", mb / p[i]
      if (fastest == 0 || p[i] < fastest) fastest = p[i]
    }
    printf " %8.2fx\n", fastest / ours
  }'
}

# capacity CORES: how many cores' worth of work the cores in CORES (a taskset list, "0-6") give
# right now: one fixed CPU-bound job per core, run at once. The least CPU time any of them took
# is the job's cost on a core of its own; each job adds that cost over its own elapsed time, so
# a job that shared its core with other load, or ran slower beside a busy sibling thread, counts
# for less. On an idle machine it is the number of cores. Printed beside a row, it says what a
# speed-up over one core could have been at that moment.
capacity() {
  local cores=$1 n dir
  n=$(taskset -c "$cores" nproc)
  dir=$(mktemp -d)
  for i in $(seq "$n"); do
    taskset -c "$cores" /usr/bin/time -f '%U %e' -o "$dir/$i" \
      awk 'BEGIN { for (i = 0; i < 6e7; i++) s += i }' &
  done
  wait
  cat "$dir"/* | awk '{ cpu[NR] = $1; took[NR] = $2; if (NR == 1 || $1 < least) least = $1 }
    END { for (i = 1; i <= NR; i++) sum += least / (took[i] > 0 ? took[i] : least); printf "%.1f\n", sum }'
  rm -r "$dir"
}

# cpu_seconds COMMAND...: the processor time (user and system) one run of COMMAND takes, its
# output thrown away; unlike the time on the clock, other work on a loaded core does not add to it.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

# machine_now CORES: the machine's state beside a row: the 1-minute load average and what
# `capacity CORES` gives at that moment.
machine_now() {
  printf 'load %s capacity %s' "$(cut -d' ' -f1 /proc/loadavg)" "$(capacity "$1")"
}
