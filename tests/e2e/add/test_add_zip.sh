# Add mode with real zip archives: which entries reach their archive, and the exact bytes of
# the file_id.diz that zip stores, with and without -f.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

# The list as a DOS editor keeps it: CR LF line ends.
crlf() { sed 's/$/\r/'; }

# Members, and the member list, of an archive.
members() { unzip -Z1 "$1" | sort | tr '\n' ' '; }
expect_member() {
  local expected=$WORK/expected.member
  printf '%s' "$3" | sed 's/$/\r/' | head -c -1 >"$expected"
  case "$3" in *$'\n') printf '\n' >>"$expected" ;; esac
  if ! unzip -p "$1" "$2" >"$WORK/member" 2>/dev/null; then
    fail "$1 holds no $2"
  elif ! cmp -s "$expected" "$WORK/member"; then
    fail "$2 in $1 differs from the expected bytes:"
    diff <(od -c "$expected") <(od -c "$WORK/member") | head -20
  fi
}
expect_members() {
  [ "$(members "$1")" = "$2" ] || fail "$1 holds: $(members "$1"), expected: $2"
  for member in a.txt b.txt; do
    unzip -p "$1" "$member" | cmp -s - "$WORK/src/$member" || fail "$member in $1 changed"
  done
}

mkdir -p "$WORK/src"
printf 'first member\n' >"$WORK/src/a.txt"
printf 'second member\r\n' >"$WORK/src/b.txt"
make_zip() { (cd "$WORK/src" && rm -f "$1" && zip -q -X "$1" a.txt b.txt "${@:2}") && mv "$WORK/src/$1" "$AREA/$1"; }

make_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  make_zip GAME.ZIP
  make_zip ABCDEFGHI.ZIP
  make_zip NAMEIS14CH.ZIP
  make_zip EMPTY.ZIP
  make_zip lower.zip
  printf 'Old text\r\n' >"$WORK/src/file_id.diz"
  make_zip HASDIZ.ZIP file_id.diz
  mv "$WORK/src/file_id.diz" "$WORK/src/FILE_ID.DIZ"
  make_zip UPPER.ZIP FILE_ID.DIZ
  rm "$WORK/src/FILE_ID.DIZ"
  printf 'not an archive\n' >"$AREA/README.TXT"
  cp "$AREA/HASDIZ.ZIP" "$WORK/HASDIZ.orig"
  cp "$AREA/UPPER.ZIP" "$WORK/UPPER.orig"
  cp "$AREA/EMPTY.ZIP" "$WORK/EMPTY.orig"
  cp "$AREA/NAMEIS14CH.ZIP" "$WORK/NAMEIS14CH.orig"
}

# Descriptions from column 21. The 600-character line would, read in pieces of 511, give a
# piece that begins with text, and the rest of the entry would be lost.
LONG="Long:$(printf 'x%.0s' $(seq 1 600))"
pad=$(printf '%20s' '')
write_list() {
  crlf >"$AREA/files.bbs" <<EOF
GAME.ZIP            Game of the year
${pad}Second line
${pad}${LONG}
${pad}  indented
NAMEIS14CH.ZIP      Not taken
${pad}Not taken either
ABCDEFGHI.ZIP       Thirteen
HASDIZ.ZIP          New text
UPPER.ZIP           Made on DOS
EMPTY.ZIP

MISSING.ZIP         Nobody home
${pad}more
README.TXT          Not an archive
LOWER.ZIP           Lower case file
EOF
}

write_basic_config ALLIGN=21

# Without -f: an archive that holds a file_id.diz, in any letter case, is left alone, an entry without text adds
# nothing, a missing archive and a 14-character name produce no output.
make_area
write_list
run_lomarix -a
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=21\nGAME.ZIP       Add Ok\nABCDEFGHI.ZIP  Add Ok\nHASDIZ.ZIP     Ok\nUPPER.ZIP      Ok\nEMPTY.ZIP      Add \nlower.zip      Add Ok\n\nDescription added: 3\n'
expect_member "$AREA/GAME.ZIP" file_id.diz $'Game of the year\nSecond line\n'"${LONG}"$'\n  indented\n'
expect_members "$AREA/GAME.ZIP" "a.txt b.txt file_id.diz "
expect_member "$AREA/ABCDEFGHI.ZIP" file_id.diz $'Thirteen\n'
expect_members "$AREA/ABCDEFGHI.ZIP" "a.txt b.txt file_id.diz "
expect_member "$AREA/lower.zip" file_id.diz $'Lower case file\n'
expect_same_file "$WORK/HASDIZ.orig" "$AREA/HASDIZ.ZIP"
expect_same_file "$WORK/UPPER.orig" "$AREA/UPPER.ZIP"
expect_same_file "$WORK/EMPTY.orig" "$AREA/EMPTY.ZIP"
expect_same_file "$WORK/NAMEIS14CH.orig" "$AREA/NAMEIS14CH.ZIP"
expect_missing "$AREA/file_id.diz"

# With -f every listed archive gets the list's text, the old file_id.diz is replaced.
make_area
write_list
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=21\nGAME.ZIP       Add Ok\nABCDEFGHI.ZIP  Add Ok\nHASDIZ.ZIP     Add Ok\nUPPER.ZIP      Add Ok\nEMPTY.ZIP      Add \nlower.zip      Add Ok\n\nDescription added: 5\n'
expect_member "$AREA/HASDIZ.ZIP" file_id.diz $'New text\n'
expect_members "$AREA/HASDIZ.ZIP" "a.txt b.txt file_id.diz "
# Each archive gets its own text whole, a short one after a long one with nothing of it left.
expect_member "$AREA/GAME.ZIP" file_id.diz $'Game of the year\nSecond line\n'"${LONG}"$'\n  indented\n'
expect_member "$AREA/ABCDEFGHI.ZIP" file_id.diz $'Thirteen\n'
expect_member "$AREA/lower.zip" file_id.diz $'Lower case file\n'
expect_same_file "$WORK/EMPTY.orig" "$AREA/EMPTY.ZIP"
expect_same_file "$WORK/NAMEIS14CH.orig" "$AREA/NAMEIS14CH.ZIP"

# A second run without -f finds the file_id.diz that the first one stored.
run_lomarix -a
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=21\nGAME.ZIP       Ok\nABCDEFGHI.ZIP  Ok\nHASDIZ.ZIP     Ok\nUPPER.ZIP      Ok\nEMPTY.ZIP      Add \nlower.zip      Ok\n\nDescription added: 0\n'

# The last entry of the list is finished too, here one without a final line end.
make_area
printf 'GAME.ZIP            Last words' >"$AREA/files.bbs"
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nGAME.ZIP       Add Ok\n\nDescription added: 1\n'
unzip -p "$AREA/GAME.ZIP" file_id.diz | cmp -s - <(printf 'Last words') || fail "last entry"

# An archive holding the description under two letter cases: what -f reports is what a list
# made afresh shows, with the built-in reader (which takes the exact name) and with unzip.
for builtin in Y N; do
  rm -rf "$AREA" && mkdir -p "$AREA"
  printf 'Old upper\r\n' >"$WORK/src/FILE_ID.DIZ"
  printf 'Old lower\r\n' >"$WORK/src/file_id.diz"
  make_zip TWO.ZIP FILE_ID.DIZ file_id.diz
  rm "$WORK/src/FILE_ID.DIZ" "$WORK/src/file_id.diz"
  printf 'TWO.ZIP             New text\r\n' >"$AREA/files.bbs"
  write_basic_config ALLIGN=21 "BUILTINREAD=$builtin" "EXCEPTFILE=FILES.*"
  run_lomarix -f
  expect_rc 0
  expect_stdout "${BANNER}"$'Add diz mode:\nTWO.ZIP        Add Ok\n\nDescription added: 1\n'
  expect_members "$AREA/TWO.ZIP" "FILE_ID.DIZ a.txt b.txt file_id.diz "
  rm "$AREA/files.bbs"
  run_lomarix
  expect_rc 0
  expect_file "$AREA/files.bbs" $'TWO.ZIP             New text\r\n'
done

# An empty list, and no list at all.
: >"$AREA/files.bbs"
run_lomarix -a
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\n\nDescription added: 0\n'
rm "$AREA/files.bbs"
run_lomarix -a
expect_rc 1
expect_stdout "${BANNER}"$'Add diz mode:\nError open files.bbs'

finish
