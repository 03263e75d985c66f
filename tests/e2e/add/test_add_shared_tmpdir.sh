# Add runs in two areas at once (lomarix-all runs several) with one configured TMPDIR: each
# packs in a directory of its own there. Before, both wrote the fixed name file_id.diz in
# TMPDIR itself, so one area's description went into the other's archive, or its packer found
# the file gone.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

TMP=$WORK/tmp
mkdir -m 700 "$TMP" "$WORK/src" "$WORK/B"
# The packer of area A waits, the first time, until the test lets it go on; relative, it is
# found from TMPDIR.
write_gate_standin "$TMP/pack" /usr/bin/zip
write_basic_config "TMPDIR=$TMP" 'PACKER=pack'
for area in "$AREA" "$WORK/B"; do
  printf 'old\r\n' >"$WORK/src/FILE_ID.DIZ"
  (cd "$WORK/src" && zip -q "$area/GAME.ZIP" FILE_ID.DIZ)
done
printf 'GAME.ZIP     Text of area A\r\n' >"$AREA/files.bbs"
printf 'GAME.ZIP     Text of area B\r\n' >"$WORK/B/files.bbs"

export GATE=$WORK/gate
close_gate
(cd "$AREA" && "$BIN/lomarix" -f >"$WORK/a.stdout" 2>&1) &
first=$!
wait_at_gate || fail "the packer of area A did not start"
RUN_DIR=$WORK/B run_lomarix -f
expect_rc 0
open_gate
wait "$first" || fail "area A: $(tail -3 "$WORK/a.stdout")"
grep -q "GAME.ZIP       Add Ok" "$WORK/a.stdout" || fail "area A: $(tail -3 "$WORK/a.stdout")"
[ "$(unzip -p "$AREA/GAME.ZIP")" = $'Text of area A\r' ] || fail "area A got: $(unzip -p "$AREA/GAME.ZIP")"
[ "$(unzip -p "$WORK/B/GAME.ZIP")" = $'Text of area B\r' ] || fail "area B got: $(unzip -p "$WORK/B/GAME.ZIP")"
[ "$(ls -A "$TMP")" = pack ] || fail "left in TMPDIR: $(ls -A "$TMP" | tr '\n' ' ')"

finish
