#!/usr/bin/env bash
# lomarix.exe lists an area under Wine: upper-case names as on DOS, the description from an
# archive (a stand-in unpacker named without .EXE) and from the old list, hidden files and
# directories left out, a long name reported, the private directory under %TEMP% removed.
source "$(dirname "$0")/lib.sh" "$@"

printf '== FILE_ID.DIZ\nSpace game v1\n  for Windows\n' >"$AREA/Game.zip"
printf 'readme\n' >"$AREA/readme.txt"
printf 'secret\n' >"$AREA/notes.txt"
printf 'long\n' >"$AREA/long name here.txt"
mkdir "$AREA/Subdir"
printf 'README.TXT    Read me first\r\nGAME.ZIP      Old text\r\n' >"$AREA/files.bbs"
(cd "$AREA" && wine attrib +h notes.txt >/dev/null 2>&1)
touch -d '2024-11-30 12:00' "$AREA/Game.zip" "$AREA/readme.txt"

write_config <<CFG
ARCHIVE=ZIP
UNPACKER=$(winpath "$BIN")\\StandIn
EXTRACT=x
FILESIZE=B
FILEDATE=Y
SORTFILES=Y
EXCEPTFILE=FILES.BBS,FILES.BAK
CFG

before=$(temp_dirs)
run_lomarix -dy
expect_rc 0
expect_stdout "$BANNER"'GAME.ZIP       Ok
LONG NAME HERE.TXT skipped: name longer than 12 characters
README.TXT     Old

 Files: 2 / dized: 2
'
expect_file_crlf "$AREA/files.bbs" 'GAME.ZIP           43 30-11-2024 Space game v1
                                   for Windows
README.TXT          7 30-11-2024 Read me first
'
expect_no_file "$AREA/files.bak"
[ "$(temp_dirs)" = "$before" ] || fail "a private directory is left under %TEMP%: $(temp_dirs)"
# The archive's full path is one argument; the member is asked for as configured.
expect_file_exact "$WORK/standin.log" "argc=4
[x]
[$(winpath "$AREA")\\GAME.ZIP]
[file_id.diz]
"
finish
