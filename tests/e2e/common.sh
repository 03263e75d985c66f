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

# Archives that no Debian packer makes, for both harnesses. RAR has no free packer:
# make_rar OUT FILE... writes a RAR 4 archive of the files (each by its last path component),
# stored uncompressed.

# A ZIP of a few MiB holding MEMBER of 1 GiB: a first line of text, then 1,024 MiB of the byte
# FILL (a decimal value). Usage: make_zip_bomb OUT MEMBER FILL
make_zip_bomb() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
head = b'Bomb first line\r\n'
chunk = bytes([int(sys.argv[3])]) * (1 << 20)
size = len(head) + 1024 * len(chunk)
crc = zlib.crc32(head)
for _ in range(1024):
    crc = zlib.crc32(chunk, crc)
first = zlib.compressobj(9, zlib.DEFLATED, -15)
body = [first.compress(head) + first.flush(zlib.Z_FULL_FLUSH)]
# After a full flush the stream starts afresh, so one compressed MiB can be repeated.
again = zlib.compressobj(9, zlib.DEFLATED, -15)
block = again.compress(chunk) + again.flush(zlib.Z_FULL_FLUSH)
body += [block] * 1024 + [zlib.compressobj(9, zlib.DEFLATED, -15).flush(zlib.Z_FINISH)]
body = b''.join(body)
name = sys.argv[2].encode()
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, crc, len(body), size,
                    len(name), 0) + name
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0, crc, len(body),
                      size, len(name), 0, 0, 0, 0, 0, 0) + name
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(body), 0)
open(sys.argv[1], 'wb').write(local + body + central + end)
PY
}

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
# make_rar5 OUT FILE...: the same as a RAR 5 archive (headers of variable-length numbers, each
# with the CRC32 of its bytes), every file stored with its CRC32.
make_rar5() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
def vint(n):
    out = b''
    while True:
        byte, n = n & 0x7f, n >> 7
        if not n:
            return out + bytes([byte])
        out += bytes([byte | 0x80])
def header(body):
    sized = vint(len(body)) + body
    return struct.pack('<I', zlib.crc32(sized)) + sized
out = b'Rar!\x1a\x07\x01\x00' + header(vint(1) + vint(0) + vint(0))
for path in sys.argv[2:]:
    name = path.rsplit('/', 1)[-1].encode()
    data = open(path, 'rb').read()
    # Type 2 (file) with a data area; CRC32 present; a regular file's mode; method 0
    # (stored); host Unix.
    out += header(vint(2) + vint(0x2) + vint(len(data)) + vint(0x4) + vint(len(data)) +
                  vint(0o100644) + struct.pack('<I', zlib.crc32(data)) + vint(0) + vint(1) +
                  vint(len(name)) + name) + data
out += header(vint(5) + vint(0) + vint(0))
open(sys.argv[1], 'wb').write(out)
PY
}
