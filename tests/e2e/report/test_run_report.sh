# The run report (REPORTFILE=): over an area copied from a DOS board (FILES.BBS, the corpus's
# list, upper-case names and members, most old files gone) it names where each description
# came from, the archiver error of a mistyped unpacker, the skipped names and every old entry
# that the new list dropped, with its text; the console and the list are those of a run without it. A report
# that cannot be written stops the run before anything is touched, or says so at the end.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip arj

corpus=$SOURCE_DIR/tests/data/corpus/bbs/001_ogamespec_SuperHackerDocs.bbs
cp "$corpus" "$AREA/FILES.BBS"
# Eight of the old list's files are still here, with the upper-case names of a DOS copy.
for name in $(head -8 "$corpus" | cut -d' ' -f1); do
  printf 'x' >"$AREA/$(printf '%s' "$name" | tr a-z A-Z)"
done
printf 'x' >"$AREA/EGA.DOC"
mkdir "$WORK/diz" "$WORK/ans"
printf 'Game of the year\r\n' >"$WORK/diz/FILE_ID.DIZ"
printf '\033[1;33mDemo\033[0m\r\n' >"$WORK/ans/FILE_ID.ANS"
(cd "$WORK/diz" && zip -q "$AREA/GAME.ZIP" FILE_ID.DIZ && arj a -y "$AREA/TOOLS.ARJ" FILE_ID.DIZ >/dev/null)
(cd "$WORK/ans" && zip -q "$AREA/DEMO.ZIP" FILE_ID.ANS)
printf 'Sysop tools\r\n' >"$AREA/README.TXT"
printf 'x' >"$AREA/Release Notes 2024.txt"
printf 'x' >"$AREA/evil"$'\n''file X'
cp -a "$AREA" "$WORK/same"
cp -a "$AREA" "$WORK/pristine"

# The shipped configuration with the ARJ unpacker mistyped, two of its examples in use, and
# one more file kept out of the list.
sed -e '/^ARCHIVE=ARJ/,/^ADD=/ s|^UNPACKER=/usr/bin/7z$|UNPACKER=/usr/bin/7zz|' \
  -e 's|^EXCEPTFILE=.*|&,EGA.DOC|' -e 's/^;\(ALTDIZ=FILE_ID.ANS\)/\1/' \
  -e 's/^;\(F_EXT=TXT\)/\1/' -e 's/^;\(F_SIZE=5\)/\1/' "$SOURCE_DIR/lomarix.cfg" >"$WORK/base.cfg"
grep -q '^UNPACKER=/usr/bin/7zz$' "$WORK/base.cfg" || fail "the ARJ unpacker was not changed"
echo SORTFILES=Y >>"$WORK/base.cfg"
# DOS names only: the report's skipped names.
echo LONGNAMES=N >>"$WORK/base.cfg"
# The shipped report line, uncommented.
sed 's/^;\(REPORTFILE=\)/\1/' "$WORK/base.cfg" >"$BIN/lomarix.cfg"
grep -q '^REPORTFILE=.lomarix.rpt$' "$BIN/lomarix.cfg" || fail "no REPORTFILE line to uncomment"
run_lomarix
expect_rc 0
cp "$WORK/stdout" "$WORK/report.stdout"

# Each dropped entry keeps its text, escaped like a name: the old line and its line end.
dropped=$(tail -n +9 "$corpus" | perl -ne '
  my ($name) = /^(\S+)/;
  s/([\x00-\x20\x7f\\])/sprintf("\\x%02x", ord $1)/ge;
  my $why = $name eq "EGA.doc" || $name eq "files.bbs" ? "not-listed" : "gone";
  print "dropped $name $why $_\n"')
expect_file "$AREA/.lomarix.rpt" "lomarix report 1
area $AREA
list FILES.BBS
old-list FILES.bak
file 386.DOC old-list
file 386TECH.DOC old-list
file 8250.DOC old-list
file 8272.DOC old-list
file 8514.DOC old-list
file ADVDOS.DOC old-list
file ASM&DOS1.DOC old-list
file ASMNG.DOC old-list
file DEMO.ZIP archive FILE_ID.ANS
skipped evil\\x0afile\\x20X blank-or-control
file GAME.ZIP archive file_id.diz
file README.TXT description-file
skipped Release\\x20Notes\\x202024.txt long-name
file TOOLS.ARJ none
archiver-error TOOLS.ARJ file_id.diz /usr/bin/7zz
$dropped
total files 12
total dized 11
total archive 2
total description-file 1
total old-list 8
total none 1
total archiver-error 1
total time-limit 0
total no-member 0
total empty-member 0
total encrypted 0
total damaged 0
total wrong-format 0
total too-large 0
total unknown 0
total skipped 2
total dropped 123
total unreadable 0
end
"
# The index and add modes leave the report as it is.
cp "$AREA/.lomarix.rpt" "$WORK/report.kept"
for mode in -i -a; do
  run_lomarix "$mode"
  expect_rc 0
  expect_same_file "$WORK/report.kept" "$AREA/.lomarix.rpt"
done
rm -f "$AREA/index.htm"

# What the issue counted by hand: 131 old entries, 8 kept, 2 of the rest still in the area.
[ "$(grep -c '^dropped [^ ]* gone ' "$AREA/.lomarix.rpt")" = 121 ] || fail "not 121 gone entries"
# The dropped entries' text gives the old lines back, byte for byte, as the man page shows.
awk '$1 == "dropped" { print $4 }' "$AREA/.lomarix.rpt" |
  while read -r text; do printf '%b' "$text"; done >"$WORK/restored.bbs"
tail -n +9 "$corpus" >"$WORK/dropped.bbs"
expect_same_file "$WORK/dropped.bbs" "$WORK/restored.bbs"

# The same area and configuration without the report: the same console and the same list.
cp "$WORK/base.cfg" "$WORK/plain.cfg"
cp "$WORK/plain.cfg" "$BIN/lomarix.cfg"
RUN_DIR=$WORK/same run_lomarix
expect_rc 0
expect_same_file "$WORK/report.stdout" "$WORK/stdout"
expect_same_file "$WORK/same/FILES.BBS" "$AREA/FILES.BBS"
expect_missing "$WORK/same/.lomarix.rpt"

# With the description cache, a second run over unchanged archives names the same members.
rm -rf "$WORK/cached" && cp -a "$WORK/pristine" "$WORK/cached"
{ sed 's/^;\(REPORTFILE=\)/\1/' "$WORK/base.cfg"; echo "DIZCACHE=$WORK/dizcache"; } >"$BIN/lomarix.cfg"
for pass in cold warm; do
  RUN_DIR=$WORK/cached run_lomarix
  expect_rc 0
  grep '^file .* archive ' "$WORK/cached/.lomarix.rpt" >"$WORK/$pass.archives"
done
[ -s "$WORK/dizcache" ] || fail "the description cache was not written"
expect_same_file "$WORK/cold.archives" "$WORK/warm.archives"
grep -qx 'file GAME.ZIP archive file_id.diz' "$WORK/warm.archives" || fail "no GAME.ZIP line"

# With archives read ahead by workers the report is the same, line for line.
rm -rf "$WORK/workers" && cp -a "$WORK/pristine" "$WORK/workers"
{ sed 's/^;\(REPORTFILE=\)/\1/' "$WORK/base.cfg"; echo WORKERS=4; } >"$BIN/lomarix.cfg"
RUN_DIR=$WORK/workers run_lomarix
expect_rc 0
expect_same_file "$WORK/report.stdout" "$WORK/stdout"
sed 1,2d "$AREA/.lomarix.rpt" >"$WORK/one.rpt"
sed 1,2d "$WORK/workers/.lomarix.rpt" >"$WORK/four.rpt"
expect_same_file "$WORK/one.rpt" "$WORK/four.rpt"

# A report under a name the area would list is kept out of the list, run after run.
rm -rf "$WORK/visible" && cp -a "$WORK/pristine" "$WORK/visible"
{ cat "$WORK/base.cfg"; echo REPORTFILE=lomarix.rpt; } >"$BIN/lomarix.cfg"
for pass in 1 2; do
  RUN_DIR=$WORK/visible run_lomarix
  expect_rc 0
done
[ -f "$WORK/visible/lomarix.rpt" ] || fail "no report under a visible name"
if grep -qi 'lomarix.rpt' "$WORK/visible/FILES.BBS" "$WORK/stdout"; then fail "the report was listed"; fi

# An unpacker that never ends (tail -f follows the archive) meets the time limit: the report
# says so on the archive's line, as the console does.
sed -e '/^ARCHIVE=ARJ/,/^ADD=/ s|^UNPACKER=.*|UNPACKER=/usr/bin/tail|' \
  -e '/^ARCHIVE=ARJ/,/^ADD=/ s|^EXTRACT=.*|EXTRACT=-f|' -e 's/^;\(REPORTFILE=\)/\1/' \
  "$WORK/base.cfg" >"$BIN/lomarix.cfg"
echo TIMELIMIT=1 >>"$BIN/lomarix.cfg"
rm -rf "$WORK/slow" && cp -a "$WORK/same" "$WORK/slow"
RUN_DIR=$WORK/slow run_lomarix
expect_rc 0
grep -qx 'TOOLS.ARJ       Archiver stopped after 1 s' "$WORK/stdout" || fail "no time limit on the console"
grep -A1 -x 'file TOOLS.ARJ none' "$WORK/slow/.lomarix.rpt" >"$WORK/slow.lines"
printf 'file TOOLS.ARJ none\ntime-limit TOOLS.ARJ file_id.diz /usr/bin/tail 1\n' >"$WORK/slow.expected"
expect_same_file "$WORK/slow.expected" "$WORK/slow.lines"
grep -qx 'total time-limit 1' "$WORK/slow/.lomarix.rpt" || fail "the time limit is not counted"

# A report that cannot be made: the run stops before anything is touched.
rm -rf "$WORK/fail" && cp -a "$WORK/same" "$WORK/fail"
rm -f "$WORK/fail/FILES.bak"  # kept by the shipped configuration's earlier run
{ cat "$WORK/plain.cfg"; echo "REPORTFILE=$WORK/no-such-dir/deeper/area.rpt"; } >"$BIN/lomarix.cfg"
RUN_DIR=$WORK/fail run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error create report $WORK/no-such-dir/deeper/area.rpt: $WORK/no-such-dir/deeper does not exist
"
expect_same_file "$WORK/same/FILES.BBS" "$WORK/fail/FILES.BBS"
expect_missing "$WORK/fail/FILES.bak"

# A directory in the report's way: the list is written, the failure said, nothing left beside.
mkdir "$WORK/blocked.rpt"
rm -rf "$WORK/fail" && cp -a "$WORK/same" "$WORK/fail"
{ cat "$WORK/plain.cfg"; echo "REPORTFILE=$WORK/blocked.rpt"; } >"$BIN/lomarix.cfg"
RUN_DIR=$WORK/fail run_lomarix
expect_rc 1
tail -2 "$WORK/stdout" >"$WORK/tail"
printf ' Files: 12 / dized: 11\nError write report %s: Is a directory\n' "$WORK/blocked.rpt" \
  >"$WORK/tail.expected"
expect_same_file "$WORK/tail.expected" "$WORK/tail"
expect_same_file "$WORK/same/FILES.BBS" "$WORK/fail/FILES.BBS"
if ls -A "$WORK" | grep -q '^\.blocked\.rpt'; then fail "a temporary report was left behind"; fi

finish
