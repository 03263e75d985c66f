# The JSON tells where each description came from when the area's run report of the run that
# wrote the list is there (REPORTFILE): an archive's member, the old list or descript.ion, a
# FidoNet ticket, none; a report older than its list, or none at all, tells nothing and the
# field is left out; the JSON stays valid.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip python3
need_python_module jsonschema
cp "$(dirname "$LOMARIX_BUILT")/lomarix-board" "$BIN/lomarix-board"
printf 'From the diz\r\n' >"$WORK/FILE_ID.DIZ"
(cd "$WORK" && zip -q "$AREA/GAME.ZIP" FILE_ID.DIZ)
printf 'x' >"$AREA/OLD.TXT"
printf 'y' >"$AREA/BARE.DAT"
printf 'z' >"$AREA/TICK.BIN"
printf 'q' >"$AREA/A B.TXT"
printf 'OLD.TXT      From the old list\r\n' >"$AREA/descript.ion"
mkdir -p "$WORK/tic"
printf 'File TICK.BIN\r\nDesc From the ticket\r\n' >"$WORK/tic/t.tic"
printf '%s\n' "$AREA" >"$WORK/areas"
sources() {  # the files' sources in the JSON, "-" where none is told
  python3 - "$WORK/BOARD.JSON" "$SOURCE_DIR/doc/board.schema.json" <<'PY'
import json, sys, jsonschema
doc = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.validate(doc, json.load(open(sys.argv[2])))
print(" ".join("%s=%s" % (f["name"], f.get("source", "-")) for a in doc["areas"] for f in a["files"]))
PY
}
while IFS='|' read -r report stale expected; do
  rm -f "$AREA"/files.* "$AREA/.report"
  lines=('EXCEPTFILE=files.*,descript.ion,.report' 'SORTFILES=Y' 'TICFILES=Y' "TICDIR=$WORK/tic")
  [ "$report" = yes ] && lines+=('REPORTFILE=.report')
  write_basic_config "${lines[@]}"
  run_lomarix
  expect_rc 0
  [ "$stale" = yes ] && touch -d '2000-01-01' "$AREA/.report"
  "$BIN/lomarix-board" --output "$WORK" "$WORK/areas" >"$WORK/stdout" 2>&1 || fail "lomarix-board: $(cat "$WORK/stdout")"
  got=$(sources)
  [ "$got" = "$expected" ] || fail "report $report, stale $stale: $got"
done <<'CASES'
yes|no|BARE.DAT=none GAME.ZIP=archive OLD.TXT=old-list TICK.BIN=tic
yes|yes|BARE.DAT=- GAME.ZIP=- OLD.TXT=- TICK.BIN=-
no|no|BARE.DAT=- GAME.ZIP=- OLD.TXT=- TICK.BIN=-
CASES
finish
