#!/usr/bin/env bash
# The Windows configuration that the build puts beside lomarix.exe is read without an error,
# and a configuration from Linux that turns the built-in reader on works the same on Windows:
# what the reader cannot open goes to the unpacker.
source "$(dirname "$0")/lib.sh" "$@"

cp "$(dirname "$LOMARIX_EXE")/lomarix.cfg" "$BIN/lomarix.cfg"
grep -q 'Program Files\\7-Zip\\7z.exe' "$BIN/lomarix.cfg" || fail "not the Windows configuration"
run_lomarix -h
expect_rc 0
expect_stdout "$BANNER"' Usage: Lomarix.exe [keys]
default   - create filelist (default)
-i        - create index.htm from files.bbs
-a        - add diz to archive
-f        - force add diz to archive
-s[b/k/n] - add file size
-d[y/n]   - add file date
'

printf '== FILE_ID.DIZ\nFrom the unpacker\n' >"$AREA/GAME.ZIP"
write_config <<CFG
BUILTINREAD=Y
ARCHIVE=ZIP
UNPACKER=$(winpath "$BIN")\\standin.exe
EXTRACT=x
CFG
run_lomarix
expect_rc 0
# The built-in reader cannot open the stand-in's text, so its unpacker reads it.
expect_stdout "$BANNER"'FILES.BBS      
GAME.ZIP       Ok

 Files: 2 / dized: 1
'
finish
