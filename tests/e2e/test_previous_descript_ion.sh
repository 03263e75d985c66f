# descript.ion supplies the descriptions of a new area, whatever the case of its name; lines
# without a line end, cut by a zero byte or longer than 511 bytes lose nothing and glue
# nothing together.
source "$(dirname "$0")/lib.sh" "$@"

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
# list's column; nothing of it is cut off.
rm "$AREA/files.bbs"
printf 'alpha.txt First one\r\nbeta.txt 2nd one\r\ngamma.txt  Third one\r\n' >"$AREA/descript.ion"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ALPHA.TXT    First one
BETA.TXT     2nd one
DELTA.TXT    
GAMMA.TXT    Third one
"
finish
