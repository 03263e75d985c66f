# The board's lists over a dozen areas made from the corpus (descript.ion files, archives in
# ZIP, LZH, ARJ and 7Z with upper- and lower-case members, Cyrillic descriptions), over several
# nights: the all-files list holds each area's entries byte for byte, a new upload shows in the
# new-files list and the JSON with its first-seen time, leaves the new-files list after N days
# (the clock faked through the database, to the second), a removed file leaves both; a damaged
# and a missing database, a list that a run did not finish, the board lock, and the JSON
# validated against its schema.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip lha arj 7z python3 flock
need_python_module jsonschema
BOARD_BUILT=$(dirname "$LOMARIX_BUILT")/lomarix-board
cp "$BOARD_BUILT" "$BIN/lomarix-board"
cp "$SOURCE_DIR/tools/lomarix-all" "$BIN/lomarix-all"
write_config shipped
CORPUS=$SOURCE_DIR/tests/data/corpus
BOARD=$WORK/board
DB=$BOARD/lomarix-board.db
OLD=946684800        # 2000-01-01, the date of every file but the recent one
T0=1798000000        # the first night
DAY=86400
mkdir -p "$BOARD" "$WORK/diz"

# Six areas from descript.ion files of the corpus: each file the list names is made.
areas_text=""
for n in 1 2 3 4 5 6; do
  dir=$BOARD/a0$n
  mkdir -p "$dir"
  ion=$(ls "$CORPUS"/ion/*.ion | sed -n "${n}p")
  cp "$ion" "$dir/descript.ion"
  awk '{print $1}' "$ion" | tr -d '\r"' | grep -E '^[A-Za-z0-9_][A-Za-z0-9_.-]{0,11}$' |
    sort -u | head -8 | while read -r name; do printf '%s\n' "$name" >"$dir/$name"; done
  areas_text+="a0$n"$'\t'"Area $n"$'\t'"From $(basename "$ion")"$'\n'
done
# Four areas of ZIP archives with the corpus's FILE_ID.DIZ, two in each.
for n in 7 8 9 10; do
  dir=$BOARD/a$(printf %02d $n)
  mkdir -p "$dir"
  for k in 1 2; do
    diz=$(ls "$CORPUS"/diz/*.diz | sed -n "$(((n - 7) * 2 + k))p")
    cp "$diz" "$WORK/diz/FILE_ID.DIZ"
    (cd "$WORK/diz" && zip -q "$dir/PACK$k.ZIP" FILE_ID.DIZ)
  done
  areas_text+="a$(printf %02d $n)"$'\n'
done
# One area of the other formats, their members in lower case; one of Cyrillic (code page 866)
# descriptions and a file dated three days before the first night.
dir=$BOARD/a11
mkdir -p "$dir"
cp "$(ls "$CORPUS"/diz/*.diz | sed -n 9p)" "$WORK/diz/file_id.diz"
(cd "$WORK/diz" && lha -aq "$dir/TOOL.LZH" file_id.diz >/dev/null && arj a -y "$dir/TOOL.ARJ" file_id.diz >/dev/null &&
  7z a -bso0 -bsp0 "$dir/TOOL.7Z" file_id.diz)
dir=$BOARD/a12
mkdir -p "$dir"
printf 'one' >"$dir/RU.TXT"
printf 'recent' >"$dir/RECENT.TXT"
printf 'RU.TXT \x94\x80\x89\x8b "\\" \x01end\r\n' >"$dir/descript.ion"
areas_text+=$'a11\tArchives\tLZH, ARJ and 7Z\n  a12\t Russian \t\n# a comment\n\n'
printf '%s' "$areas_text" >"$BOARD/areas"
find "$BOARD" -type f -exec touch -d "@$OLD" {} +
touch -d "@$((T0 - 3 * DAY))" "$BOARD/a12/RECENT.TXT"

# Runs the nightly job: every area's list, then the board at the given time.
night() {
  (cd "$WORK" && "$BIN/lomarix-all" --board --board-option "--now=$1" board/areas \
    >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  expect_no_stderr
}
board() {
  "$BIN/lomarix-board" "$@" "$BOARD/areas" >"$WORK/stdout" 2>"$WORK/stderr"
  RC=$?
  expect_no_stderr
}
console_has() { grep -qF -- "$1" "$WORK/stdout" || fail "console lacks: $1"; }
validate_json() { expect_valid_json "$SOURCE_DIR/doc/board.schema.json" "$BOARD/BOARD.JSON"; }
# json_file NAME FIELD: the field of the file NAME in the JSON, as Python prints it.
json_file() {
  python3 - "$BOARD/BOARD.JSON" "$1" "$2" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding='utf-8'))
hits = [f[sys.argv[3]] for a in doc['areas'] for f in a['files'] if f['name'] == sys.argv[2]]
print(hits[0] if hits else 'absent')
PY
}
iso() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%SZ; }
# The names in a list's entries (first words), sorted.
names_in() { tr -d '\r' <"$1" | grep -a -o '^[^ ]*' | grep -av '^=\|^Total:\|^$\|^All\|^Files\|^[0-9]' | sort; }

# --- The first night: the database is missing, the files' dates are their first-seen times.
night "$T0"
expect_rc 0
console_has "The board's database $DB is missing; it is made, and the first-seen times are taken from the files' dates"
console_has "$BOARD/ALLFILES.TXT: 12 areas,"
console_has "$BOARD/NEWFILES.TXT: 1 areas, 1 files, 6 bytes first seen in the last 7 days"
# The nightly job makes the board's web pages and the feed of its new files too.
console_has "$BOARD/BOARD.HTM: 12 areas"
console_has "$BOARD/NEWFILES.XML: 1 entries"
[ "$(grep -c '<entry>' "$BOARD/NEWFILES.XML")" = 1 ] && grep -q '<title>RECENT.TXT in ' "$BOARD/NEWFILES.XML" ||
  fail "the feed does not hold the new file alone"
[ "$(grep -c '<tr><td><a href="a[0-9]*/index.htm">' "$BOARD/BOARD.HTM")" = 12 ] || fail "the board page does not link every area"
# The all-files list: the header, per area its header and its list's bytes, the totals.
listed() { grep -a -o '^[^ ]*' "$BOARD/$1/files.bbs" | tr -d '"'; }
area_size() {
  local size=0 name
  for name in $(listed "$1"); do size=$((size + $(stat -c %s "$BOARD/$1/$name"))); done
  echo "$size"
}
{
  files=0 bytes=0
  for a in a01 a02 a03 a04 a05 a06 a07 a08 a09 a10 a11 a12; do
    files=$((files + $(listed $a | wc -l)))
    bytes=$((bytes + $(area_size $a)))
  done
  printf 'All files of the board, 2026-12-23\r\n12 areas, %s files, %s bytes\r\n' "$files" "$bytes"
  rule=$(printf '=%.0s' $(seq 79))
  while IFS=$'\t' read -r a name desc; do
    a=${a# }; a=${a# }
    [ -z "$a" ] || [ "${a#\#}" != "$a" ] && continue
    count=$(listed $a | wc -l)
    name=$(echo "$name" | sed 's/^ *//;s/ *$//')
    [ -z "$name" ] && name=$a
    [ -n "$desc" ] && name="$name - $desc"
    noun=files
    [ "$count" = 1 ] && noun=file
    printf '\r\n%s\r\n %s\r\n %s %s, %s bytes\r\n%s\r\n' "$rule" "$name" "$count" "$noun" "$(area_size $a)" "$rule"
    cat "$BOARD/$a/files.bbs"
  done <"$BOARD/areas"
  printf '\r\nTotal: 12 areas, %s files, %s bytes\r\n' "$files" "$bytes"
} >"$WORK/expected.file"
compare_with_expected "$BOARD/ALLFILES.TXT"
grep -aq 'Space\|FILE_ID\|[A-Za-z]' "$BOARD/a07/files.bbs" || fail "the ZIP area has no descriptions"
for member in TOOL.LZH TOOL.ARJ TOOL.7Z; do
  grep -aq "^$member  *[^ ]" "$BOARD/a11/files.bbs" ||
    fail "$member has no description from its lower-case member"
done
[ "$(names_in "$BOARD/NEWFILES.TXT")" = RECENT.TXT ] || fail "new files: $(names_in "$BOARD/NEWFILES.TXT")"
validate_json
[ "$(json_file RECENT.TXT first_seen)" = "$(iso $((T0 - 3 * DAY)))" ] || fail "RECENT.TXT first seen $(json_file RECENT.TXT first_seen)"
[ "$(json_file RU.TXT description)" = "['ФАЙЛ \"\\\\\" ☺end']" ] || fail "RU.TXT description $(json_file RU.TXT description)"
[ "$(json_file RU.TXT new)" = False ] || fail "RU.TXT is new"

# --- A new upload of an old archive (packed in 2000) is new the night it arrives.
T1=$((T0 + DAY))
cp "$BOARD/a07/PACK1.ZIP" "$BOARD/a03/UPLOAD.ZIP"
touch -d "@$OLD" "$BOARD/a03/UPLOAD.ZIP"
night "$T1"
expect_rc 0
[ "$(names_in "$BOARD/NEWFILES.TXT" | tr '\n' ' ')" = "RECENT.TXT UPLOAD.ZIP " ] || fail "new files: $(names_in "$BOARD/NEWFILES.TXT")"
grep -aq "^UPLOAD.ZIP" "$BOARD/ALLFILES.TXT" || fail "the upload is not in the all-files list"
validate_json
[ "$(json_file UPLOAD.ZIP first_seen)" = "$(iso "$T1")" ] || fail "UPLOAD.ZIP first seen $(json_file UPLOAD.ZIP first_seen)"
[ "$(json_file UPLOAD.ZIP date)" = "$(iso "$OLD")" ] || fail "UPLOAD.ZIP date $(json_file UPLOAD.ZIP date)"

# --- The window's edges, to the second: the upload's first-seen time set back through the
# database; seven days of 86,400 seconds.
set_first_seen() {
  python3 - "$DB" "$1" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE files SET first_seen = ? WHERE name = ?", (int(sys.argv[3]), sys.argv[2]))
db.commit()
PY
}
while read -r age expected; do
  set_first_seen UPLOAD.ZIP $((T1 - age))
  board --now="$T1"
  expect_rc 0
  got=$(grep -ac '^UPLOAD.ZIP' "$BOARD/NEWFILES.TXT")
  [ "$got" = "$expected" ] || fail "first seen $age s ago: in the new-files list $got times, expected $expected"
  [ "$(json_file UPLOAD.ZIP new)" = "$([ "$expected" = 1 ] && echo True || echo False)" ] || fail "JSON new at age $age"
done <<'CASES'
0 1
604799 1
604800 0
604801 0
-60 1
CASES
# --days widens the window.
set_first_seen UPLOAD.ZIP $((T1 - 10 * DAY))
board --now="$T1" --days 14
console_has "NEWFILES.TXT: 2 areas, 2 files,"
console_has "first seen in the last 14 days"
grep -aq '^Files new on the board in the last 14 days, 2026-12-24' "$BOARD/NEWFILES.TXT" || fail "the new-files header"

# --- A removed file leaves both lists and the JSON; the list that a run did not finish is
# left out and named; the sysop's own header and footer, their fields filled in.
rm "$BOARD/a12/RECENT.TXT"
night "$((T1 + DAY))"
expect_rc 0
printf '%s\r\n' 'Our board on @DATE@: @AREAS@ areas' >"$BOARD/allfiles.hdr"
printf '%s\n' '-- @FILES@ files, @BYTES@ bytes --' >"$BOARD/allfiles.ftr"
: >"$BOARD/a05/.files.bbs.incomplete"
board --now="$((T1 + DAY))"
expect_rc 0
console_has "skipped $BOARD/a05: its list $BOARD/a05/files.bbs is not complete, its last run did not finish"
grep -aq '^RECENT.TXT' "$BOARD/ALLFILES.TXT" "$BOARD/NEWFILES.TXT" && fail "the removed file is still listed"
[ "$(json_file RECENT.TXT name)" = absent ] || fail "the removed file is in the JSON"
grep -aq 'Area 5' "$BOARD/ALLFILES.TXT" && fail "the unfinished area is listed"
head -c 40 "$BOARD/ALLFILES.TXT" | grep -aq $'^Our board on 2026-12-25: 11 areas\r$' || fail "the sysop's header: $(head -n 1 "$BOARD/ALLFILES.TXT")"
tail -n 1 "$BOARD/ALLFILES.TXT" | grep -aq $'^-- [0-9]* files, [0-9]* bytes --\r$' || fail "the sysop's footer"
validate_json
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["skipped"][0]["directory"].endswith("/a05")' "$BOARD/BOARD.JSON" || fail "the skipped area is not in the JSON"
rm "$BOARD/a05/.files.bbs.incomplete" "$BOARD/allfiles.hdr" "$BOARD/allfiles.ftr"

# --- A damaged and a missing database are named and made afresh from the files' dates: the
# upload (dated 2000) is then no longer new; the run goes on.
while read -r damage message; do
  case $damage in
    garbage) printf 'this is not a database at all, just some text of a sysop\n%.0s' $(seq 50) >"$DB" ;;
    cut) head -c 1500 "$DB" >"$DB.cut" && mv "$DB.cut" "$DB" ;;
    missing) rm -f "$DB" ;;
  esac
  board --now="$((T1 + DAY))"
  expect_rc 0
  console_has "$message"
  [ "$(names_in "$BOARD/NEWFILES.TXT")" = "" ] || fail "$damage: new files $(names_in "$BOARD/NEWFILES.TXT")"
  [ "$(json_file UPLOAD.ZIP first_seen)" = "$(iso "$OLD")" ] || fail "$damage: first seen $(json_file UPLOAD.ZIP first_seen)"
  validate_json
  board --now="$((T1 + DAY))"
  grep -q "database" "$WORK/stdout" && fail "$damage: the rebuilt database is named again"
done <<CASES
garbage The board's database $DB cannot be used (file is not a database); it is kept as $DB.damaged and made afresh
cut The board's database $DB cannot be used (
missing The board's database $DB is missing; it is made
CASES

# --- Boards written to other places from one database, at once: SQLite's transactions keep
# them apart, neither finds it damaged, both write the same lists.
for out in one two three; do mkdir -p "$WORK/$out"; done
pids=()
for out in one two three; do
  "$BIN/lomarix-board" --now="$((T1 + DAY))" --duplicates --output "$WORK/$out" --db "$DB" "$BOARD/areas" \
    >"$WORK/$out.stdout" 2>&1 &
  pids+=($!)
done
for n in 0 1 2; do wait "${pids[$n]}" || fail "board run $n at once with others: exit code $?"; done
for out in one two three; do
  grep -q "database" "$WORK/$out.stdout" && fail "$out: $(grep database "$WORK/$out.stdout")"
  expect_same_file "$BOARD/ALLFILES.TXT" "$WORK/$out/ALLFILES.TXT"
  expect_same_file "$BOARD/NEWFILES.TXT" "$WORK/$out/NEWFILES.TXT"
done

# --- Another board run holds the lock: nothing is written.
cp "$BOARD/ALLFILES.TXT" "$WORK/all.before"
exec 9>"$BOARD/.lomarix-board.lock"
flock 9
board --now="$((T1 + 2 * DAY))" --wait 0
expect_rc 1
expect_stdout "lomarix-board: the board in $BOARD is in use by another run (lock $BOARD/.lomarix-board.lock); nothing was written
"
exec 9>&-
expect_same_file "$WORK/all.before" "$BOARD/ALLFILES.TXT"
finish
