# With ALLIGN set, the old list's continuation lines give the column its descriptions are read
# from, also where its entry lines carry size and user-string columns of another layout: these
# never reach the description. A list of the program's own layout whose continuation lines are
# all indented keeps its first lines whole.
source "$(dirname "$0")/../lib.sh" "$@"

: >"$AREA/GAME.EXE"
: >"$AREA/TOOLS.COM"

for allign in 14 150; do
  # Another program's layout: a size and a "*" column, descriptions from column 23.
  printf '%s\r\n' \
    'GAME.EXE          2K * viewer for DOS' \
    '                       shows pictures' \
    'TOOLS.COM        15K * disk tools' >"$AREA/files.bbs"
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK "ALLIGN=$allign"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}GAME.EXE       Old
TOOLS.COM      Old

 Files: 2 / dized: 2
"
  expect_file_crlf "$AREA/files.bbs" "GAME.EXE     viewer for DOS
             shows pictures
TOOLS.COM    disk tools
"
  cp "$AREA/files.bbs" "$WORK/first.bbs"
  run_lomarix
  expect_rc 0
  expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"
done

# A centred file_id.diz as this program writes it with ALLIGN 30: every continuation line is
# indented, so they give column 32; the entry lines still keep their first letters.
printf '%s\r\n' \
  'GAME.EXE                     Super Game v2' \
  '                               for DOS' \
  'TOOLS.COM                    Disk Tools' \
  '                                by somebody' >"$AREA/files.bbs"
cp "$AREA/files.bbs" "$WORK/first.bbs"
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK ALLIGN=30
run_lomarix
expect_rc 0
expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"
finish
