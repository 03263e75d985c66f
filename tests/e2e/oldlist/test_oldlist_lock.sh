# Two runs at once in one area, or a run beside a BBS script that appends to the list: one run
# at a time holds the list's lock (.files.bbs.lock), a second waits LOCKWAIT seconds and then
# ends with a message and exit code 1, touching nothing. Without the lock the two runs took
# each other's backup and the old descriptions were lost after one more run.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool flock

FILES=40
(cd "$AREA" && seq -f 'G%03g.ZIP' 1 "$FILES" | xargs touch && seq -f 'T%03g.TXT' 1 20 | xargs touch)
awk 'BEGIN { for (i = 1; i <= 40; i++) printf "G%03d.ZIP     Game number %d\r\n", i, i
             for (i = 1; i <= 20; i++) printf "T%03d.TXT     Text number %d\r\n", i, i }' \
  >"$WORK/old.bbs"
cp "$WORK/old.bbs" "$AREA/files.bbs"

# An unpacker stand-in that, the first time it meets the file $GATE, waits until that file is
# gone: the first run stops in the middle of its list for as long as the test wants.
write_gate_standin "$BIN/unpack-slow"
config() {
  write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' "UNPACKER=$BIN/unpack-slow" "$@"
  sed -i "s|^UNPACKER=/usr/bin/unzip$||" "$BIN/lomarix.cfg"
}
snapshot() { (cd "$AREA" && for f in $(ls -A | sort); do printf '%s ' "$f"; cksum <"$f"; done); }
all_kept() {
  tail -1 "$WORK/stdout" | grep -qx " Files: 60 / dized: 60" ||
    fail "$1: $(tail -1 "$WORK/stdout")"
  expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
}
export GATE=$WORK/gate

# The first run stops at its first archive, its list half written; the second finds the lock
# and gives up after the 10 seconds that LOCKWAIT gives by default.
config
close_gate
(cd "$AREA" && "$BIN/lomarix" >"$WORK/first.stdout" 2>&1) &
first=$!
wait_at_gate || fail "the first run did not reach its unpacker"
before=$(snapshot)
run_lomarix
expect_rc 1
expect_stdout "${BANNER}files.bbs is in use by another run (lock .files.bbs.lock); nothing was changed"$'\n'
[ "$(snapshot)" = "$before" ] || fail "the refused run changed the area"
config LOCKWAIT=1
for mode in -i -f; do
  run_lomarix "$mode"
  expect_rc 1
  tail -1 "$WORK/stdout" | grep -q "is in use by another run" || fail "$mode ran beside the list run"
done
[ "$(snapshot)" = "$before" ] || fail "the refused modes changed the area"
open_gate
wait "$first" || fail "the first run failed: $(tail -1 "$WORK/first.stdout")"
tail -1 "$WORK/first.stdout" | grep -qx " Files: 60 / dized: 60" ||
  fail "first run: $(tail -1 "$WORK/first.stdout")"
expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
expect_missing "$AREA/files.bak"
expect_missing "$AREA/.files.bbs.incomplete"

# Two more runs keep every description.
config
for run in 2 3; do
  run_lomarix
  expect_rc 0
  all_kept "run $run"
done

# A second run that meets the lock within LOCKWAIT waits for it and then does its work: here
# a BBS script holds the lock while it appends an entry, as the README shows.
config LOCKWAIT=20
touch "$AREA/NEW.TXT"
(cd "$AREA" && flock .files.bbs.lock sh -c ': >"$1"; sleep 1; printf "NEW.TXT      Appended by the BBS\r\n" >>files.bbs' sh "$WORK/held") &
script=$!
for _ in $(seq 200); do [ -e "$WORK/held" ] && break; sleep 0.05; done
run_lomarix
wait "$script"
expect_rc 0
tail -1 "$WORK/stdout" | grep -qx " Files: 61 / dized: 61" || fail "after the script: $(tail -1 "$WORK/stdout")"
grep -q "^NEW.TXT      Appended by the BBS"$'\r'"\$" "$AREA/files.bbs" || fail "the appended entry is lost"
rm "$AREA/NEW.TXT"

# A lock held by a run that was killed is no lock: the kernel drops it with the process.
config LOCKWAIT=0
close_gate
(cd "$AREA" && exec "$BIN/lomarix" >/dev/null 2>&1) &
first=$!
wait_at_gate
kill -KILL "$first"
wait "$first" 2>/dev/null
open_gate
run_lomarix
expect_rc 0
grep -qx "The last run did not finish; the old descriptions come from files.bak" "$WORK/stdout" ||
  fail "the run after the kill did not recover"
tail -1 "$WORK/stdout" | grep -qx " Files: 60 / dized: 60" || fail "after the kill: $(tail -1 "$WORK/stdout")"

# A lock that is there but cannot be taken (a directory that a script holds with flock, a
# link, a FIFO) stops the run as a busy one does. Before, the run went on beside the script.
config LOCKWAIT=0
files_sum() { (cd "$AREA" && find . -maxdepth 1 -type f | sort | xargs cksum); }
for kind in directory dangling-link link FIFO; do
  case $kind in
    directory) mkdir "$AREA/.files.bbs.lock" ;;
    dangling-link) ln -s "$WORK/nowhere.lock" "$AREA/.files.bbs.lock" ;;
    link) : >"$WORK/elsewhere.lock" && ln -s "$WORK/elsewhere.lock" "$AREA/.files.bbs.lock" ;;
    FIFO) mkfifo "$AREA/.files.bbs.lock" ;;
  esac
  holder=
  if [ $kind = directory ]; then
    rm -f "$WORK/held"
    (flock "$AREA/.files.bbs.lock" sh -c ': >"$1"; sleep 3' sh "$WORK/held") &
    holder=$!
    for _ in $(seq 200); do [ -e "$WORK/held" ] && break; sleep 0.05; done
  fi
  before=$(files_sum)
  for mode in "" -i; do
    (cd "$AREA" && timeout 60 "$BIN/lomarix" $mode >"$WORK/stdout" 2>&1)
    RC=$?
    expect_rc 1
    expect_stdout "${BANNER}files.bbs is in use by another run (lock .files.bbs.lock); nothing was changed"$'\n'
  done
  [ "$(files_sum)" = "$before" ] || fail "$kind: the area was changed"
  [ -n "$holder" ] && wait "$holder"
  rm -rf "$AREA/.files.bbs.lock"
done

# The lock file is named after the list in lower case and lives beside it, also for a list in
# another directory; it is hidden, so it is never listed.
mkdir "$WORK/lists"
config "BBSFILE=$WORK/lists/AREA1.BBS" LOCKWAIT=0
(flock "$WORK/lists/.area1.bbs.lock" sh -c ': >"$1"; sleep 2' sh "$WORK/held2") &
holder=$!
for _ in $(seq 200); do [ -e "$WORK/held2" ] && break; sleep 0.05; done
run_lomarix
expect_rc 1
expect_stdout "${BANNER}$WORK/lists/AREA1.BBS is in use by another run (lock $WORK/lists/.area1.bbs.lock); nothing was changed"$'\n'
expect_missing "$WORK/lists/AREA1.BBS"
wait "$holder"
grep -q "lock" "$AREA/files.bbs" && fail "the lock file was listed"

finish
