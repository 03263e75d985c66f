# lomarix-board --duplicates: the same file in two areas under two names is found by content,
# two different files of one name (in two letter cases) by name; empty files are no copies; a
# file of a shared size is hashed once, and again only when it changes; no area is touched;
# the JSON holds the groups and is valid.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool python3 sha256sum
need_python_module jsonschema
cp "$(dirname "$LOMARIX_BUILT")/lomarix-board" "$BIN/lomarix-board"
write_basic_config 'EXCEPTFILE=files.*' 'SORTFILES=Y'
BOARD=$WORK/board
mkdir -p "$BOARD/g1" "$BOARD/g2" "$BOARD/g3"
random_bytes 7 1000 >"$BOARD/g1/GAME.ZIP"
cp "$BOARD/g1/GAME.ZIP" "$BOARD/g2/COPY.ZIP"
random_bytes 8 1000 >"$BOARD/g3/SAME.BIN"
printf 'first' >"$BOARD/g1/readme.txt"
printf 'second one' >"$BOARD/g2/README.TXT"
: >"$BOARD/g2/EMPTY1"
: >"$BOARD/g3/EMPTY2"
printf 'g1\tGames\ng2\tCopies\ng3\n' >"$BOARD/areas"
for a in g1 g2 g3; do RUN_DIR=$BOARD/$a run_lomarix; expect_rc 0; done
find "$BOARD" -type f -exec sha256sum {} + | sort >"$WORK/areas.before"
sum=$(sha256sum <"$BOARD/g1/GAME.ZIP" | cut -c1-64)

board() {
  "$BIN/lomarix-board" --now=1800000000 "$@" "$BOARD/areas" >"$WORK/stdout" 2>"$WORK/stderr"
  RC=$?
  expect_no_stderr
}
validate_json() { expect_valid_json "$SOURCE_DIR/doc/board.schema.json" "$BOARD/BOARD.JSON"; }

# Not asked for: no report, no groups in the JSON.
board
expect_rc 0
expect_missing "$BOARD/DUPES.TXT"
grep -q '"duplicates"' "$BOARD/BOARD.JSON" && fail "the JSON has duplicates unasked"
validate_json

# Each night: what changed before it, how many files it hashes, the content groups' members.
while IFS=';' read -r change hashed members; do
  eval "$change"
  board --duplicates
  expect_rc 0
  grep -q "DUPES.TXT: 1 groups by content, 1 by name; $hashed of [0-9]* files of a shared size hashed" "$WORK/stdout" ||
    fail "after '$change': $(grep DUPES "$WORK/stdout")"
  expected="Duplicates on the board, 2027-01-15"$'\r\n\r\n'"The same content (size and SHA-256): 1 groups"$'\r\n\r\n'" 1000 bytes, $sum"$'\r\n'
  for m in $members; do expected+="   ${m%%:*}: ${m#*:}"$'\r\n'; done
  expected+=$'\r\n'"The same name (the case of a to z ignored): 1 groups"$'\r\n\r\n'" README.TXT"$'\r\n'
  expected+="   Games: readme.txt"$'\r\n'"   Copies: README.TXT"$'\r\n'
  expect_file "$BOARD/DUPES.TXT" "$expected"
  validate_json
done <<'CASES'
:;3;Games:GAME.ZIP Copies:COPY.ZIP
:;0;Games:GAME.ZIP Copies:COPY.ZIP
printf 'x' | dd of="$BOARD/g3/SAME.BIN" bs=1 seek=5 conv=notrunc status=none;1;Games:GAME.ZIP Copies:COPY.ZIP
cp "$BOARD/g1/GAME.ZIP" "$BOARD/g3/SAME.BIN";1;Games:GAME.ZIP Copies:COPY.ZIP g3:SAME.BIN
CASES
python3 - "$BOARD/BOARD.JSON" "$sum" <<'PY' || fail "the JSON's groups"
import json, sys
d = json.load(open(sys.argv[1]))["duplicates"]
content = [(g["size"], g["sha256"], [f["name"] for f in g["files"]]) for g in d["by_content"]]
assert content == [(1000, sys.argv[2], ["GAME.ZIP", "COPY.ZIP", "SAME.BIN"])], content
names = [(g["name"], [(f["directory"].rsplit("/", 1)[1], f["name"]) for f in g["files"]]) for g in d["by_name"]]
assert names == [("README.TXT", [("g1", "readme.txt"), ("g2", "README.TXT")])], names
PY
# No area was changed but the one file changed above.
find "$BOARD" -path "$BOARD/g?/*" -type f ! -name SAME.BIN -exec sha256sum {} + | sort >"$WORK/areas.after"
grep -v SAME.BIN "$WORK/areas.before" | grep "$BOARD/g./" >"$WORK/areas.before.kept"
expect_same_file "$WORK/areas.before.kept" "$WORK/areas.after"
finish
