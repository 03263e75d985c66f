# Shared by the Windows end-to-end cases: each case runs lomarix.exe under Wine in a scratch
# area of its own on drive C: of the test run's Wine prefix, and compares the console (CR LF,
# as a Windows console program writes it), the exit code and the bytes of the files written.
# Usage: source lib.sh "$@"; then write_config, make files in $AREA, run_lomarix, check.
set -u
LOMARIX_E2E_SYSTEM=windows
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/common.sh" "$@"

LOMARIX_EXE=$1
SOURCE_DIR=$2
STANDIN_EXE=$3
if ! command -v wine >/dev/null 2>&1; then
  echo "SKIP: wine is not installed"
  exit 77
fi
if [ ! -d "${WINEPREFIX:-}/drive_c" ]; then
  echo "FAIL: no Wine prefix at ${WINEPREFIX:-(unset)}"
  exit 1
fi
WORK=$(mktemp -d "$WINEPREFIX/drive_c/lomarix-e2e.XXXXXX")
BIN=$WORK/bin
AREA=$WORK/area
mkdir -p "$BIN" "$AREA"
cp "$LOMARIX_EXE" "$BIN/lomarix.exe"
cp "$SOURCE_DIR/lomarix.htm" "$BIN/lomarix.htm"
cp "$STANDIN_EXE" "$BIN/standin.exe"

# The Windows path of a path below the scratch directory: C:\lomarix-e2e.XXXXXX\...
winpath() {
  local rest=${1#"$WINEPREFIX/drive_c/"}
  printf 'C:\\%s' "${rest//\//\\}"
}

# Text with CR LF line ends, as the program writes its files and its console.
crlf() {
  printf '%s' "$1" | perl -pe 's/\n/\r\n/g'
}

# The stand-ins log their argument vectors here.
export STANDIN_LOG
STANDIN_LOG=$(winpath "$WORK/standin.log")

BANNER=$'\nLomarix v1.7  Filelist generator \nFree software for BBS file areas, made by the Lomarix team\n\n'

# The configuration, given on standard input (lines end in LF; the reader takes both).
write_config() {
  cat >"${CONFIG:-$BIN/lomarix.cfg}"
}

# A configuration with TIMELIMIT=$1 whose unpacker is the stand-in, sleeping with a sleeping
# copy of itself that it started; further lines after it.
write_sleeper_config() {
  {
    printf 'TIMELIMIT=%s\nARCHIVE=ZIP\nUNPACKER=%s\\standin.exe\nEXTRACT=sleep spawn\n' \
      "$1" "$(winpath "$BIN")"
    shift
    [ $# = 0 ] || printf '%s\n' "$@"
  } | write_config
}

# How many sleeping stand-ins run.
sleepers() { ps -eo args | grep -c '[s]tandin.exe sleep'; }

# A moment after the program ended, none of them may be left.
expect_no_sleepers() {
  sleep 1
  [ "$(sleepers)" = 0 ] || fail "a stand-in still runs: $(ps -eo pid,args | grep '[s]tandin.exe')"
}

# Runs the program under Wine in the area (or in $RUN_DIR).
run_lomarix() {
  local dir=${RUN_DIR:-$AREA}
  local exe=${LOMARIX:-$BIN/lomarix.exe}
  (cd "$dir" && wine "$exe" "$@" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  if [ -s "$WORK/stderr" ]; then
    fail "standard error is not empty: $(head -c 200 "$WORK/stderr")"
  fi
}

# The console, given with LF line ends; the program writes CR LF.
expect_stdout() {
  crlf "$1" >"$WORK/expected.stdout"
  if ! cmp -s "$WORK/expected.stdout" "$WORK/stdout"; then
    fail "console differs:"
    diff <(cat -A "$WORK/expected.stdout") <(cat -A "$WORK/stdout") | head -40
  fi
}

# A file's bytes against text given with LF line ends, stored with CR LF.
expect_file_crlf() {
  local file=$1
  crlf "$2" >"$WORK/expected.file"
  if ! cmp -s "$WORK/expected.file" "$file"; then
    fail "$file differs:"
    diff <(cat -A "$WORK/expected.file") <(cat -A "$file" 2>&1) | head -40
  fi
}

expect_file_exact() {
  printf '%s' "$2" >"$WORK/expected.file"
  if ! cmp -s "$WORK/expected.file" "$1"; then
    fail "$1 differs:"
    diff <(cat -A "$WORK/expected.file") <(cat -A "$1" 2>&1) | head -40
  fi
}

expect_no_file() {
  [ ! -e "$1" ] || fail "$1 should not exist"
}

# The private temporary directories under %TEMP% of the prefix.
temp_dirs() {
  ls -d "$WINEPREFIX"/drive_c/users/*/Temp/lomarix.* 2>/dev/null | sort
}
