#!/usr/bin/env bash
# tessarine-check's bash completion, run as bash-completion runs it on a Tab: what it offers for
# each command line of the table below, in a folder of a few files.
# Usage: completion_test.sh BUILD_DIR SOURCE_DIR BASH_COMPLETION (bash-completion's main script)
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=/dev/null
source "$3"
# shellcheck source=/dev/null
source "$2/resources/tessarine-check.bash-completion"
PATH=$build/bin:$PATH
mkdir "$work/old" && touch "$work/a.lzh" "$work/b.zip" "$work/--odd.arj" "$work/old/c.arj"
cd "$work"

# Prints, one a line and sorted, what a Tab offers at the end of the words given.
offers() {
  COMP_WORDS=(tessarine-check "$@")
  COMP_CWORD=$#
  COMP_LINE="tessarine-check $*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tessarine_check tessarine-check "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The long names of the option lines of --help ("  -X, --NAME" or "      --NAME").
options=$(tessarine-check --help | sed -n 's/^ \{2,6\}\(-[a-zA-Z0-9], \)\{0,1\}\(--[a-z-]*\).*/\2/p' | sort)
files=$'--odd.arj\na.lzh\nb.zip\nold'
failures=0
expect() { # WANTED WORDS...
  local wanted=$1 got
  shift
  got=$(offers "$@")
  if [ "$got" != "$wanted" ]; then
    printf 'completion_test: after "tessarine-check %s" it offers\n%s\ninstead of\n%s\n' \
      "$*" "$got" "$wanted" >&2
    failures=$((failures + 1))
  fi
}

expect "$options" --
expect --depth --de
expect $'0\n1\n2' --depth ''
expect 2 --depth 2
expect '' --jobs ''
expect '' --limit ''
expect "$files" --settings ''
expect "$files" --output ''
expect $'json\ntext\ntsv' --format ''
expect tsv --format ts
expect tsv --format=ts
expect $'0\n1\n2' -d ''
expect "$files" -o ''
expect "$files" --known ''
expect "$files" --files-from ''
expect "$files" -T ''
expect $'zip\nzip-exe' --formats zi
expect $'lzh,all\nlzh,arj\nlzh,arj-exe' --formats lzh,a
expect $'lzh,cab\nlzh,cab-exe' --formats lzh,c
expect "$files" --verbose ''
expect a.lzh --depth 1 a
expect old/c.arj old/
expect --odd.arj -- --o

[ -n "$options" ] || { echo "completion_test: --help lists no option" >&2; exit 1; }
[ $failures -eq 0 ] || exit 1
echo "completion_test: every line of the table completes as expected"
