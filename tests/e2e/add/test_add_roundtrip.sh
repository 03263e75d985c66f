# A description edited in the list goes into the archive with -f and comes back from the
# archive when the list is made afresh, for ZIP, ARJ and 7Z with the shipped configuration.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip arj 7z
write_config shipped
# Sorted, so that the lists can be compared whatever order the directory gives.
printf 'SORTFILES=Y\n' >>"$BIN/lomarix.cfg"

mkdir -p "$WORK/src"
printf 'first member\n' >"$WORK/src/a.txt"
printf 'Original text\r\nline two\r\n' >"$WORK/src/file_id.diz"
(cd "$WORK/src" && zip -q -X "$AREA/GAME.ZIP" a.txt file_id.diz)
(cd "$WORK/src" && arj a -y "$AREA/GAME.ARJ" a.txt file_id.diz >/dev/null)
(cd "$WORK/src" && 7z a -y "$AREA/GAME.7Z" a.txt file_id.diz >/dev/null)

run_lomarix
expect_rc 0
expect_stdout "${BANNER}"$'GAME.7Z        Ok\nGAME.ARJ       Ok\nGAME.ZIP       Ok\n\n Files: 3 / dized: 3\n'
[ "$(grep -c 'Original text' "$AREA/files.bbs")" = 3 ] || fail "the first list lacks descriptions"

# The sysop edits the first line of each description and adds a line to the ARJ one.
awk '
  /^GAME\./ { entry = $1; sub(/Original text/, "Edited for " substr(entry, 6)) }
  { print }
  entry == "GAME.ARJ" && /line two/ { sub(/line two/, "Added line"); print }
' "$AREA/files.bbs" >"$WORK/edited"
[ "$(grep -c 'Edited for\|Added line' "$WORK/edited")" = 4 ] || fail "the edit failed"
cp "$WORK/edited" "$AREA/files.bbs"
indent=$(grep -m1 'line two' "$WORK/edited" | sed 's/[^ ].*//' | tr -d '\n' | wc -c)

run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign='"$((indent + 1))"$'\nGAME.7Z        Add Ok\nGAME.ARJ       Add Ok\nGAME.ZIP       Add Ok\n\nDescription added: 3\n'
expect_same_file "$WORK/edited" "$AREA/files.bbs"
unzip -p "$AREA/GAME.ZIP" a.txt | cmp -s - "$WORK/src/a.txt" || fail "a.txt in GAME.ZIP changed"
for archive in GAME.ARJ GAME.7Z; do
  7z e -so "$AREA/$archive" a.txt 2>/dev/null | cmp -s - "$WORK/src/a.txt" ||
    fail "a.txt in $archive changed"
done

# Made afresh, with no old list to fall back on, the list has the edited descriptions.
rm "$AREA/files.bbs"
run_lomarix
expect_rc 0
expect_stdout "${BANNER}"$'GAME.7Z        Ok\nGAME.ARJ       Ok\nGAME.ZIP       Ok\n\n Files: 3 / dized: 3\n'
expect_same_file "$WORK/edited" "$AREA/files.bbs"

# Real description files (art, code page bytes, blank lines, trailing blanks, Ctrl-Z) make the
# same list again after a trip through the list and the add mode.
rm -rf "$AREA" && mkdir -p "$AREA"
n=0
for diz in "$SOURCE_DIR"/tests/data/corpus/diz/*.diz; do
  n=$((n + 1))
  cp "$diz" "$WORK/src/file_id.diz"
  (cd "$WORK/src" && zip -q -X "$AREA/$(printf 'D%03d.ZIP' "$n")" a.txt file_id.diz)
done
run_lomarix
expect_rc 0
grep -q "Files: $n / dized: $n\$" "$WORK/stdout" || fail "not every archive was listed: $(tail -1 "$WORK/stdout")"
cp "$AREA/files.bbs" "$WORK/first"
run_lomarix -f
expect_rc 0
grep -q "^Description added: $n\$" "$WORK/stdout" || fail "not every archive was added: $(tail -1 "$WORK/stdout")"
grep -q 'Archiver error' "$WORK/stdout" && fail "a packer failed"
rm "$AREA/files.bbs"
run_lomarix
expect_rc 0
expect_same_file "$WORK/first" "$AREA/files.bbs"
for archive in "$AREA"/D*.ZIP; do
  unzip -p "$archive" a.txt | cmp -s - "$WORK/src/a.txt" || fail "a.txt in $archive changed"
done

finish
