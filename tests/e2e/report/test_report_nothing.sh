# Why an upload gave no description, in the run report and its totals: each kind of bad upload
# has its own reason, with the built-in reader and with the unpackers alone; the console stays
# as it was.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip 7z unzip

mkdir -p "$WORK/src" "$WORK/made"
cd "$WORK/src" || exit 1
printf 'Fire burn, level one\r\n' >file_id.diz
mkdir empty && : >empty/file_id.diz
echo data >game.txt
random_bytes 7 20000 >big.bin
M=$WORK/made
zip -q -P secret "$M/locked.zip" file_id.diz game.txt
7z a -psecret -mhe=on "$M/lockh.7z" file_id.diz game.txt >/dev/null
7z a -psecret "$M/lockd.7z" file_id.diz game.txt >/dev/null
zip -q -0 "$M/whole.zip" big.bin file_id.diz
head -c 3000 "$M/whole.zip" >"$M/cut.zip"
random_bytes 11 4000 >"$M/Game.Zip"
7z a -t7z "$M/seven.zip" file_id.diz >/dev/null
zip -q "$M/plain.zip" game.txt
(cd empty && zip -q "$M/empty.zip" file_id.diz)
zip -q "$M/good.zip" file_id.diz
cd "$WORK" || exit 1

# upload | with the built-in reader | with the unpackers alone ("-": the description is found)
CASES='cut.zip|damaged|damaged
empty.zip|empty-member|empty-member
Game.Zip|wrong-format|wrong-format
lockd.7z|encrypted|encrypted
lockh.7z|encrypted|encrypted
locked.zip|encrypted|encrypted
plain.zip|no-member|no-member
seven.zip|-|wrong-format'

for builtin in Y N; do
  SCENARIO="BUILTINREAD=$builtin"
  rm -rf "$AREA" && mkdir -p "$AREA" && cp "$M"/* "$AREA/"
  rm "$AREA/whole.zip"
  sed -e "s/^BUILTINREAD=.*/BUILTINREAD=$builtin/" -e 's/^WORKERS=.*/WORKERS=1/' \
    "$SOURCE_DIR/lomarix.cfg" >"$WORK/base.cfg"
  { cat "$WORK/base.cfg"; echo 'REPORTFILE=.lomarix.rpt'; } >"$BIN/lomarix.cfg"
  cp -a "$AREA" "$WORK/plain-area"
  run_lomarix
  expect_rc 0
  cp "$WORK/stdout" "$WORK/with-report.stdout"
  while IFS='|' read -r name with_reader without; do
    reason=$with_reader
    [ "$builtin" = N ] && reason=$without
    line="nothing $name $reason"
    [ "$reason" = - ] && line="file $name archive file_id.diz"
    grep -qxF "$line" "$AREA/.lomarix.rpt" ||
      fail "$name: $(grep -F " $name " "$AREA/.lomarix.rpt" | tr '\n' ' ')"
  done <<<"$CASES"
  grep -qx 'file good.zip archive file_id.diz' "$AREA/.lomarix.rpt" || fail "good.zip"
  wrong=2 none=8
  [ "$builtin" = Y ] && wrong=1 none=7
  [ "$(grep -c '^nothing ' "$AREA/.lomarix.rpt")" = "$none" ] || fail "not one line per bad upload"
  for total in 'no-member 1' 'empty-member 1' 'encrypted 3' 'damaged 1' "wrong-format $wrong" \
    'too-large 0' 'unknown 0' "none $none" 'archiver-error 0'; do
    grep -qx "total $total" "$AREA/.lomarix.rpt" || fail "no 'total $total'"
  done
  # The console of a run without the report.
  { cat "$WORK/base.cfg"; } >"$BIN/lomarix.cfg"
  RUN_DIR=$WORK/plain-area run_lomarix
  expect_same_file "$WORK/with-report.stdout" "$WORK/stdout"
  rm -rf "$WORK/plain-area"
done
unset SCENARIO

# A description member larger than an unpacker may write.
rm -rf "$AREA" && mkdir -p "$AREA" "$WORK/huge"
head -c $((65 * 1024 * 1024)) /dev/zero >"$WORK/huge/file_id.diz"
(cd "$WORK/huge" && zip -q "$AREA/huge.zip" file_id.diz)
rm -rf "$WORK/huge"
{ sed -e 's/^BUILTINREAD=.*/BUILTINREAD=N/' "$SOURCE_DIR/lomarix.cfg"; echo 'REPORTFILE=.lomarix.rpt'; } \
  >"$BIN/lomarix.cfg"
run_lomarix
expect_rc 0
grep -qx 'nothing huge.zip too-large' "$AREA/.lomarix.rpt" || fail "$(grep huge "$AREA/.lomarix.rpt")"
grep -qx 'total too-large 1' "$AREA/.lomarix.rpt" || fail "no too-large total"
finish
