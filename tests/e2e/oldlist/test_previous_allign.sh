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
# Without continuation lines ALLIGN alone gives the column. An entry written further left
# (another program, another layout, a line typed in by hand) whose text the column would cut
# in a word, or that ends before it, is read from where its text starts; the list written
# then reads back unchanged. Entries of the layout configured now, one whose column falls on
# the blank behind another layout's user string, and one whose line ends in that blank, read
# at the column as before.
# configuration | old list | list written (the area holds A.DAT to D.DAT, 7 bytes each)
cases=(
  "ALLIGN=30|A.DAT        Space game of the year
B.DAT        Disk tools
D.DAT|A.DAT                        Space game of the year
B.DAT                        Disk tools
C.DAT                        
D.DAT                        
"
  # A list this program wrote with ALLIGN=30, read with ALLIGN=40.
  "ALLIGN=40|A.DAT                        Space adventure game
B.DAT                        Tools
C.DAT                        |A.DAT                                  Space adventure game
B.DAT                                  Tools
C.DAT                                  
D.DAT                                  
"
  # Sizes and dates of another layout stay out.
  "FILESIZE=K ALLIGN=40|A.DAT           12345 07-03-1999 Adventure game of the year
B.DAT             123 01-02-1998 Tools
C.DAT             123 01-02-1998 |A.DAT                               1K Adventure game of the year
B.DAT                               1K Tools
C.DAT                               1K 
D.DAT                               1K 
"
  # One entry typed in by hand into a list of the layout configured now.
  "FILESIZE=B FILEDATE=Y ALLIGN=40|A.DAT        Typed in by hand
B.DAT                     7 07-03-1999 2 players
C.DAT                     7 07-03-1999 |A.DAT                     7 07-03-1999 Typed in by hand
B.DAT                     7 07-03-1999 2 players
C.DAT                     7 07-03-1999 
D.DAT                     7 07-03-1999 
"
  "ALLIGN=20|A.DAT        [FREE] Alpha text
B.DAT        [FREE] Beta
C.DAT        [FREE] |A.DAT              Alpha text
B.DAT              Beta
C.DAT              
D.DAT              
"
)
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' config old list < <(printf '%s' "$case")
  SCENARIO="$config, $(head -1 <<<"$old")"
  make_dated_area "$old"
  # shellcheck disable=SC2086
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK $config
  expect_list_twice "$list"
done
unset SCENARIO
finish
