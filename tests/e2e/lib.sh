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

# Nothing may go to standard error; a run started by hand sends it to $WORK/stderr (or the
# file given) and checks it here.
expect_no_stderr() {
  local file=${1:-$WORK/stderr}
  [ -s "$file" ] || return 0
  fail "standard error is not empty: $(head -c 200 "$file")"
}

# Runs the program in the area (or in $RUN_DIR); console in $WORK/stdout, exit code in $RC.
run_lomarix() {
  local dir=${RUN_DIR:-$AREA}
  (cd "$dir" && "$BIN/lomarix" "$@" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  expect_no_stderr
}

# The template of the index cases, whose sections show each value the page is given.
use_test_template() {
  cp "$SOURCE_DIR/tests/e2e/data/index_test.htm" "$BIN/lomarix.htm"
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

# A fresh area of A.DAT to D.DAT (7 bytes, dated 07-03-1999) with OLD (text with \n) as its
# files.bbs, held with CR LF.
make_dated_area() {
  local name
  rm -rf "$AREA" && mkdir -p "$AREA"
  for name in A.DAT B.DAT C.DAT D.DAT; do
    printf 'dat file' | head -c 7 >"$AREA/$name"
    touch -d '1999-03-07 10:00' "$AREA/$name"
  done
  printf '%s\n' "$1" | sed 's/$/\r/' >"$AREA/files.bbs"
}

# Two runs in a row write the list LIST (text with \n, held with CR LF), the second reading the
# first's list as its old one: nothing is lost, and nothing grows from run to run.
expect_list_twice() {
  local run
  for run in first second; do
    run_lomarix
    expect_rc 0
    expect_file_crlf "$AREA/files.bbs" "$1"
  done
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

# Runs a command as a user whom file modes bind: as root, nobody (65534), through setpriv (a
# case that needs it calls need_tool setpriv first); else the caller.
as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

# A case whose Python module is missing is skipped, as one whose tool is.
need_python_module() {
  python3 -c "import $1" 2>/dev/null && return 0
  echo "SKIP: the Python module $1 is not installed"
  rm -rf "$WORK"
  exit 77
}

# A JSON file checked against its schema (python3-jsonschema); the file is read as UTF-8.
expect_valid_json() {
  local schema=$1 file=$2
  python3 - "$schema" "$file" <<'PY' || fail "$file is not valid against ${schema##*/}"
import json, sys, jsonschema
with open(sys.argv[2], 'rb') as f:
    doc = json.loads(f.read().decode('utf-8'))
jsonschema.validate(doc, json.load(open(sys.argv[1])))
PY
}

# Stand-in programs that cases share.
#
# A gate: the stand-in at PATH, the first time it starts while the file $GATE exists, makes
# $GATE.reached and waits until $GATE is gone (a minute at most), so that a run stops inside
# its child for as long as the case wants; then it runs PROGRAM with its arguments, or ends
# with 0 without one. close_gate makes $GATE, wait_at_gate waits for a stand-in to reach it,
# open_gate lets it go on.
write_gate_standin() {
  local path=$1 program=${2:-}
  {
    printf '#!/bin/sh
'
    printf 'if [ -n "${GATE:-}" ] && [ -e "$GATE" ] && [ ! -e "$GATE.reached" ]; then
'
    printf '  : >"$GATE.reached"
  i=0
'
    printf '  while [ -e "$GATE" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
fi
'
    if [ -n "$program" ]; then printf 'exec %s "$@"
' "$program"; else printf 'exit 0
'; fi
  } >"$path"
  chmod +x "$path"
}
close_gate() { rm -f "$GATE.reached" && : >"$GATE"; }
wait_at_gate() {
  for _ in $(seq 200); do [ -e "$GATE.reached" ] && return 0; sleep 0.05; done
  return 1
}
open_gate() { rm -f "$GATE" "$GATE.reached"; }
