# Shared by every end-to-end harness, the Linux one (lib.sh) and the Windows one: a hermetic
# run of the case, and failures that name their scenario and line.
#
# Hermetic: the case runs again in a fixed environment (the caller's PATH, HOME, TMPDIR, the
# sanitizer and Wine settings and the system the program is built for only), and, where a private mount namespace can be had, with an
# empty directory over /etc/lomarix and the installed manual pages, so that neither a package
# installed on this machine nor the caller's variables change what a case sees.
if [ -z "${LOMARIX_E2E_HERMETIC:-}" ]; then
  keep=()
  for name in PATH HOME USER LOGNAME TMPDIR ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS \
    WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH LOMARIX_E2E_SYSTEM LOMARIX_LINUX; do
    [ -n "${!name+set}" ] && keep+=("$name=${!name}")
  done
  keep+=(LC_ALL=C TZ=UTC)
  hide=()
  for dir in /etc/lomarix /usr/share/man /usr/local/share/man /usr/local/man; do
    [ -d "$dir" ] && hide+=("$dir")
  done
  # Not for the Windows program: the Wine server that the cases share runs in the mount
  # namespace of the case that started it, where a case's own mounts are not seen; and that
  # program reads no system configuration.
  if [ "${LOMARIX_E2E_SYSTEM:-}" != windows ] && command -v unshare >/dev/null &&
    unshare -m --propagation private true 2>/dev/null; then
    exec env -i "${keep[@]}" LOMARIX_E2E_HERMETIC=namespace \
      unshare -m --propagation private bash -c \
      'while [ "$1" != -- ]; do mount -t tmpfs -o mode=0755,size=1m lomarix-e2e "$1" ||
         { echo "FAIL: $1 could not be hidden"; exit 1; }
        shift; done
       shift; exec bash "$@"' _ "${hide[@]}" -- "$0" "$@"
  fi
  exec env -i "${keep[@]}" LOMARIX_E2E_HERMETIC=environment bash "$0" "$@"
fi

FAILED=0
RC=0

# Whether this machine's /etc/lomarix is out of the case's sight (a private mount namespace, or
# none there); a scenario that needs no system configuration is skipped where not.
system_config_hidden() {
  [ "$LOMARIX_E2E_HERMETIC" = namespace ] || [ ! -e /etc/lomarix/lomarix.cfg ]
}

# The line of the case that failed (and the case's line that called a helper of its own), and
# the scenario: $SCENARIO when set, else the comment above that line.
failure_place() {
  local i file="" line="" outer=""
  for ((i = 1; i < ${#BASH_SOURCE[@]}; i++)); do
    case ${BASH_SOURCE[i]} in */lib.sh | */common.sh) continue ;; esac
    if [ -z "$file" ]; then
      file=${BASH_SOURCE[i]} line=${BASH_LINENO[i - 1]}
    elif [ "${BASH_SOURCE[i]}" = "$file" ]; then
      outer=${BASH_LINENO[i - 1]}
    fi
  done
  [ -n "$file" ] || return 0
  local scenario=${SCENARIO:-}
  if [ -z "$scenario" ] && [ -r "$file" ]; then
    scenario=$(awk -v n="${outer:-$line}" 'NR > n { exit }
      /^[[:space:]]*#/ { if (!in_comment) start = $0; in_comment = 1; next }
      { in_comment = 0 }
      END { sub(/^[[:space:]]*#[[:space:]]*/, "", start); print start }' "$file")
  fi
  printf '%s:%s' "${file##*/}" "$line"
  [ -n "$outer" ] && [ "$outer" != "$line" ] && printf ' (called from line %s)' "$outer"
  [ -n "$scenario" ] && printf ' [%s]' "$scenario"
}

fail() {
  echo "FAIL at $(failure_place): $*"
  FAILED=1
}

finish() {
  if [ "$FAILED" = 0 ]; then
    rm -rf "$WORK"
    exit 0
  fi
  echo "scratch directory kept: $WORK"
  exit 1
}

# A case whose tool is missing is skipped, never passed.
need_tool() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      rm -rf "$WORK"
      exit 77
    fi
  done
}

# The system's words for a failure, as the program under test reports them after ": ".
reason() {
  case ${LOMARIX_E2E_SYSTEM:-posix}:$1 in
    windows:EACCES) echo "Access denied" ;;
    windows:ENOSPC) echo "Disk full" ;;
    *:EACCES) echo "Permission denied" ;;
    *:ENOSPC) echo "No space left on device" ;;
  esac
}

expect_rc() {
  [ "$RC" = "$1" ] && return 0
  fail "exit code $RC, expected $1"
  # The console's end says why, where a later run would overwrite it.
  [ -f "$WORK/stdout" ] && tail -n 5 "$WORK/stdout" | sed 's/^/  console: /'
}
