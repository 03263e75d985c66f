# LONGNAMES=Y: today's upload names are listed whole, a name holding a blank in double quotes,
# the columns after a long name following it after one blank; the previous list, the add mode
# and the index mode read such entries back, so that runs in a row change nothing.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip 7z unzip

N13=$(printf 'n%.0s' $(seq 13))
N64=$(printf 'm%.0s' $(seq 60)).txt
N255=$(printf 'k%.0s' $(seq 251)).dat
mkdir -p "$WORK/src"
make_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  printf 'Fire burn\r\n  level one\r\n' >"$WORK/src/file_id.diz"
  (cd "$WORK/src" && 7z a -bd "$AREA/fireburn-001.7z" file_id.diz >/dev/null)
  printf 'Some game of 1997\r\n' >"$WORK/src/file_id.diz"
  (cd "$WORK/src" && zip -q "$AREA/Some Game (1997).zip" file_id.diz)
  printf 'Blank in the name\r\n' >"$WORK/src/file_id.diz"
  (cd "$WORK/src" && zip -q "$AREA/a b.zip" file_id.diz)
  for name in "$N13" "$N64" "$N255" 'say"hi".txt' "$(printf 'ctl\001.txt')" short.txt; do
    printf 'x' >"$AREA/$name"
  done
  touch -d '2026-12-24 10:00' "$AREA"/*
}
config() {
  write_config <<CFG
SORTFILES=Y
EXCEPTFILE=FILES.*,.LOMARIX.RPT
REPORTFILE=.lomarix.rpt
BUILTINREAD=Y
$1
ARCHIVE=ZIP
UNPACKER=/usr/bin/unzip
EXTRACT=-o -j -C -LL
PACKER=/usr/bin/zip
ADD=-j
ARCHIVE=7Z
UNPACKER=/usr/bin/7z
EXTRACT=e -y -ssc-
CFG
}

# The list itself, without columns, and the console.
make_area
config LONGNAMES=Y
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "\"a b.zip\"    Blank in the name
fireburn-001.7z Fire burn
               level one
$N255 
$N64 
$N13 
short.txt    
\"Some Game (1997).zip\" Some game of 1997
"
expect_stdout "${BANNER}a b.zip        Ok
ctl?.txt        skipped: name holds a quote or a control character
fireburn-001.7z Ok
$N255 
$N64 
$N13  
say\"hi\".txt     skipped: name holds a quote or a control character
short.txt      
Some Game (1997).zip Ok

 Files: 7 / dized: 3
"
grep -qx 'skipped say"hi".txt quote-or-control' "$AREA/.lomarix.rpt" || fail "no quote note"

# Three runs in a row change nothing, whatever the columns, when the old list is read back
# (OLDLISTFIRST) as when the archives are read again; the old list is read for the archives.
while IFS='|' read -r keys args; do
  SCENARIO="$keys $args"
  make_area
  config "LONGNAMES=Y"$'\n'"${keys//;/$'\n'}"
  run_lomarix $args
  expect_rc 0
  cp "$AREA/files.bbs" "$WORK/first.bbs"
  for pass in 2 3; do
    config "LONGNAMES=Y"$'\n'"${keys//;/$'\n'}"$'\nOLDLISTFIRST=Y'
    run_lomarix $args
    expect_rc 0
    expect_same_file "$WORK/first.bbs" "$AREA/files.bbs"
  done
  grep -qx 'file fireburn-001.7z old-list' "$AREA/.lomarix.rpt" || fail "the old list was not read"
  [ "$(grep -c '^dropped ' "$AREA/.lomarix.rpt")" = 0 ] || fail "entries dropped"
done <<'EOT'
|
|-sb -dy
|-sk
USERSTRING=[up];ALLIGN=40|-sb -dy
ALLIGN=20|
EOT
unset SCENARIO
# The columns keep their places where the name leaves room, else follow it after one blank.
# keys | a line of the list
while IFS='|' read -r keys line; do
  SCENARIO="$keys"
  make_area
  config "LONGNAMES=Y"$'\n'"${keys//;/$'\n'}"
  run_lomarix
  grep -qxF "$line"$'\r' "$AREA/files.bbs" || fail "no line '$line' in: $(cut -c1-70 "$AREA/files.bbs")"
done <<EOT
FILESIZE=B;FILEDATE=Y|$N64        1 24-12-2026 
FILESIZE=B;FILEDATE=Y|short.txt           1 24-12-2026 
FILESIZE=B;FILEDATE=Y|$N13        1 24-12-2026 
FILESIZE=K;USERSTRING=[up]|$N64      1K [up] 
FILESIZE=B;ALLIGN=40|$N13                        1 
FILESIZE=B;ALLIGN=40|$N64        1 
EOT
unset SCENARIO

# The index page names each file whole, with its description.
make_area
config LONGNAMES=Y
run_lomarix
use_test_template
run_lomarix -i
expect_rc 0
# (A description line keeps its line end inside the section.)
for entry in 'B[a%20b.zip|a b.zip|||%s]' 'D[Blank in the name' 'B[fireburn-001.7z|fireburn-001.7z|||%s]' \
  'D[Fire burn' 'E[level one' "B[$N255|$N255|||%s]" 'B[Some%20Game%20%281997%29.zip|Some Game (1997).zip|||%s]' \
  'D[Some game of 1997'; do
  tr -d '\r' <"$AREA/index.htm" | grep -qxF "$entry" || fail "index: no $entry"
done
[ "$(tr -d '\r' <"$AREA/index.htm" | grep -c '^B\[')" = 7 ] || fail "not 7 entries on the page"

# The UTF-8 page reads them too.
sed -i 's/^SORTFILES=Y$/SORTFILES=Y\nINDEX_CP=I/' "$BIN/lomarix.cfg"
run_lomarix -i
expect_rc 0
for entry in 'B[a%20b.zip|a b.zip|||%s]' 'B[fireburn-001.7z|fireburn-001.7z|||%s]' 'D[Fire burn' \
  'E[  level one'; do
  tr -d '\r' <"$AREA/index.htm" | grep -qxF "$entry" || fail "UTF-8 index: no $entry"
done
sed -i '/^INDEX_CP=I$/d' "$BIN/lomarix.cfg"

# The add mode puts a long entry's description into its archive.
printf 'x' >"$WORK/src/other.txt"
rm "$AREA/a b.zip" && (cd "$WORK/src" && zip -q "$AREA/a b.zip" other.txt)
run_lomarix -a
expect_rc 0
[ "$(unzip -p "$AREA/a b.zip" file_id.diz | tr -d '\r')" = 'Blank in the name' ] ||
  fail "add mode: $(unzip -l "$AREA/a b.zip")"

# Without the key the long names and the blank are skipped as before.
make_area
config LONGNAMES=N
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" $'say"hi".txt  \nshort.txt    \n'
finish
