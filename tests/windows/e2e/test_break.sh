#!/usr/bin/env bash
# Ctrl-C (Wine turns SIGINT into the console's Ctrl-C) while an unpacker runs: the program
# ends the unpacker and what it started, removes its private directory under %TEMP% and ends
# with a failure code at once, without waiting for the time limit.
source "$(dirname "$0")/lib.sh" "$@"

printf 'x\n' >"$AREA/GAME.ZIP"
write_config <<CFG
TIMELIMIT=60
ARCHIVE=ZIP
UNPACKER=$(winpath "$BIN")\\standin.exe
EXTRACT=sleep spawn
CFG
sleepers() { ps -eo args | grep -c '[s]tandin.exe sleep'; }
before=$(temp_dirs)
(cd "$AREA" && exec wine "$BIN/lomarix.exe" >"$WORK/stdout" 2>"$WORK/stderr") &
program=$!
for _ in $(seq 100); do
  [ "$(sleepers)" = 2 ] && break
  sleep 0.1
done
[ "$(sleepers)" = 2 ] || fail "the stand-in unpacker did not start"
start=$(date +%s)
kill -INT "$program"
wait "$program"
RC=$?
took=$(( $(date +%s) - start ))
[ "$RC" != 0 ] || fail "exit code 0 after Ctrl-C"
grep -q 'Files:' "$WORK/stdout" && fail "the run went on after Ctrl-C: $(cat "$WORK/stdout")"
[ "$took" -lt 10 ] || fail "the program took $took s to end"
sleep 1
[ "$(sleepers)" = 0 ] || fail "a stand-in still runs: $(ps -eo pid,args | grep '[s]tandin.exe')"
[ "$(temp_dirs)" = "$before" ] || fail "a private directory is left under %TEMP%: $(temp_dirs)"
[ -s "$WORK/stderr" ] && fail "standard error is not empty: $(head -c 200 "$WORK/stderr")"
finish
