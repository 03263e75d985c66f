# A list left cut by a run that did not finish (here: the disk filled up under it) is not
# handed to the add or index mode. Before, -f put the cut description into the archive, and
# the next list run, although it recovered the old list from files.bak, read the cut text back
# from the archive: the rest of the description was lost for good.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

write_config shipped
echo SORTFILES=Y >>"$BIN/lomarix.cfg"
mkdir "$WORK/src"
seq -f 'Line %g of a long description' 1 200 | sed 's/$/\r/' >"$WORK/src/FILE_ID.DIZ"
(cd "$WORK/src" && zip -q "$AREA/A.ZIP" FILE_ID.DIZ)
printf 'readme' >"$AREA/B.TXT"
printf 'B.TXT        Old text of b\r\n' >"$AREA/files.bbs"
run_lomarix
expect_rc 0
cp "$AREA/files.bbs" "$WORK/whole.bbs"
cp "$AREA/A.ZIP" "$WORK/A.ZIP"

# The list hits a 4 KiB file size limit inside A.ZIP's description.
(cd "$AREA" && trap '' XFSZ && ulimit -f 4 && "$BIN/lomarix" >/dev/null 2>&1)
[ -e "$AREA/.files.bbs.incomplete" ] || fail "the cut run left no mark"

for mode in -f -a -i; do
  run_lomarix "$mode"
  expect_rc 1
  expect_stdout "${BANNER}files.bbs is not complete, the last run did not finish; list the area first"$'\n'
done
expect_same_file "$WORK/A.ZIP" "$AREA/A.ZIP"
expect_missing "$AREA/index.htm"

# The next list run makes the list whole again, and then the modes run.
run_lomarix
expect_rc 0
expect_same_file "$WORK/whole.bbs" "$AREA/files.bbs"
run_lomarix -f
expect_rc 0
run_lomarix
expect_same_file "$WORK/whole.bbs" "$AREA/files.bbs"

# A list outside the area has no backup; it is overwritten in place, and a cut one is marked
# all the same.
mkdir "$WORK/lists"
echo "BBSFILE=$WORK/lists/area.bbs" >>"$BIN/lomarix.cfg"
run_lomarix
expect_rc 0
cp "$WORK/lists/area.bbs" "$WORK/whole-outside.bbs"
cp "$AREA/A.ZIP" "$WORK/A.ZIP"
(cd "$AREA" && trap '' XFSZ && ulimit -f 4 && "$BIN/lomarix" >/dev/null 2>&1)
[ -e "$WORK/lists/.area.bbs.incomplete" ] || fail "the cut run left no mark outside"
run_lomarix -f
expect_rc 1
expect_stdout "${BANNER}$WORK/lists/area.bbs is not complete, the last run did not finish; list the area first"$'\n'
expect_same_file "$WORK/A.ZIP" "$AREA/A.ZIP"
run_lomarix
expect_rc 0
expect_same_file "$WORK/whole-outside.bbs" "$WORK/lists/area.bbs"
expect_missing "$WORK/lists/.area.bbs.incomplete"
run_lomarix -i
expect_rc 0

finish
