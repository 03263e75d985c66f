# Descriptions from description files of configured types: markers, terminators, line limit,
# group members, Ctrl-Z; and a run over real file_id.diz files listed as a .DIZ type.
source "$(dirname "$0")/../lib.sh" "$@"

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

# Texts of other editors: CR-only line ends (old Mac) and UTF-16 with its byte order mark
# (Windows Notepad), in zips and as a configured type, read by the built-in reader and by
# unzip, with and without workers. UTF-16 becomes the list's code page as INDEX_CP gives it
# (W: 866, I: 437), or ASCII with '?' for the rest when it gives none.
if command -v zip >/dev/null && command -v iconv >/dev/null; then
  rm -f "$AREA"/* && mkdir -p "$WORK/diz"
  utf16() { printf '\xff\xfe' && printf "$1" | iconv -f UTF-8 -t UTF-16LE; }
  zip_diz() { (cd "$WORK/diz" && rm -f "$AREA/$1" && zip -q -X "$AREA/$1" file_id.diz); }
  printf 'Mac game\rSecond line\r' >"$WORK/diz/file_id.diz" && zip_diz MAC.ZIP
  WINDOWS='Windows game\r\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 caf\xc3\xa9\r\n'
  utf16 "$WINDOWS" >"$WORK/diz/file_id.diz" && zip_diz UTF16LE.ZIP
  { printf '\xfe\xff' && printf 'Big-endian game\r\n' | iconv -f UTF-8 -t UTF-16BE; } \
    >"$WORK/diz/file_id.diz" && zip_diz UTF16BE.ZIP
  printf 'Notes\rmore notes\r' >"$AREA/NOTES.NFO"
  utf16 "$WINDOWS" >"$AREA/UTF16.NFO"
  # BUILTINREAD | WORKERS | INDEX_CP | how the Cyrillic word and the e with an acute come out
  while IFS='|' read -r builtin workers cp word e; do
    # Against lomarix.exe under Wine (tests/windows) no POSIX unzip can run.
    [ "$builtin" = N ] && [ "${LOMARIX_E2E_SYSTEM:-}" = windows ] && continue
    printf -v word '%b' "$word" && printf -v e '%b' "$e"
    rm -f "$AREA"/files.*
    write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* "BUILTINREAD=$builtin" "WORKERS=$workers" \
      "INDEX_CP=$cp" F_EXT=NFO
    run_lomarix
    expect_rc 0
    expect_file_crlf "$AREA/files.bbs" "MAC.ZIP      Mac game
             Second line
NOTES.NFO    Notes
             more notes
UTF16.NFO    Windows game
             $word caf$e
UTF16BE.ZIP  Big-endian game
UTF16LE.ZIP  Windows game
             $word caf$e
"
  done <<'ROWS'
Y|1|W|\x8f\xe0\xa8\xa2\xa5\xe2|?
N|4|W|\x8f\xe0\xa8\xa2\xa5\xe2|?
Y|4|I|??????|\x82
N|1|N|??????|?
ROWS
else
  echo "zip or iconv missing: the other editors' texts are not run"
fi

finish
