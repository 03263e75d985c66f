#!/usr/bin/env bash
# Builds lomarix.exe on Debian with mingw-w64, with the built-in archive reader:
#   windows/build.sh [BUILD_DIR [CMAKE_ARGS...]]     (BUILD_DIR defaults to build-windows)
# libarchive, liblzma (xz-utils) and libbz2 (bzip2) come from Debian's source packages
# (apt-get source) and are cross-built as static libraries into BUILD_DIR/deps/prefix; zlib
# is Debian's libz-mingw-w64-dev. Each library is built again only when its source version
# changes, so a second run costs a look at apt's lists. Needs the packages
# g++-mingw-w64-x86-64, libz-mingw-w64-dev, dpkg-dev and cmake.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-windows}
shift || true
mkdir -p "$build"
build=$(cd "$build" && pwd)
deps=$build/deps
prefix=$deps/prefix
toolchain=$here/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
cc=$host-gcc-posix
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
step_start=0
step() { step_start=$(date +%s.%N); printf '%s' "$1"; }
step_done() { awk -v a="$step_start" -v b="$(date +%s.%N)" -v what="$1" 'BEGIN { printf " (%s, %.1f s)\n", what, b - a }'; }

# The versions that apt-get source would fetch, from apt's lists alone (no download): one
# "package version" line each.
source_versions() {
  apt-get source --print-uris -qq bzip2 xz-utils libarchive 2>/dev/null | awk '{ print $2 }' |
    sed -n 's/^\([a-z0-9.+-]*\)_\(.*\)\.dsc$/\1 \2/p'
}

# deb-src entries for the machine's own sources, where apt has none yet: the same archives,
# suites and components as its deb entries, so that apt-get source takes what apt-get
# install would. Nothing here names a host.
ensure_deb_src() {
  [ "$(source_versions | wc -l)" = 3 ] && return 0
  echo "adding deb-src entries beside the deb entries of /etc/apt"
  local list=/etc/apt/sources.list.d/lomarix-deb-src.list
  local sources=/etc/apt/sources.list.d/lomarix-deb-src.sources
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list | $sudo tee "$list" >/dev/null
    [ -s "$list" ] || $sudo rm -f "$list"
  fi
  local file
  : >"$deps/deb-src.sources"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && [ "$file" != "$sources" ] || continue
    # One stanza at a time: an enabled one with deb among its types gets a deb-src twin.
    awk '
      function flush() {
        if (stanza != "" && has_deb && enabled) printf "%s\n", stanza
        stanza = ""; has_deb = 0; enabled = 1
      }
      BEGIN { enabled = 1 }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      tolower($1) == "types:" {
        for (i = 2; i <= NF; i++) if ($i == "deb") has_deb = 1
        stanza = stanza "Types: deb-src\n"; next
      }
      tolower($1) == "enabled:" && tolower($2) == "no" { enabled = 0 }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$file" >>"$deps/deb-src.sources"
  done
  if [ -s "$deps/deb-src.sources" ]; then
    $sudo cp "$deps/deb-src.sources" "$sources"
  fi
  $sudo apt-get update -qq
  [ "$(source_versions | wc -l)" = 3 ] || { echo "apt has no source packages"; exit 1; }
}

# Unpacks a source package of the given version into $deps/src (once).
fetch_source() {
  local package=$1 version=$2
  local dir=$deps/src/$package-$version
  if [ ! -d "$dir" ]; then
    rm -rf "$deps/src/fetch" && mkdir -p "$deps/src/fetch"
    (cd "$deps/src/fetch" && apt-get source -qq "$package=$version" >/dev/null 2>&1) ||
      { echo "apt-get source $package=$version failed"; exit 1; }
    local unpacked
    unpacked=$(find "$deps/src/fetch" -mindepth 1 -maxdepth 1 -type d | head -1)
    mv "$unpacked" "$dir"
    rm -rf "$deps/src/fetch"
  fi
  echo "$dir"
}

build_bzip2() {
  local dir=$1 objects=$deps/obj/bzip2
  rm -rf "$objects" && mkdir -p "$objects" "$prefix/lib" "$prefix/include"
  local file
  for file in blocksort huffman crctable randtable compress decompress bzlib; do
    $cc -O2 -c "$dir/$file.c" -o "$objects/$file.o"
  done
  rm -f "$prefix/lib/libbz2.a"
  $host-ar rcs "$prefix/lib/libbz2.a" "$objects"/*.o
  cp "$dir/bzlib.h" "$prefix/include/"
}

build_xz() {
  local dir=$1 work=$deps/obj/xz
  rm -rf "$work"
  cmake -S "$dir" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$work" -j"$jobs" --target liblzma >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/liblzma.a" "$prefix/lib/"
  cp -r "$dir/src/liblzma/api/lzma.h" "$dir/src/liblzma/api/lzma" "$prefix/include/"
}

build_libarchive() {
  local dir=$1 work=$deps/obj/libarchive
  rm -rf "$work"
  # Only the decoders: no crypto library but Windows' own, no XML (xar), no zstd, lz4 or lzo.
  cmake -S "$dir" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-DLZMA_API_STATIC" \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=OFF \
    -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_ICONV=OFF -DENABLE_LIBXML2=OFF \
    -DENABLE_EXPAT=OFF -DENABLE_OPENSSL=OFF -DENABLE_NETTLE=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_LZ4=OFF -DENABLE_ZSTD=OFF -DENABLE_LZO=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_WERROR=OFF \
    -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include \
    -DLIBLZMA_LIBRARY="$prefix/lib/liblzma.a" -DLIBLZMA_INCLUDE_DIR="$prefix/include" \
    -DBZIP2_LIBRARY_RELEASE="$prefix/lib/libbz2.a" -DBZIP2_INCLUDE_DIR="$prefix/include" \
    >/dev/null
  cmake --build "$work" -j"$jobs" --target archive_static >/dev/null
  local built
  built=$(find "$work" -name 'libarchive*.a' | head -1)
  cp "$built" "$prefix/lib/libarchive.a"
  cp "$dir/libarchive/archive.h" "$dir/libarchive/archive_entry.h" "$prefix/include/"
}

mkdir -p "$deps"
step "source versions:"
ensure_deb_src >/dev/null
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null) ||
  { echo " libz-mingw-w64-dev is not installed"; exit 1; }
declare -A version
while read -r package package_version; do
  version[$package]=$package_version
  printf ' %s %s' "$package" "$package_version"
done < <(source_versions)
printf ' zlib %s' "$zlib_version"
step_done "looked up"

# A library is built again when its own version, or that of one it links, changed.
key_bzip2=${version[bzip2]}
key_xz=${version[xz-utils]}
key_libarchive="${version[libarchive]} xz ${version[xz-utils]} bzip2 ${version[bzip2]} zlib $zlib_version"
for package in bzip2 xz libarchive; do
  key_name=key_$package
  key=${!key_name}
  stamp=$deps/$package.built
  step "$package:"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    step_done "cached"
    continue
  fi
  rm -f "$stamp" "$deps/libarchive.built"
  source_package=$package
  [ "$package" = xz ] && source_package=xz-utils
  dir=$(fetch_source "$source_package" "${version[$source_package]}")
  # The libraries' own warnings are theirs: kept in a log, shown when the build fails.
  "build_$package" "$dir" >"$deps/$package.log" 2>&1 ||
    { tail -30 "$deps/$package.log"; exit 1; }
  echo "$key" >"$stamp"
  step_done "built from source ${version[$source_package]}"
done

step "lomarix.exe:"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMARIX_ARCHIVE_PREFIX="$prefix" "$@" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null || { cmake --build "$build" -j1; exit 1; }
step_done "$build/lomarix.exe"
