#!/usr/bin/env bash
# Every C and C++ file of the tree is as clang-format writes it with the repository's
# .clang-format. Names the files that are not and the command that fixes them.
# Usage: clang_format_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
# The files git knows and the new ones it does not ignore; in a tree without git, all but build/.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' listed < <(git ls-files -z --cached --others --exclude-standard -- \
    '*.c' '*.cpp' '*.h')
else
  mapfile -d '' listed < <(find . -path ./build -prune -o -type f \
    \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0)
fi
files=()
for file in "${listed[@]}"; do
  [ -f "$file" ] && files+=("$file") # a file deleted but not yet committed is no longer there
done
# clang-format fails when it finds any; the files it names are what counts here.
bad=$({ clang-format --dry-run -Werror "${files[@]}" 2>&1 || true; } |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "not as clang-format writes them:" $bad >&2
  echo "fix with: clang-format -i" $bad >&2
  exit 1
fi
echo "${#files[@]} files as clang-format writes them"
