#!/bin/sh
# The Debian package of this build: its dependencies, its tree, and tessarine-check run from a
# scratch root it was unpacked into (dpkg -x), which must find the archiver libraries there.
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

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in qt6-qpa-plugins fonts-ipafont qt6-translations-l10n libqt6widgets6 libqt6core6; do
  case ", $depends," in
    *", $wanted"[\ ,]*) ;;
    *) fail "Depends lacks $wanted: $depends" ;;
  esac
done

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/tessarine usr/bin/tessarine-check usr/lib/tessarine/tessarine-worker \
  usr/lib/tessarine/UNLHA.DLL usr/lib/tessarine/UNZIP.DLL usr/lib/tessarine/UNARJ.DLL \
  usr/share/tessarine/TESSAR.HLP \
  usr/share/applications/tessarine.desktop usr/share/icons/hicolor/scalable/apps/tessarine.svg; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done

printf '[Tessarine Win16]\nZip=True\n' >"$work/TESSAR.INI"
check() {
  XDG_CONFIG_HOME=$work "$root/usr/bin/tessarine-check" --settings "$work/TESSAR.INI" "$@"
}

# Sound archives of all three libraries pass only when the libraries were found and loaded.
check "$fixtures/good.lzh" "$fixtures/good.zip" "$fixtures/good.arj" >"$work/good.txt" ||
  { cat "$work/good.txt" >&2; fail "sound archives did not pass"; }
status=0
check "$fixtures/bad.zip" >"$work/bad.txt" || status=$?
[ "$status" -eq 1 ] || { cat "$work/bad.txt" >&2; fail "a damaged ZIP gave status $status, not 1"; }
echo "deb_test: $(basename "$deb") passes"
