# Shared by the end-to-end cases: each case runs the built program in a scratch area of its
# own, compares console, exit code and the bytes of the files it writes, and keeps the scratch
# directory when it fails.
# Usage in a case: source lib.sh "$@"; then write_config, make files in $AREA, run_lomarix, check.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" "$@"

LOMARIX_BUILT=$1
SOURCE_DIR=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lomarix-e2e.XXXXXX")
BIN=$WORK/bin
AREA=$WORK/area
mkdir -p "$BIN" "$AREA"
cp "$LOMARIX_BUILT" "$BIN/lomarix"
cp "$SOURCE_DIR/lomarix.htm" "$BIN/lomarix.htm"
# The template the shipped configuration names, beside it as installed.
cp "$SOURCE_DIR/lomarix-utf8.htm" "$BIN/lomarix-utf8.htm"

BANNER=$'\nLomarix v1.7  Filelist generator \nFree software for BBS file areas, made by the Lomarix team\n\n'

# The configuration: the shipped one, or the text given on standard input.
write_config() {
  if [ "${1:-}" = shipped ]; then
    cp "$SOURCE_DIR/lomarix.cfg" "$BIN/lomarix.cfg"
  else
    cat >"$BIN/lomarix.cfg"
  fi
}

# A minimal configuration with one archive format and the given extra lines.
write_basic_config() {
  {
    printf 'ARCHIVE=ZIP\nUNPACKER=/usr/bin/unzip\nEXTRACT=-o -j -C -LL\nPACKER=/usr/bin/zip\nADD=-j\n'
    printf '%s\n' "$@"
  } >"$BIN/lomarix.cfg"
}

# Runs the program in the area (or in $RUN_DIR); console in $WORK/stdout, exit code in $RC.
run_lomarix() {
  local dir=${RUN_DIR:-$AREA}
  (cd "$dir" && "$BIN/lomarix" "$@" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  if [ -s "$WORK/stderr" ]; then
    fail "standard error is not empty: $(head -c 200 "$WORK/stderr")"
  fi
}

# Compares the console with the text given as one argument (use $'...' for escapes).
expect_stdout() {
  local expected=$WORK/expected.stdout
  printf '%s' "$1" >"$expected"
  if ! cmp -s "$expected" "$WORK/stdout"; then
    fail "console differs from the expected text:"
    diff <(od -c "$expected") <(od -c "$WORK/stdout") | head -20
  fi
}

# Compares a file byte for byte with $WORK/expected.file.
compare_with_expected() {
  local path=$1 expected=$WORK/expected.file
  if [ ! -f "$path" ]; then
    fail "$path was not written"
  elif ! cmp -s "$expected" "$path"; then
    fail "$path differs from the expected bytes:"
    diff <(od -c "$expected") <(od -c "$path") | head -20
  fi
}

# Compares a file byte for byte with the text given as one argument.
expect_file() {
  printf '%s' "$2" >"$WORK/expected.file"
  compare_with_expected "$1"
}

expect_same_file() {
  if ! cmp -s "$1" "$2"; then
    fail "$2 differs from $1"
    diff <(od -c "$1") <(od -c "$2") | head -20
  fi
}

expect_missing() {
  [ ! -e "$1" ] || fail "$1 exists but should not"
}

# No hidden file of an index page being written is left in the given directories.
expect_no_hidden_page() {
  local left
  left=$(find "$@" -name '.index.htm.*' | head -3)
  [ -z "$left" ] || fail "hidden files left beside the page: $left"
}

# Like expect_file, for text written with \n that the file holds with CR LF line ends.
expect_file_crlf() {
  local expected=$WORK/expected.file
  printf '%s' "$2" | sed 's/$/\r/' | head -c -1 >"$expected"
  case "$2" in *$'\n') printf '\n' >>"$expected" ;; esac
  compare_with_expected "$1"
}

# Bytes that look random but are the same on every run; a NUL every 61 bytes.
random_bytes() {
  local x=$1 count=$2 i byte octal format=""
  for ((i = 0; i < count; i++)); do
    x=$(((x * 1103515245 + 12345) & 0x7fffffff))
    byte=$(((x >> 16) & 255))
    ((i % 61 == 0)) && byte=0
    printf -v octal '\\%03o' "$byte"
    format+=$octal
  done
  printf "$format"
}

# RAR has no free packer: make_rar OUT FILE... writes a RAR 4 archive of the files (each by its
# last path component), stored uncompressed.
make_rar() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
def block(body):
    return struct.pack('<H', zlib.crc32(body) & 0xffff) + body
out = b'Rar!\x1a\x07\x00' + block(struct.pack('<BHHHI', 0x73, 0, 13, 0, 0))
for path in sys.argv[2:]:
    name = path.rsplit('/', 1)[-1].encode()
    data = open(path, 'rb').read()
    out += block(struct.pack('<BHHIIBIIBBHI', 0x74, 0x8000, 32 + len(name), len(data),
                             len(data), 0, zlib.crc32(data), 0x5a8e0021, 20, 0x30, len(name),
                             0x20) + name) + data
out += block(struct.pack('<BHH', 0x7b, 0x4000, 7))
open(sys.argv[1], 'wb').write(out)
PY
}
