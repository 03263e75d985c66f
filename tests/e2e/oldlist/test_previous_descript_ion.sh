# descript.ion supplies the descriptions of a new area, whatever the case of its name; lines
# without a line end, cut by a zero byte or longer than 511 bytes lose nothing and glue
# nothing together.
source "$(dirname "$0")/../lib.sh" "$@"

for name in ALPHA.TXT BETA.TXT GAMMA.TXT DELTA.TXT; do : >"$AREA/$name"; done
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK,DESCRIPT.ION

# Copied from DOS: upper-case name, CR LF, and the last line without its line end.
printf 'ALPHA.TXT    First\r\n             more of it\r\nbeta.txt     Second\r\n             last line' \
  >"$AREA/DESCRIPT.ION"
run_lomarix
expect_rc 0
expect_stdout "${BANNER}ALPHA.TXT      Old
BETA.TXT       Old
DELTA.TXT      
GAMMA.TXT      

 Files: 4 / dized: 2
"
expect_file_crlf "$AREA/files.bbs" "ALPHA.TXT    First
             more of it
BETA.TXT     Second
             last line
DELTA.TXT    
GAMMA.TXT    
"
# The list is now the previous list: the same again.
cp "$AREA/files.bbs" "$WORK/first.bbs"
rm "$AREA/DESCRIPT.ION"
run_lomarix
expect_rc 0
expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"

# A zero byte cuts its line; a description line of 600 bytes is copied whole, and the byte
# after its first 511 does not start an entry of its own.
rm "$AREA/files.bbs"
LONG="$(printf 'L%.0s' $(seq 1 498))DELTA.TXT tail of the long line"
printf 'alpha.txt    cut\000hidden\nGAMMA.TXT    %s\n             after the long line\nDELTA.TXT    Fourth' \
  "$LONG" >"$AREA/descript.ion"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ALPHA.TXT    cut
BETA.TXT     
DELTA.TXT    Fourth
GAMMA.TXT    $LONG
             after the long line
"
cp "$AREA/files.bbs" "$WORK/first.bbs"
rm "$AREA/descript.ion"
run_lomarix
expect_rc 0
expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"

# As DOS shells write it: the name, one blank and the description, which starts before the
# list's column; nothing of it is cut off, also where it begins with digits. A list line of that
# shape with a size and a date keeps them as text: they cannot be told from a description.
rm "$AREA/files.bbs"
printf '%s\r\n' 'alpha.txt First one' 'beta.txt 2nd one' 'gamma.txt  Third one' \
  'delta.txt 12345 07-03-1999 the text' >"$AREA/descript.ion"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ALPHA.TXT    First one
BETA.TXT     2nd one
DELTA.TXT    12345 07-03-1999 the text
GAMMA.TXT    Third one
"

# A descript.ion from a file manager that quotes every name, CR LF: the names inside the
# quotes find their entries. A name too long for the list has none to give.
rm -f "$AREA"/*
for name in addpath.cmd addpath.js browse.btm ccd.cmd lnk.py new.cmd x.cmd; do
  : >"$AREA/$name"
done
cp "$SOURCE_DIR/tests/data/corpus/ion/005_stuaxo_batch-flow.ion" "$AREA/DESCRIPT.ION"
run_lomarix
expect_rc 0
expect_stdout "${BANNER}addpath.cmd    Old
addpath.js     Old
browse.btm     Old
ccd.cmd        Old
lnk.py         Old
new.cmd        
x.cmd          Old

 Files: 7 / dized: 6
"
expect_file_crlf "$AREA/files.bbs" "addpath.cmd  Add a path to the system path
addpath.js   Used by addpath.cmd
browse.btm   Browse directories using a text interface
ccd.cmd      Copy Current Directory to clipboard
lnk.py       Used by lnk.cmd
new.cmd      
x.cmd        Exit the command prompt
"
cp "$AREA/files.bbs" "$WORK/first.bbs"
rm "$AREA/DESCRIPT.ION"
run_lomarix
expect_rc 0
expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"

# A backup this program did not make (an upload, in any letter case) never replaces the
# sysop's descript.ion or list; it is left as it is. Each row: the stray backup's name,
# whether the mark of a cut run lies there, the list (or "-" for none), the note on the
# console and the description the new list shows.
rm -f "$AREA"/* "$AREA"/.files.bbs.incomplete
: >"$AREA/GAME.ZIP"
FORGED=$'GAME.ZIP     Forged by an upload\r\n'
SYSOP_LIST=$'GAME.ZIP     From the sysop\'s list\r\n'
while IFS='|' read -r stray mark list note text; do
  rm -f "$AREA"/[Ff][Ii][Ll][Ee][Ss].* "$AREA/.files.bbs.incomplete"
  printf 'GAME.ZIP From descript.ion\r\n' >"$AREA/descript.ion"
  printf '%s' "$FORGED" >"$AREA/$stray"
  [ "$mark" = marked ] && : >"$AREA/.files.bbs.incomplete"
  [ "$list" = - ] || printf '%s' "$SYSOP_LIST" >"$AREA/$list"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}${note:+$note$'\n'}GAME.ZIP       Old

 Files: 1 / dized: 1
"
  expect_file_crlf "$AREA/files.bbs" "GAME.ZIP     $text"$'\n'
  expect_file "$AREA/$stray" "$FORGED"
done <<'ROWS'
FILES.BAK|unmarked|-|files.bbs is missing; the old descriptions come from descript.ion, not from FILES.BAK|From descript.ion
files.bak|unmarked|-|files.bbs is missing; the old descriptions come from descript.ion, not from files.bak|From descript.ion
Files.Bak|marked|-|files.bbs is missing; the old descriptions come from descript.ion, not from Files.Bak|From descript.ion
FILES.BAK|marked|files.bbs||From the sysop's list
ROWS
finish
