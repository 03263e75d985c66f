# A run killed in the middle of a large area leaves the old list complete in its backup, and
# the next run takes the old descriptions from there instead of moving the cut list over it.
# A first run, with no old list but descript.ion, is marked the same way: its cut list is
# neither published by -i nor taken for the old list, which would hide descript.ion for good.
# The unpacker stand-in kills the program at its 3000th call, so the moment is always the same.
source "$(dirname "$0")/../lib.sh" "$@"

FILES=20000
(cd "$AREA" && seq -f 'F%05g.ZIP' 1 "$FILES" | xargs touch)
awk -v files="$FILES" 'BEGIN { for (i = 1; i <= files; i++)
  printf "F%05d.ZIP   Old description of file %d\r\n             and its second line\r\n", i, i }' \
  >"$WORK/old.bbs"

cat >"$BIN/unpack-and-kill" <<'SH'
#!/bin/sh
count=$(cat "$COUNTER" 2>/dev/null || echo 0)
count=$((count + 1))
echo "$count" >"$COUNTER"
[ "$count" = 3000 ] && kill -"$KILL_SIGNAL" "$PPID"
exit 0
SH
chmod +x "$BIN/unpack-and-kill"
export COUNTER=$WORK/counter
# The program's private temporary directory goes under this one, to see what a kill leaves.
SYSTMP=$WORK/systmp
mkdir -p "$SYSTMP"

for signal in KILL TERM; do
  export KILL_SIGNAL=$signal
  rm -f "$COUNTER" "$AREA/files.bak"
  cp "$WORK/old.bbs" "$AREA/files.bbs"
  write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' "UNPACKER=$BIN/unpack-and-kill"
  sed -i "s|^UNPACKER=/usr/bin/unzip$||" "$BIN/lomarix.cfg"
  # (The shell's own note on the killed child goes to the null device.)
  TMPDIR=$SYSTMP run_lomarix 2>/dev/null
  [ "$RC" -gt 128 ] || fail "$signal: the run was not killed (exit code $RC)"
  expect_same_file "$WORK/old.bbs" "$AREA/files.bak"
  [ "$(cat "$COUNTER")" = 3000 ] || fail "$signal: $(cat "$COUNTER") unpacker runs"
  # A terminating signal that can be caught still removes the private directory.
  if [ "$signal" = TERM ] && [ -n "$(ls -A "$SYSTMP")" ]; then
    fail "TERM left $(ls -A "$SYSTMP")"
  fi
  # SIGKILL cannot be caught: its private directory stays behind, holding nothing of value.
  rm -rf "${SYSTMP:?}"/*

  # The next run finds every old description in the backup, which it leaves in place.
  [ -e "$AREA/.files.bbs.incomplete" ] || fail "$signal: no mark of the cut list"
  write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'CREATEBAKDESC=Y'
  sed -i 's/^ARCHIVE=ZIP$/ARCHIVE=ARJ/' "$BIN/lomarix.cfg"
  TMPDIR=$SYSTMP run_lomarix
  expect_rc 0
  grep -qx "The last run did not finish; the old descriptions come from files.bak" "$WORK/stdout" ||
    fail "$signal: the recovery is not on the console"
  tail -1 "$WORK/stdout" | grep -qx " Files: $FILES / dized: $FILES" ||
    fail "$signal: recovery run: $(tail -1 "$WORK/stdout")"
  expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
  expect_same_file "$WORK/old.bbs" "$AREA/files.bak"
  expect_missing "$AREA/.files.bbs.incomplete"
done

# The first run of an area described by descript.ion, stopped by a signal.
export KILL_SIGNAL=TERM
rm -f "$COUNTER" "$AREA/files.bak" "$AREA/files.bbs"
cp "$WORK/old.bbs" "$AREA/descript.ion"
write_basic_config 'EXCEPTFILE=FILES.*,DESCRIPT.ION' 'SORTFILES=Y' "UNPACKER=$BIN/unpack-and-kill"
sed -i "s|^UNPACKER=/usr/bin/unzip$||" "$BIN/lomarix.cfg"
TMPDIR=$SYSTMP run_lomarix 2>/dev/null
[ "$RC" -gt 128 ] || fail "first run: the run was not killed (exit code $RC)"
[ -e "$AREA/.files.bbs.incomplete" ] || fail "first run: no mark of the cut list"
run_lomarix -i
expect_rc 1
expect_stdout "${BANNER}files.bbs is not complete, the last run did not finish; list the area first"$'\n'
expect_missing "$AREA/index.htm"
# The next runs read descript.ion again, then the list they made.
write_basic_config 'EXCEPTFILE=FILES.*,DESCRIPT.ION' 'SORTFILES=Y'
sed -i 's/^ARCHIVE=ZIP$/ARCHIVE=ARJ/' "$BIN/lomarix.cfg"
for run in 2 3; do
  run_lomarix
  expect_rc 0
  if [ $run = 2 ]; then
    sed -n 5p "$WORK/stdout" | grep -qx "The last run did not finish; files.bbs is not complete and is made afresh" ||
      fail "first run: the recovery is not on the console"
  fi
  tail -1 "$WORK/stdout" | grep -qx " Files: $FILES / dized: $FILES" ||
    fail "first run, run $run: $(tail -1 "$WORK/stdout")"
  expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
  expect_missing "$AREA/.files.bbs.incomplete"
done

finish
