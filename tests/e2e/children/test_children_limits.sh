# Unpackers and packers run on strangers' uploads: each child gets no input of ours, no
# terminal, no descriptor of ours, a time limit that kills its whole process group, and (the
# unpackers) a bound on what it may write. Encrypted archives never make a run wait.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip 7z arj python3 script timeout
ulimit -c 0

# No case waits on a child longer than this.
LIMIT=2
# A run that takes longer than this has hung; the case fails instead of waiting.
GUARD=30

# The shipped configuration with the small limit and the given lines; the archives go to the
# external unpackers, not to the built-in reader.
config_with() {
  write_config shipped
  printf 'TIMELIMIT=%s\nBUILTINREAD=N\n' "$LIMIT" >>"$BIN/lomarix.cfg"
  printf '%s\n' "$@" >>"$BIN/lomarix.cfg"
}
# Stand-ins in place of the shipped ZIP unpacker or packer.
zip_unpacker() { sed -i "s|^UNPACKER=/usr/bin/unzip|UNPACKER=$1|" "$BIN/lomarix.cfg"; }
zip_packer() { sed -i "s|^PACKER=/usr/bin/zip|PACKER=$1|" "$BIN/lomarix.cfg"; }

# --- Encrypted archives: a ZIP made with a password, a 7Z with encrypted headers. Without a
# terminal and with input of their own, the unpackers ask for nothing and yield nothing.
mkdir -p "$WORK/src"
printf 'Secret text\r\n' >"$WORK/src/file_id.diz"
(cd "$WORK/src" && zip -q -P secret SECRET.ZIP file_id.diz &&
  7z a -bd -psecret -mhe=on SECRET.7Z file_id.diz >/dev/null)
printf 'Plain game\r\n' >"$WORK/src/file_id.diz"
(cd "$WORK/src" && zip -q PLAIN.ZIP file_id.diz)
for area in "$WORK/area1" "$WORK/area2"; do
  mkdir -p "$area" && cp "$WORK/src/"*.ZIP "$WORK/src/"*.7Z "$area/"
done
config_with 'SORTFILES=Y'
expected_list=$'PLAIN.ZIP    Plain game\r\nSECRET.7Z    \r\nSECRET.ZIP   \r\n'
expected_console="${BANNER}"$'PLAIN.ZIP      Ok\nSECRET.7Z      \nSECRET.ZIP     \n\n Files: 3 / dized: 1\n'

# On a terminal (script gives the run a pseudo-terminal of its own).
(cd "$WORK/area1" && timeout "$GUARD" script -qec "$BIN/lomarix" /dev/null >"$WORK/tty.out" 2>&1)
rc=$?
[ "$rc" = 0 ] || fail "on a terminal: exit code $rc (124: it hung)"
tr -d '\r' <"$WORK/tty.out" >"$WORK/stdout"
expect_stdout "$expected_console"
expect_file "$WORK/area1/files.bbs" "$expected_list"

# In a loop over a list of areas, with a pipe as input that never ends: no child reads it.
# (The pipe is a FIFO whose writer is stopped at the end, so that it outlives nothing.)
rm -f "$WORK"/area*/files.bbs
printf '%s\n' "$WORK/area1" "$WORK/area2" >"$WORK/areas.txt"
mkfifo "$WORK/never"
sleep 300 >"$WORK/never" &
writer=$!
timeout "$GUARD" bash -c '
  while read -r dir; do (cd "$dir" && "$1" >>"$2" 2>&1 <"$4"); done <"$3"' \
  loop "$BIN/lomarix" "$WORK/loop.out" "$WORK/areas.txt" "$WORK/never"
rc=$?
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
[ "$rc" = 0 ] || fail "loop over areas: exit code $rc (124: it hung)"
for area in "$WORK/area1" "$WORK/area2"; do
  expect_file "$area/files.bbs" "$expected_list"
done
grep -c 'Files: 3 / dized: 1' "$WORK/loop.out" | grep -qx 2 || fail "loop: $(cat "$WORK/loop.out")"

# The add mode over the same archives, on a terminal and with the never-ending pipe: -a
# leaves the encrypted ZIP alone (it holds a description), the packer never gets the 7Z whose
# headers it cannot read without the password; -f replaces the encrypted ZIP's description.
printf '%-13s%s\r\n' PLAIN.ZIP 'New plain' SECRET.7Z 'New 7z' SECRET.ZIP 'New zip' >"$WORK/add.bbs"
add_a="${BANNER}"$'Add diz mode:\nAuto allign=14\nPLAIN.ZIP      Ok\nSECRET.7Z      Add  Archiver error\nSECRET.ZIP     Ok\n\nDescription added: 0\n'
add_f="${BANNER}"$'Add diz mode:\nAuto allign=14\nPLAIN.ZIP      Add Ok\nSECRET.7Z      Add  Archiver error\nSECRET.ZIP     Add Ok\n\nDescription added: 2\n'
for option in -a -f; do
  cp "$WORK/add.bbs" "$WORK/area1/files.bbs"
  cp "$WORK/add.bbs" "$WORK/area2/files.bbs"
  (cd "$WORK/area1" && timeout "$GUARD" script -qec "$BIN/lomarix $option" /dev/null >"$WORK/tty.out" 2>&1)
  rc=$?
  [ "$rc" = 0 ] || fail "$option on a terminal: exit code $rc (124: it hung)"
  tr -d '\r' <"$WORK/tty.out" >"$WORK/stdout"
  [ "$option" = -a ] && expect_stdout "$add_a" || expect_stdout "$add_f"
  sleep 300 >"$WORK/never" &
  writer=$!
  (cd "$WORK/area2" && timeout "$GUARD" "$BIN/lomarix" $option <"$WORK/never" >"$WORK/stdout" 2>&1)
  rc=$?
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  [ "$rc" = 0 ] || fail "$option on a pipe: exit code $rc (124: it hung)"
  [ "$option" = -a ] && expect_stdout "$add_a" || expect_stdout "$add_f"
done
expect_same_file "$WORK/src/SECRET.7Z" "$WORK/area1/SECRET.7Z"
[ "$(unzip -p "$WORK/area2/SECRET.ZIP" file_id.diz)" = $'New zip\r' ] || fail "-f: SECRET.ZIP unchanged"

# --- What a child gets: input, session, terminal and descriptors, written down by a
# stand-in unpacker (fields 6 and 7 of /proc/PID/stat are the session and the terminal).
cat >"$BIN/inspect" <<SH
#!/bin/sh
exec >"$WORK/child.log"
echo "stdin \$(readlink /proc/\$\$/fd/0)"
set -- \$(sed 's/^.*) //' /proc/\$\$/stat)
[ "\$4" = \$\$ ] && echo "own session" || echo "session \$4 of \$\$"
echo "terminal \$5"
exec ls -l /proc/self/fd/ >"$WORK/fds"
SH
chmod +x "$BIN/inspect"
mkdir -p "$WORK/area3"
cp "$WORK/src/PLAIN.ZIP" "$WORK/area3/"
config_with
zip_unpacker "$BIN/inspect"
(cd "$WORK/area3" && timeout "$GUARD" script -qec "$BIN/lomarix" /dev/null >/dev/null 2>&1)
# (ls's own descriptor on the listed directory is left out.)
awk 'NR > 1 && $NF !~ /^[/]proc[/][0-9]+[/]fd$/ { print "fd " $9 }' "$WORK/fds" >>"$WORK/child.log"
expect_file "$WORK/child.log" $'stdin /dev/null\nown session\nterminal 0\nfd 0\nfd 1\nfd 2\n'

# --- The time limit: a stand-in that hangs, and leaves a grandchild of its own, on every
# archive whose name begins with HANG; the others go to the real unzip. The console says so
# on the archive's line; the next archive is read; nothing of the group is left running.
cat >"$BIN/hang-unzip" <<SH
#!/bin/sh
for last; do :; done
case "\$*" in
  */HANG*) sleep 300 & echo \$! >>"$WORK/pids"; echo \$\$ >>"$WORK/pids"; sleep 300 ;;
esac
exec /usr/bin/unzip "\$@"
SH
chmod +x "$BIN/hang-unzip"
rm -rf "$AREA" && mkdir -p "$AREA"
cp "$WORK/src/PLAIN.ZIP" "$AREA/HANG.ZIP"
cp "$WORK/src/PLAIN.ZIP" "$AREA/PLAIN.ZIP"
printf 'HANG.ZIP      Old text of the hanging archive\r\n' >"$AREA/files.bbs"
config_with 'SORTFILES=Y'
zip_unpacker "$BIN/hang-unzip"
: >"$WORK/pids"
timeout "$GUARD" bash -c 'cd "$1" && exec "$2" >"$3"' run "$AREA" "$BIN/lomarix" "$WORK/stdout"
RC=$?
expect_rc 0
expect_stdout "${BANNER}"$'HANG.ZIP        Archiver stopped after 2 sOld\nPLAIN.ZIP      Ok\n\n Files: 2 / dized: 2\n'
expect_file "$AREA/files.bbs" $'HANG.ZIP     Old text of the hanging archive\r\nPLAIN.ZIP    Plain game\r\n'
[ "$(wc -l <"$WORK/pids")" = 2 ] || fail "the hanging stand-in did not run: $(cat "$WORK/pids")"
# (A killed process stays a zombie until it is reaped; only a live one counts.)
running() { [ -r "/proc/$1/stat" ] && ! sed 's/^.*) //' "/proc/$1/stat" | grep -q '^Z'; }
while read -r pid; do
  for _ in $(seq 20); do running "$pid" || break; sleep 0.1; done
  running "$pid" && fail "process $pid of the stopped group still runs"
done <"$WORK/pids"

# The add mode: a packer that hangs is stopped at the limit, the archive stays as it was,
# and a SIGTERM that came meanwhile ends the run then, not later.
cat >"$BIN/hang-packer" <<SH
#!/bin/sh
echo started >"$WORK/packer.started"
sleep 300
SH
chmod +x "$BIN/hang-packer"
rm -rf "$AREA" && mkdir -p "$AREA"
cp "$WORK/src/PLAIN.ZIP" "$AREA/"
printf 'PLAIN.ZIP     New text\r\n' >"$AREA/files.bbs"
config_with
zip_packer "$BIN/hang-packer"
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\nPLAIN.ZIP      Add  Archiver stopped after 2 s\n\nDescription added: 0\n'
expect_same_file "$WORK/src/PLAIN.ZIP" "$AREA/PLAIN.ZIP"

rm -f "$WORK/packer.started"
# (timeout hands the SIGTERM on to the program, and kills it should it hang.)
(cd "$AREA" && exec timeout -s KILL "$GUARD" "$BIN/lomarix" -f >"$WORK/stdout" 2>&1) &
program=$!
for _ in $(seq 100); do [ -e "$WORK/packer.started" ] && break; sleep 0.1; done
kill -TERM "$program"
wait "$program"
RC=$?
expect_rc 143
expect_same_file "$WORK/src/PLAIN.ZIP" "$AREA/PLAIN.ZIP"

# --- The bound on what an unpacker writes: a file_id.diz that inflates past 64 MiB yields
# nothing (what was written is not read), and the next ALTDIZ name gives the description.
{ printf 'BOMB\r\n'; head -c 80M /dev/zero; } >"$WORK/src/file_id.diz"
printf 'The real description\r\n' >"$WORK/src/desc.sdi"
rm -f "$WORK/src/BOMB.ZIP"
(cd "$WORK/src" && zip -q BOMB.ZIP file_id.diz desc.sdi)
rm -rf "$AREA" && mkdir -p "$AREA" "$WORK/tmp"
chmod 700 "$WORK/tmp"
cp "$WORK/src/BOMB.ZIP" "$AREA/"
config_with 'ALTDIZ=desc.sdi' "TMPDIR=$WORK/tmp"
run_lomarix
expect_rc 0
expect_stdout "${BANNER}"$'BOMB.ZIP       Ok\n\n Files: 1 / dized: 1\n'
expect_file "$AREA/files.bbs" $'BOMB.ZIP     The real description\r\n'
[ -z "$(ls -A "$WORK/tmp")" ] || fail "left in TMPDIR: $(ls -A "$WORK/tmp")"

# --- The limits are the children's alone: with workers starting unpackers while the list is
# written, the program's own writes past 64 MiB go on, to a console appended to a log already
# that long (a sparse file) and to a list that grows past it. Console and list are those of
# one worker, and nothing is left in the temporary directory.
printf 'Hello arj\r\n' >"$WORK/src/file_id.diz"
rm -f "$WORK/src/HELLO.ARJ"
(cd "$WORK/src" && arj a -y HELLO.ARJ file_id.diz >/dev/null)
# Archives with long-named files between them, whose console lines are long; then 4,100
# files described in descript.ion with 16 KiB each, and archives between such files.
areas() {
  python3 - "$WORK/src/HELLO.ARJ" "$WORK/console" "$WORK/list" <<'PY'
import os, sys
archive = open(sys.argv[1], 'rb').read()
os.makedirs(sys.argv[2]); os.makedirs(sys.argv[3])
for i in range(200):
    open('%s/B%04d.ARJ' % (sys.argv[2], i), 'wb').write(archive)
    open('%s/B%04d%s' % (sys.argv[2], i, 'x' * 200), 'w').close()
text = ('\r\n' + ' ' * 13).join(['x' * 70] * 195)
with open(sys.argv[3] + '/descript.ion', 'w', newline='') as ion:
    for name in ['A%04d' % i for i in range(4100)] + ['B%04d.TXT' % i for i in range(300)]:
        open(sys.argv[3] + '/' + name, 'w').close()
        ion.write('%-13s%s\r\n' % (name, text))
for i in range(300):
    open('%s/B%04d.ARJ' % (sys.argv[3], i), 'wb').write(archive)
PY
}
areas
mkdir -p "$WORK/ptmp"
for case in console list; do
  for workers in 1 4; do
    # DOS names only, so that the long names give their long console lines.
    config_with 'SORTFILES=Y' "WORKERS=$workers" 'LONGNAMES=N'
    rm -f "$WORK/$case/files.bbs"
    truncate -s 65M "$WORK/log"
    (cd "$WORK/$case" && TMPDIR="$WORK/ptmp" "$BIN/lomarix" >>"$WORK/log" 2>"$WORK/stderr")
    RC=$?
    expect_rc 0
    tail -c +$((65 * 1048576 + 1)) "$WORK/log" >"$WORK/console.$workers"
    mv "$WORK/$case/files.bbs" "$WORK/list.$workers"
    [ -z "$(ls -A "$WORK/ptmp")" ] || fail "$case, $workers workers: left in TMPDIR: $(ls -A "$WORK/ptmp")"
  done
  expect_same_file "$WORK/console.1" "$WORK/console.4"
  expect_same_file "$WORK/list.1" "$WORK/list.4"
  [ $case = console ] && count=200 || count=4700
  grep -q "Files: $count / dized: $count" "$WORK/console.4" || fail "$case: $(tail -n 1 "$WORK/console.4")"
done
rm -rf "$WORK/console" "$WORK/list" "$WORK/log" "$WORK"/list.* "$WORK"/console.*

# --- What one extraction may write in all: an ARJ holding file_id.diz under eight letter
# cases, 63 MiB of zeros each (a 10 KiB upload), is stopped at 64 MiB; what it wrote goes
# unread and the next ALTDIZ name gives the description. With one worker and with four, in a
# TMPDIR on a tmpfs of 300 MiB where one can be mounted.
rm -rf "$WORK/arj" && mkdir -p "$WORK/arj"
truncate -s 63M "$WORK/arj/file_id.diz"
printf 'The real description\r\n' >"$WORK/arj/desc.sdi"
(cd "$WORK/arj" && arj a -y ONE.ARJ file_id.diz desc.sdi >/dev/null)
# The first member stored once under each name given, then the others.
python3 - "$WORK/arj/ONE.ARJ" "$WORK/arj/CASES.ARJ" file_id.diz FILE_ID.DIZ File_id.diz \
  fILE_ID.DIZ FIle_id.diz fiLE_ID.DIZ FILe_id.diz filE_ID.DIZ <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
def read_block(at):
    size = struct.unpack_from('<H', data, at + 2)[0]
    return (None, at) if size == 0 else (data[at + 4:at + 4 + size], at + 4 + size + 6)
def block(basic, payload=b''):
    return (b'\x60\xea' + struct.pack('<H', len(basic)) + basic +
            struct.pack('<I', zlib.crc32(basic)) + b'\0\0' + payload)
main, at = read_block(0)
members = []
while True:
    basic, body = read_block(at)
    if basic is None:
        break
    packed = struct.unpack_from('<I', basic, 12)[0]
    members.append((basic, data[body:body + packed]))
    at = body + packed
out = block(main)
for name in sys.argv[3:]:
    renamed = bytearray(members[0][0])
    renamed[renamed[0]:renamed[0] + len(name)] = name.encode()
    out += block(bytes(renamed), members[0][1])
for basic, payload in members[1:]:
    out += block(basic, payload)
open(sys.argv[2], 'wb').write(out + b'\x60\xea\0\0')
PY
rm -rf "$AREA" "$WORK/tmp" && mkdir -p "$AREA" "$WORK/tmp"
chmod 700 "$WORK/tmp"
cp "$WORK/arj/CASES.ARJ" "$AREA/"
rm -rf "$WORK/arj"
mounted=0
mount -t tmpfs -o size=300m,mode=0700 lomarix-tmp "$WORK/tmp" 2>/dev/null && mounted=1
for workers in 1 4; do
  config_with 'ALTDIZ=desc.sdi' "TMPDIR=$WORK/tmp" "WORKERS=$workers"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}"$'CASES.ARJ      Ok\n\n Files: 1 / dized: 1\n'
  expect_file "$AREA/files.bbs" $'CASES.ARJ    The real description\r\n'
  [ -z "$(ls -A "$WORK/tmp")" ] || fail "$workers workers: left in TMPDIR: $(ls -A "$WORK/tmp")"
done
[ "$mounted" = 1 ] && umount "$WORK/tmp"

finish
