#!/bin/sh
# The Debian package of this build as a distribution's reviewer sees it (lintian, the desktop and
# AppStream validators, its control data and tree), and tessarine-check run from a scratch root it
# was unpacked into (dpkg -x), which must find the archiver libraries there.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
fixtures=$2/tests/check/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "deb_test: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/tessarine_*.deb)

lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian finds errors or warnings"; }

# The libraries are private, in /usr/lib/tessarine: nothing for a maintainer script to do.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e ./ -e ./control -e ./md5sums) &&
  fail "the package has maintainer scripts: $scripts"

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in qt6-qpa-plugins fonts-ipafont qt6-translations-l10n libqt6widgets6 libqt6core6; do
  case ", $depends," in
    *", $wanted"[\ ,]*) ;;
    *) fail "Depends lacks $wanted: $depends" ;;
  esac
done

root=$work/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/tessarine
for file in usr/bin/tessarine usr/bin/tessarine-check usr/lib/tessarine/tessarine-worker \
  usr/lib/tessarine/UNLHA.DLL usr/lib/tessarine/UNZIP.DLL usr/lib/tessarine/UNARJ.DLL \
  usr/lib/tessarine/CAB.DLL \
  usr/share/tessarine/TESSAR.HLP \
  usr/share/applications/tessarine.desktop usr/share/icons/hicolor/scalable/apps/tessarine.svg \
  usr/share/metainfo/io.github.tessarine.tessarine.metainfo.xml \
  usr/share/man/man1/tessarine.1.gz usr/share/man/man1/tessarine-check.1.gz \
  usr/share/bash-completion/completions/tessarine-check; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done

# The changelog's latest entry is the package's version.
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$logged" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the changelog's latest version $logged is not the package's $(dpkg-deb -f "$deb" Version)"

# Every library the binaries link, as dpkg-shlibdeps found it, is named in the copyright file
# with its licence (the C and C++ runtimes, and the sanitizers of a test build, aside).
for package in $(echo "$depends" | tr ',' '\n' | sed -n 's/^ *\(lib[^ ]*\).*/\1/p'); do
  case $package in libc6 | libgcc-s1 | libstdc++6 | libasan* | libubsan*) continue ;; esac
  grep -q "[(, ]$package[,)]" "$doc/copyright" ||
    fail "the copyright file does not name the linked $package"
done

desktop-file-validate "$root/usr/share/applications/tessarine.desktop" >"$work/desktop.txt" 2>&1 ||
  { cat "$work/desktop.txt" >&2; fail "desktop-file-validate finds faults"; }
appstreamcli validate-tree --no-net --strict "$root" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt" >&2; fail "appstreamcli finds faults"; }
# A software centre offers the program for the types its desktop entry opens.
desktop_types=$(sed -n 's/^MimeType=//p' "$root/usr/share/applications/tessarine.desktop" |
  tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' \
  "$root/usr/share/metainfo/io.github.tessarine.tessarine.metainfo.xml" | sort)
[ "$desktop_types" = "$metainfo_types" ] ||
  fail "the metainfo's media types ($metainfo_types) are not the desktop entry's ($desktop_types)"

printf '[Tessarine Win16]\nZip=True\n' >"$work/TESSAR.INI"
check() {
  XDG_CONFIG_HOME=$work "$root/usr/bin/tessarine-check" --settings "$work/TESSAR.INI" "$@"
}

# Sound archives of all four libraries pass only when the libraries were found and loaded.
check "$fixtures/good.lzh" "$fixtures/good.zip" "$fixtures/good.arj" \
  "$2/tests/archivers/cab/fixtures/mszip.cab" >"$work/good.txt" ||
  { cat "$work/good.txt" >&2; fail "sound archives did not pass"; }
status=0
check "$fixtures/bad.zip" >"$work/bad.txt" || status=$?
[ "$status" -eq 1 ] || { cat "$work/bad.txt" >&2; fail "a damaged ZIP gave status $status, not 1"; }
echo "deb_test: $(basename "$deb") passes"
