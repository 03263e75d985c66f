#!/usr/bin/env bash
# An unpacker that outlives TIMELIMIT is ended together with the copy of itself it started:
# the job object takes both, and the run goes on at once.
source "$(dirname "$0")/lib.sh" "$@"

printf '== FILE_ID.DIZ\nNever read\n' >"$AREA/GAME.ZIP"
write_sleeper_config 1 EXCEPTFILE=FILES.BBS
start=$(date +%s)
run_lomarix
took=$(( $(date +%s) - start ))
expect_rc 0
expect_stdout "$BANNER"'GAME.ZIP        Archiver stopped after 1 s

 Files: 1 / dized: 0
'
[ "$took" -lt 15 ] || fail "the run took $took s"
expect_no_sleepers
finish
