#!/usr/bin/env bash
# lomarix.exe lists an area under Wine: upper-case names as on DOS, the description from an
# archive (a stand-in unpacker named without .EXE) and from the old list, hidden files and
# directories left out, a long name reported, the private directory under %TEMP% removed.
source "$(dirname "$0")/lib.sh" "$@"

printf '== FILE_ID.DIZ\nSpace game v1\n  for Windows\n' >"$AREA/Game.zip"
printf 'readme\n' >"$AREA/readme.txt"
printf '== file_id.diz\nBrackets\n' >"$AREA/q[2].zip"
printf 'secret\n' >"$AREA/notes.txt"
printf 'long\n' >"$AREA/long name here.txt"
mkdir "$AREA/Subdir"
printf 'README.TXT    Read me first\r\nGAME.ZIP      Old text\r\n' >"$AREA/files.bbs"
(cd "$AREA" && wine attrib +h notes.txt >/dev/null 2>&1)
touch -d '2024-11-30 12:00' "$AREA/Game.zip" "$AREA/readme.txt" "$AREA/q[2].zip"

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
Q[2].ZIP       Ok
README.TXT     Old

 Files: 3 / dized: 3
'
expect_file_crlf "$AREA/files.bbs" 'GAME.ZIP           43 30-11-2024 Space game v1
                                   for Windows
Q[2].ZIP           24 30-11-2024 Brackets
README.TXT          7 30-11-2024 Read me first
'
expect_no_file "$AREA/files.bak"
[ "$(temp_dirs)" = "$before" ] || fail "a private directory is left under %TEMP%: $(temp_dirs)"
# The archive's full path is one argument; the member is asked for as configured. A name
# with wildcard characters reaches the unpacker as a link without them.
head -n 4 "$WORK/standin.log" >"$WORK/game.log"
expect_file_exact "$WORK/game.log" "argc=4
[x]
[$(winpath "$AREA")\\GAME.ZIP]
[file_id.diz]
"
sed -n 7p "$WORK/standin.log" | grep -q -x '\[C:\\users\\.*\\Temp\\lomarix\.[0-9a-f]*\\-archive\.ZIP\]' ||
  fail "the bracket archive's path: $(cat "$WORK/standin.log")"
finish
