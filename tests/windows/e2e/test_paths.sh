#!/usr/bin/env bash
# Windows paths as the DOS rules have them: drive letters, '\', blanks and any letter case in
# TMPDIR, BBSFILE and the unpacker's path; the outside test ignores case; the unpacker gets
# its arguments (blanks, quotes, backslashes) unchanged, is tried with .EXE and is never
# looked for on the command path.
source "$(dirname "$0")/lib.sh" "$@"

# TMPDIR and BBSFILE are one word each, so the blanks are in the area of the second run, the
# unpacker's path and a description name.
AREA=$WORK/MyArea
mkdir -p "$AREA" "$WORK/Bin Dir" "$WORK/TmpDir" "$WORK/Lists"
cp "$BIN/standin.exe" "$WORK/Bin Dir/standin.exe"
lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }
area=$(winpath "$AREA")
printf '== DESC.SDI\nFrom the sdi\n' >"$AREA/Game.zip"
printf 'readme\n' >"$AREA/Readme.txt"
OLD_LIST=$'README.TXT    Old readme\r\n'
printf '%s' "$OLD_LIST" >"$AREA/files.bbs"

config() {
  write_config <<CFG
TMPDIR=$(lower "$(winpath "$WORK/TmpDir")")\\
BBSFILE=$1
ARCHIVE=ZIP
UNPACKER=$2
EXTRACT=x -p"a\\b"
ALTDIZ=say "hi" \\x\\
ALTDIZ=desc.sdi
HIDESTDOUT=${3:-Y}
CREATEBAKDESC=Y
EXCEPTFILE=FILES.*
CFG
}

# The list named in lower case lies inside the area: it becomes files.bak and is read.
config "$(lower "$area")\\files.bbs" "$(winpath "$WORK/Bin Dir")\\STANDIN"
run_lomarix
expect_rc 0
expect_stdout "$BANNER"'GAME.ZIP       Ok
README.TXT     Old

 Files: 2 / dized: 2
'
expect_file_crlf "$AREA/files.bbs" 'GAME.ZIP     From the sdi
README.TXT   Old readme
'
expect_file_exact "$AREA/files.bak" "$OLD_LIST"
# One run per description name, each argument as configured or as the file system has it.
for member in 'file_id.diz' 'say "hi" \x\' 'desc.sdi'; do
  printf 'argc=5\n[x]\n[-p"a\\b"]\n[%s\\GAME.ZIP]\n[%s]\n' "$area" "$member"
done >"$WORK/expected.log"
cmp -s "$WORK/expected.log" "$WORK/standin.log" ||
  fail "unpacker arguments: $(diff "$WORK/expected.log" "$WORK/standin.log")"
ls "$WORK/TmpDir" | grep -q . && fail "TMPDIR is not empty: $(ls "$WORK/TmpDir")"

# A list on another path lies outside: overwritten without a backup, the descriptions from
# the area's own files.bbs. What the unpacker prints shows with HIDESTDOUT=N.
mkdir "$WORK/My Area"
cp "$AREA/Game.zip" "$AREA/files.bbs" "$WORK/My Area/"
printf 'GAME.ZIP      Not this one\r\n' >"$WORK/Lists/AREA1.BBS"
config "$(winpath "$WORK/Lists")\\area1.bbs" "$(winpath "$WORK/Bin Dir")\\standin.exe" N
rm "$WORK/standin.log"
RUN_DIR="$WORK/My Area" run_lomarix
expect_rc 0
expect_file_crlf "$WORK/Lists/AREA1.BBS" 'GAME.ZIP     From the sdi
'
expect_no_file "$WORK/Lists/AREA1.BAK"
grep -q 'standin says hello' "$WORK/stdout" || fail "the unpacker's output is not shown"
grep -q -F -x "[$(winpath "$WORK/My Area")\\GAME.ZIP]" "$WORK/standin.log" ||
  fail "the archive's path with a blank: $(cat "$WORK/standin.log")"

# No search of the command path: cmd is in C:\windows\system32, but not where it is named.
config "files.bbs" "cmd"
run_lomarix
expect_rc 0
expect_stdout "$BANNER"'GAME.ZIP        Archiver errorOld
README.TXT     Old

 Files: 2 / dized: 2
'
finish
