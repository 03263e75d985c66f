# lomarix-all names on each area's line what went wrong short of failing: archiver errors,
# damaged archives and archives not of their format, names skipped, entries dropped, lists in two letter cases, a cache not written; from a
# private report where the configuration sets none, else from the configured one. -w gives
# such a run exit code 3; a failed area still gives 1.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip arj
cp "$SOURCE_DIR/tools/lomarix-all" "$BIN/lomarix-all"
mkdir -p "$WORK/srv/clean" "$WORK/srv/troubled" "$WORK/srv/nocache" "$WORK/diz"
printf 'Space game\r\n' >"$WORK/diz/FILE_ID.DIZ"
(cd "$WORK/diz" && zip -q "$WORK/srv/clean/GAME.ZIP" FILE_ID.DIZ &&
  arj a -y "$WORK/srv/troubled/TOOLS.ARJ" FILE_ID.DIZ >/dev/null)
printf 'x' >"$WORK/srv/troubled/Release Notes.txt"
# A ZIP cut inside its member, and one of random bytes, read by the built-in reader.
head -c 40 "$WORK/srv/clean/GAME.ZIP" >"$WORK/srv/troubled/CUT.ZIP"
head -c 300 /dev/urandom | tr -d 'P' >"$WORK/srv/troubled/NOISE.ZIP"
printf 'GONE.ZIP     An old game\r\n' >"$WORK/srv/troubled/files.bbs"
printf 'OTHER.ZIP    Another list\r\n' >"$WORK/srv/troubled/FILES.BBS"
printf 'x' >"$WORK/srv/nocache/cache"  # where the cache's directory would be
printf '%s\n' "$WORK/srv/clean" "$WORK/srv/troubled" "$WORK/srv/nocache" >"$WORK/areas"
# The ARJ unpacker cannot be started.
config=$'EXCEPTFILE=files.*,.lomarix.rpt\nBUILTINREAD=Y\nDIZCACHE=cache/dizcache\nARCHIVE=ZIP\nUNPACKER=/usr/bin/unzip\nEXTRACT=-o -j -C -LL\nARCHIVE=ARJ\nUNPACKER=/usr/bin/no-such-7z\nEXTRACT=e -y\n'

reset_areas() {
  rm -rf "$WORK"/srv/*/files.bak "$WORK"/srv/{clean,troubled}/cache "$WORK"/srv/*/.lomarix.rpt
  printf 'GONE.ZIP     An old game\r\n' >"$WORK/srv/troubled/files.bbs"
}
expected_lines() {
  printf '%s\n' "ok      $WORK/srv/clean: Files: 1 / dized: 1" \
    "ok      $WORK/srv/troubled: Files: 3 / dized: 0; warnings: archiver errors: 1, damaged archives: 1, archives not of their format: 1, names skipped: 1, entries dropped: 1, lists in two letter cases" \
    "ok      $WORK/srv/nocache: Files: 1 / dized: 0; warnings: cache not written" \
    "Areas: 3, failed: 0, with warnings: 2"
}

# No REPORTFILE in the configuration: a private report, and nothing left in the areas.
for option in "" -w; do
  SCENARIO="private report ${option:-without -w}"
  reset_areas
  printf '%s' "$config" >"$BIN/lomarix.cfg"
  # shellcheck disable=SC2086
  "$BIN/lomarix-all" $option "$WORK/areas" >"$WORK/stdout" 2>&1
  RC=$?
  if [ -z "$option" ]; then expect_rc 0; else expect_rc 3; fi
  expect_stdout "$(expected_lines)"$'\n'
  [ -z "$(find "$WORK/srv" -name '*.rpt')" ] || fail "a report was left: $(find "$WORK/srv" -name '*.rpt')"
done

# The configuration's own report, kept in each area.
SCENARIO="configured report"
reset_areas
printf 'REPORTFILE=.lomarix.rpt\n%s' "$config" >"$BIN/lomarix.cfg"
"$BIN/lomarix-all" -w "$WORK/areas" >"$WORK/stdout" 2>&1
RC=$?
expect_rc 3
expect_stdout "$(expected_lines)"$'\n'
grep -qx 'total archiver-error 1' "$WORK/srv/troubled/.lomarix.rpt" || fail "the area's own report"

# A failed area wins over warnings.
SCENARIO="a failed area"
reset_areas
echo "$WORK/srv/missing" >>"$WORK/areas"
"$BIN/lomarix-all" -w "$WORK/areas" >"$WORK/stdout" 2>&1
RC=$?
expect_rc 1
tail -n 1 "$WORK/stdout" | grep -qx 'Areas: 4, failed: 1, with warnings: 2' ||
  fail "summary: $(tail -n 1 "$WORK/stdout")"
unset SCENARIO
finish
