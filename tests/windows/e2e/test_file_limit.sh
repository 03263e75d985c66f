#!/usr/bin/env bash
# An unpacker that writes past the limit for one file (64 MiB) is stopped, what it wrote is
# deleted unread, and the next description name is tried: Windows has no such limit of its
# own, so the program watches the files of the temporary directory while the unpacker runs.
source "$(dirname "$0")/lib.sh" "$@"

printf '== DESC.SDI\nThe real one\n' >"$AREA/GAME.ZIP"
write_config <<CFG
TMPDIR=$(winpath "$WORK/tmp")
ALTDIZ=desc.sdi
ARCHIVE=ZIP
UNPACKER=$(winpath "$BIN")\\standin.exe
EXTRACT=fill
EXCEPTFILE=FILES.BBS
CFG
mkdir "$WORK/tmp"
# file_id.diz is filled without end; desc.sdi too, so nothing is found, but each is cut.
run_lomarix
expect_rc 0
expect_stdout "$BANNER"'GAME.ZIP       

 Files: 1 / dized: 0
'
grep -q filled "$WORK/standin.log" && fail "an unpacker wrote its whole 256 MiB"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "left in TMPDIR: $(ls -l "$WORK/tmp")"
finish
