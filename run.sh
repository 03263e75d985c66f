#!/usr/bin/env bash
# Installs what the program needs on Debian (compiler, CMake, archivers), builds it, and
# lists the file area given as the first argument with the shipped configuration.
# Usage: ./run.sh /srv/bbs/files/area1 [options such as -sb -dy]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
area=${1:?usage: ./run.sh AREA_DIRECTORY [options]}
shift

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
packages="build-essential cmake pkg-config libarchive-dev libsqlite3-dev libssl-dev zip unzip arj p7zip-full lhasa unar"
missing=$(for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done)
if [ -n "$missing" ]; then
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi

cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DLOMARIX_TESTS=OFF >/dev/null
cmake --build "$here/build-release" -j"$(nproc)" >/dev/null
# The build never replaces a lomarix.cfg or template that was changed there.
for shipped in lomarix.cfg lomarix.htm lomarix-utf8.htm; do
  if [ -f "$here/build-release/$shipped.new" ]; then
    echo "Note: build-release/$shipped is yours and was kept; the shipped one is build-release/$shipped.new"
  fi
done
cd "$area"
exec "$here/build-release/lomarix" "$@"
