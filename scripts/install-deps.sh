#!/usr/bin/env bash
# Installs the Debian packages Tessarine needs, and only those that are missing.
# Usage: scripts/install-deps.sh [build|bench|fixtures|fuzz]
#   build     what `make run` and `make test` need (the default)
#   bench     the peer tools the benchmarks time against
#   fixtures  the tools that regenerate committed test fixtures
#   fuzz      clang and its libFuzzer runtime, for `make fuzz`
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config make dpkg-dev clang-format
  qt6-base-dev qt6-translations-l10n fonts-ipafont
  libsimpleini-dev libgtest-dev libgmock-dev
  liblhasa-dev libisal-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libmspack-dev
  # the workers' system-call filter
  libseccomp-dev
  # the manual pages' generator, and what the package test checks the package with
  scdoc lintian appstream desktop-file-utils bash-completion man-db
  # a reader of the JSON reports the tests hold to their byte rule
  jq
)
bench_packages=(7zip unzip zip arj lhasa libarchive-tools time jlha-utils python3 isal lbzip2 cabextract gcab)
fixture_packages=(zip 7zip arj jlha-utils zstd openjdk-17-jdk-headless lhasa python3 gcab)
fuzz_packages=(clang libclang-rt-14-dev)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  fixtures) wanted=("${fixture_packages[@]}") ;;
  fuzz) wanted=("${fuzz_packages[@]}") ;;
  *) echo "usage: $0 [build|bench|fixtures|fuzz]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these packages are missing and I am neither root nor able to use sudo:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -q || \
   ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "install-deps: could not install: ${missing[*]}" >&2
  echo "Check the network and the apt sources, then run the command again." >&2
  exit 1
fi
