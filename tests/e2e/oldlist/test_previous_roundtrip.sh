# A second run over an area keeps every description of the first run, in every layout of the
# list: the first run takes its descriptions from descript.ion and an archive, the second from
# the backup of the list the first one wrote.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip truncate

truncate -s 123456789 "$AREA/BIG.ISO"  # nine digits in bytes: wider than the size field
touch -d '2020-05-17 08:00' "$AREA/BIG.ISO"
head -c 123456 /dev/zero >"$AREA/GAME.EXE"
touch -d '1999-03-07 10:00' "$AREA/GAME.EXE"
printf 'some data' >"$AREA/NODESC.DAT"
touch -d '2001-12-31 23:59' "$AREA/NODESC.DAT"
printf x >"$AREA/ONE.DAT"
touch -d '1980-01-01 12:00' "$AREA/ONE.DAT"
: >"$AREA/readme.txt"
touch -d '2026-01-02 00:01' "$AREA/readme.txt"
mkdir "$WORK/diz"
printf '  Cool Zip v1.0\r\n    the best\r\n' >"$WORK/diz/file_id.diz"
(cd "$WORK/diz" && zip -q -X "$AREA/DIZ.ZIP" file_id.diz)
ZIP_SIZE=$(printf '%8s' "$(stat -c %s "$AREA/DIZ.ZIP")")
touch -d '2010-10-10 10:10' "$AREA/DIZ.ZIP"

# Descriptions in the list's own layout: an indented line, one that begins with a digit, one
# that begins like the user string, and no final newline.
printf '%s\r\n' \
  'GAME.EXE     Space game' \
  '               by somebody' \
  '             2 players' \
  'BIG.ISO      Disc image' \
  '             of the whole area' \
  'README.TXT   1999 notes' >"$WORK/descript.ion"
printf 'ONE.DAT      [free] single line' >>"$WORK/descript.ion"

# Only single-line descriptions: no continuation line shows the column.
printf '%s\r\n' 'GAME.EXE     Space game' 'ONE.DAT      [free] single line' >"$WORK/single.ion"

# Runs the program twice with the given configuration lines; the second list must be the first.
# SOURCE names the descript.ion of the first run, TEXTS what it must have copied.
SOURCE=$WORK/descript.ion
TEXTS=('Disc image' 'Cool Zip v1.0' 'the best' 'by somebody' '2 players' 'notes' 'single line')
round_trip() {
  rm -f "$AREA/files.bbs" "$AREA/files.bak"
  cp "$SOURCE" "$AREA/descript.ion"
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK,DESCRIPT.ION "$@"
  run_lomarix
  expect_rc 0
  cp "$AREA/files.bbs" "$WORK/first.bbs"
  for text in "${TEXTS[@]}"; do
    grep -q "$text" "$WORK/first.bbs" || fail "$*: the first run lost '$text'"
  done
  rm "$AREA/descript.ion"
  run_lomarix
  expect_rc 0
  expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"
  expect_missing "$AREA/files.bak"
}

round_trip
expect_file_crlf "$WORK/first.bbs" "BIG.ISO      Disc image
             of the whole area
DIZ.ZIP      Cool Zip v1.0
               the best
GAME.EXE     Space game
               by somebody
             2 players
NODESC.DAT   
ONE.DAT      [free] single line
readme.txt   1999 notes
"
expect_stdout "${BANNER}BIG.ISO        Old
DIZ.ZIP        Ok
GAME.EXE       Old
NODESC.DAT     
ONE.DAT        Old
readme.txt     Old

 Files: 6 / dized: 5
"

round_trip FILESIZE=B
expect_file_crlf "$WORK/first.bbs" "BIG.ISO      123456789 Disc image
                      of the whole area
DIZ.ZIP      $ZIP_SIZE Cool Zip v1.0
                        the best
GAME.EXE       123456 Space game
                        by somebody
                      2 players
NODESC.DAT          9 
ONE.DAT             1 [free] single line
readme.txt          0 1999 notes
"

# The user string is no part of the description, however often the list is written.
round_trip FILEDATE=Y USERSTRING=[free]
expect_file_crlf "$WORK/first.bbs" "BIG.ISO      17-05-2020 [free] Disc image
                               of the whole area
DIZ.ZIP      10-10-2010 [free] Cool Zip v1.0
                                 the best
GAME.EXE     07-03-1999 [free] Space game
                                 by somebody
                               2 players
NODESC.DAT   31-12-2001 [free] 
ONE.DAT      01-01-1980 [free] [free] single line
readme.txt   02-01-2026 [free] 1999 notes
"

round_trip FILESIZE=K FILEDATE=Y ALLIGN=40
round_trip FILESIZE=B FILEDATE=Y USERSTRING=[free] ALLIGN=20
round_trip FILESIZE=B ALLIGN=150
round_trip FILESIZE=K ALLIGN=90 DIZLEFT=Y
round_trip FILEDATE=Y USERSTRING=#1 DIZLEFT=Y

SOURCE=$WORK/single.ion
TEXTS=('Space game' 'single line')
round_trip USERSTRING=[free]
expect_file_crlf "$WORK/first.bbs" "BIG.ISO      [free] 
DIZ.ZIP      [free] Cool Zip v1.0
                      the best
GAME.EXE     [free] Space game
NODESC.DAT   [free] 
ONE.DAT      [free] [free] single line
readme.txt   [free] 
"
rm "$AREA/DIZ.ZIP"
round_trip FILESIZE=B FILEDATE=Y USERSTRING=[free]
round_trip FILESIZE=B FILEDATE=Y ALLIGN=14
round_trip FILESIZE=K FILEDATE=Y USERSTRING=[free] ALLIGN=150
finish
