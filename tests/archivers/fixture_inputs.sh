# The member contents the fixture scripts of the archiver libraries make from fixed seeds, so
# that a regenerated fixture holds the same members (and CRCs) as the one committed. Sourced by
# tests/archivers/*/fixtures/make-fixtures.sh; each function writes to standard output.

# COUNT words drawn from WORD... by a linear congruential generator, lines ending at random:
# text with repeats at every distance, so every method uses long and short matches.
word_text() {
  local count=$1
  shift
  awk -v count="$count" -v words="$*" 'BEGIN {
    n = split(words, w, " ")
    s = 7; line = ""
    for (i = 0; i < count; i++) {
      s = (s * 69069 + 1) % 4294967296
      line = line w[1 + int(s / 65536) % n] " "
      if (int(s / 256) % 9 == 0) { print line; line = "" }
    }
    print line
  }'
}

# COUNT bytes that do not compress, from SEED.
random_bytes() {
  awk -v seed="$1" -v count="$2" 'BEGIN { s = seed; for (i = 0; i < count; i++) {
    s = (s * 69069 + 1) % 4294967296; printf "%c", int(s / 65536) % 256 } }'
}
