#!/usr/bin/env bash
# Ctrl-C (Wine turns SIGINT into the console's Ctrl-C) while an unpacker runs: the program
# ends the unpacker and what it started, removes its private directory under %TEMP% and ends
# with a failure code at once, without waiting for the time limit.
source "$(dirname "$0")/lib.sh" "$@"

printf 'x\n' >"$AREA/GAME.ZIP"
write_sleeper_config 60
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
expect_no_sleepers
[ "$(temp_dirs)" = "$before" ] || fail "a private directory is left under %TEMP%: $(temp_dirs)"
[ -s "$WORK/stderr" ] && fail "standard error is not empty: $(head -c 200 "$WORK/stderr")"
finish
