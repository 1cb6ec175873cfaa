#!/bin/sh
# The manual pages of this build, as they are installed: man reads each without a warning, and
# tessarine-check's page describes exactly the options its --help lists.
# Usage: manual_pages_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "manual_pages_test: $*" >&2
  exit 1
}

for page in tessarine tessarine-check; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$build/share/man/man1/$page.1.gz" \
    >"$work/$page.txt" 2>"$work/$page.warnings" || fail "man cannot read $page.1.gz"
  [ -s "$work/$page.warnings" ] && { cat "$work/$page.warnings" >&2; fail "man warns on $page.1.gz"; }
  grep -q "^NAME" "$work/$page.txt" || fail "$page.1.gz shows no NAME section"
done

# The option lines of --help start "  -X, --NAME" or "      --NAME"; the page's, under OPTIONS,
# "       -X, --NAME" or "       --NAME". Both give the same names, short forms included.
names='\(-[a-zA-Z0-9], \)\{0,1\}\(--[a-z-]*\)'
"$build/bin/tessarine-check" --help | sed -n "s/^ \{2,6\}$names.*/\1\2/p" | sort >"$work/help"
sed -n "/^OPTIONS\$/,/^[A-Z]/s/^       $names.*/\1\2/p" "$work/tessarine-check.txt" |
  sort >"$work/page"
[ -s "$work/help" ] || fail "tessarine-check --help lists no option"
diff -u "$work/help" "$work/page" >"$work/diff" ||
  { cat "$work/diff" >&2; fail "the options of --help (-) and of tessarine-check.1 (+) differ"; }
echo "manual_pages_test: both pages read cleanly; $(wc -l <"$work/help") options agree"
