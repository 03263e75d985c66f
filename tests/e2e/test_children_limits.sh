# Unpackers and packers run on strangers' uploads: each child gets no input of ours, no
# terminal, no descriptor of ours, a time limit that kills its whole process group, and (the
# unpackers) a bound on what it may write. Encrypted archives never make a run wait.
source "$(dirname "$0")/lib.sh" "$@"
need_tool zip unzip 7z script timeout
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

finish
