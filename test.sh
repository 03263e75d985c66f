#!/usr/bin/env bash
# Installs what the tests need on Debian, builds, and runs the whole test suite: the normal
# build, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and short
# fuzz runs over the committed corpora. Exits non-zero when any test fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
packages="build-essential cmake pkg-config libarchive-dev libsqlite3-dev libssl-dev googletest libgtest-dev clang libclang-rt-14-dev zip unzip arj
  p7zip-full lhasa jlha-utils unar tidy chromium mandoc groff lintian dpkg-dev systemd python3-jsonschema
  python3-feedparser libxml2-utils"
missing=$(for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done)
if [ -n "$missing" ]; then
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || exit 1
fi

jobs=$(nproc)
status=0

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMARIX_WERROR=ON >/dev/null || exit 1
cmake --build build -j"$jobs" >/dev/null || { cmake --build build -j1; exit 1; }
(cd build && ctest -j"$jobs" --output-on-failure) || status=1

echo "== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DLOMARIX_WERROR=ON -DLOMARIX_SANITIZE=ON >/dev/null || exit 1
cmake --build build-sanitize -j"$jobs" >/dev/null || { cmake --build build-sanitize -j1; exit 1; }
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -j"$jobs" --output-on-failure) || status=1

echo "== the Windows program (mingw-w64 cross build) under Wine"
# Installed apart from the rest: where they cannot be had, this part is skipped, not failed.
windows_packages="g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64"
missing=$(for p in $windows_packages; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done)
if [ -n "$missing" ]; then
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null 2>&1 ||
    echo "could not install:" $missing
fi
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
  # Cross-builds libarchive and what it needs from Debian's sources (once per version), then
  # the program; its built-in reader's list is compared with the Linux program's.
  windows/build.sh build-windows -DLOMARIX_WERROR=ON \
    -DLOMARIX_LINUX_PROGRAM="$here/build/lomarix" || exit 1
  (cd build-windows && ctest -j"$jobs" --output-on-failure) || status=1
else
  echo "skipped: mingw-w64 or Wine is not installed"
fi

if [ -x fuzz/run.sh ]; then
  echo "== short fuzz runs"
  fuzz/run.sh 20 || status=1
fi

[ "$status" = 0 ] && echo "All tests passed." || echo "Some tests FAILED."
exit "$status"
