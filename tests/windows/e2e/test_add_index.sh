#!/usr/bin/env bash
# The add and index modes of lomarix.exe under Wine: -a puts the list's description into the
# archive that lacks one with a stand-in packer (run in the private directory under %TEMP%,
# the archive's full path one argument), leaves the other alone; a packer that cuts the
# archive and fails leaves it as it was; -i writes index.htm and replaces it.
source "$(dirname "$0")/lib.sh" "$@"

# A real ZIP archive, whose members the program lists before and after the packer ran; and
# one in the stand-in's text, which its unpacker reads and which no packer may touch.
mkdir -p "$WORK/src"
printf 'hello\n' >"$WORK/src/README.TXT"
(cd "$WORK/src" && zip -q -X "$AREA/game.zip" README.TXT)
printf '== FILE_ID.DIZ\nOld one\n' >"$AREA/Old.zip"
cp "$AREA/Old.zip" "$WORK/Old.zip.before"
printf 'GAME.ZIP      Space game v1\r\n               for Windows\r\nOLD.ZIP       Text of the list\r\n' \
  >"$AREA/files.bbs"
tool=$(winpath "$BIN")\\standin.exe
write_config <<CFG
ARCHIVE=ZIP
UNPACKER=$tool
EXTRACT=x
PACKER=$tool
ADD=a
CFG

before=$(temp_dirs)
run_lomarix -a
expect_rc 0
expect_stdout "$BANNER"'Add diz mode:
Auto allign=15
GAME.ZIP       Add Ok
OLD.ZIP        Ok

Description added: 1
'
[ "$(unzip -Z1 "$AREA/game.zip" | tr '\n' ' ')" = "README.TXT file_id.diz " ] ||
  fail "game.zip holds $(unzip -Z1 "$AREA/game.zip")"
expect_file_exact <(unzip -p "$AREA/game.zip" file_id.diz) $'Space game v1\r\n for Windows\r\n'
cmp -s "$WORK/Old.zip.before" "$AREA/Old.zip" || fail "Old.zip was changed"
[ "$(temp_dirs)" = "$before" ] || fail "a private directory is left under %TEMP%: $(temp_dirs)"
# The packer's argument vector: its ADD words, the archive's full path, the member.
area=$(winpath "$AREA")
grep -F -x -A3 'argc=4' "$WORK/standin.log" | grep -q -F -x "[$area\\GAME.ZIP]" ||
  fail "packer arguments: $(cat "$WORK/standin.log")"

# A packer that cuts the archive and fails: the copy made before it ran is put back.
cp "$AREA/game.zip" "$WORK/game.zip.before"
sed -i 's/^ADD=a$/ADD=break/' "$BIN/lomarix.cfg"
run_lomarix -f
expect_rc 0
expect_stdout "$BANNER"'Add diz mode:
Auto allign=15
GAME.ZIP       Add  Archiver error
OLD.ZIP        Add  Archiver error

Description added: 0
'
cmp -s "$WORK/game.zip.before" "$AREA/game.zip" || fail "game.zip was not put back"
cmp -s "$WORK/Old.zip.before" "$AREA/Old.zip" || fail "Old.zip was not put back"
[ "$(temp_dirs)" = "$before" ] || fail "a private directory is left under %TEMP%: $(temp_dirs)"

run_lomarix -i
expect_rc 0
expect_stdout "$BANNER"'Create index.htm:
Auto allign=15

Description exported: 2
'
head -n 1 "$AREA/index.htm" | grep -q '^<!-- Created by Lomarix -->' || fail "index.htm head"
grep -q 'GAME.ZIP' "$AREA/index.htm" || fail "index.htm lacks GAME.ZIP"
grep -q 'Text of the list' "$AREA/index.htm" || fail "index.htm lacks the description"

# A second run replaces the page through a hidden file beside it, which does not stay.
printf 'GAME.ZIP      Space game v2\r\n' >"$AREA/files.bbs"
run_lomarix -i
expect_rc 0
grep -q 'Space game v2' "$AREA/index.htm" || fail "index.htm was not replaced"
left=$(find "$AREA" -name '.index.htm.*')
[ -z "$left" ] || fail "hidden files left beside the page: $left"
finish
