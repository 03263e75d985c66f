# Descriptions from description files of configured types: markers, terminators, line limit,
# group members, Ctrl-Z; and a run over real file_id.diz files listed as a .DIZ type.
source "$(dirname "$0")/lib.sh" "$@"

printf 'Some header\r\nDESCRIPTION: A great game\r\n  with two\t\tlines\r\n\r\nmore [END] junk\r\nnot this\r\n' \
  >"$AREA/GAME.TXT"
printf 'Description:\nline one\n   -----\nline two\n' >"$AREA/INFO.NFO"
printf 'no marker in here\n' >"$AREA/NOTES.TXT"
printf 'description x\n\032\nhidden\n' >"$AREA/ZED.NFO"
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* TERMINATOR=- F_EXT=txt,nfo F_BEGIN=Description \
  'F_END=[end]' F_SIZE=3
run_lomarix
expect_rc 0
expect_stdout "${BANNER}GAME.TXT       Ok
INFO.NFO       Ok
NOTES.TXT      
ZED.NFO        Ok

 Files: 4 / dized: 3
"
indent='             '
expect_file_crlf "$AREA/files.bbs" "GAME.TXT     A great game
$indent  with two              lines
${indent}more 
INFO.NFO     line one
NOTES.TXT    
ZED.NFO      x
"

# The line limit: F_SIZE 2 keeps two lines of GAME.TXT.
rm "$AREA/files.bbs"
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* F_EXT=TXT F_BEGIN=Description F_SIZE=2
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "GAME.TXT     A great game
$indent  with two              lines
INFO.NFO     
NOTES.TXT    
ZED.NFO      
"

# Real description files (CR LF and LF, trailing blanks, no final line end, Ctrl-Z, tabs, blank
# lines, more than 25 lines, dashed rules that end a description once it has begun).
rm -f "$AREA"/*
corpus=$SOURCE_DIR/tests/data/corpus/diz
for n in 001 002 006 013 022 032 036 037 040; do cp "$corpus/${n}_"*.diz "$AREA/C$n.DIZ"; done
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* TERMINATOR=- F_EXT=DIZ
run_lomarix
expect_rc 0
expect_stdout "${BANNER}C001.DIZ       Ok
C002.DIZ       Ok
C006.DIZ       Ok
C013.DIZ       Ok
C022.DIZ       Ok
C032.DIZ       Ok
C036.DIZ       Ok
C037.DIZ       Ok
C040.DIZ       Ok

 Files: 9 / dized: 9
"
expect_same_file "$SOURCE_DIR/tests/e2e/data/list_corpus.bbs" "$AREA/files.bbs"
# What every reader of the list relies on: CR LF everywhere, no empty line, no Ctrl-Z.
if LC_ALL=C grep -qa $'\032' "$AREA/files.bbs"; then fail "a Ctrl-Z was copied into the list"; fi
if LC_ALL=C grep -qav $'\r$' "$AREA/files.bbs"; then fail "a line does not end in CR LF"; fi
if LC_ALL=C grep -qa $'^\r$' "$AREA/files.bbs"; then fail "the list holds an empty line"; fi

finish
