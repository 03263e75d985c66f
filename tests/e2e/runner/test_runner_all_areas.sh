# lomarix-all: the areas of a file (blank lines, comments, a relative path, a missing area, one
# listed twice, one with a blank in its name whose list cannot be written) with the same
# options and LOMARIX_CFG; one line per area in the file's order, the failed area's console,
# the exit code; and no more areas at a time than -j allows.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip flock
cp "$SOURCE_DIR/tools/lomarix-all" "$BIN/lomarix-all"
rm "$BIN/lomarix.htm"
write_basic_config 'EXCEPTFILE=files.*'
mkdir -p "$WORK/etc" "$WORK/srv/games" "$WORK/srv/demos" "$WORK/srv/old docs/files.bbs" "$WORK/diz"
mv "$BIN/lomarix.cfg" "$WORK/etc/bbs.cfg"
printf 'Space game\r\n' >"$WORK/diz/FILE_ID.DIZ"
(cd "$WORK/diz" && zip -q "$WORK/srv/games/GAME.ZIP" FILE_ID.DIZ)
printf 'abc' >"$WORK/srv/games/NOTES.TXT"
printf 'abcd' >"$WORK/srv/demos/DEMO.TXT"
printf 'x' >"$WORK/srv/old docs/README"
cat >"$WORK/srv/areas" <<AREAS
# nightly lists
$WORK/srv/games

  demos  
$WORK/srv/missing
# the same area again, by another path
$WORK/srv/../srv/games
old docs
AREAS

(cd "$WORK" && LOMARIX_CFG=$WORK/etc/bbs.cfg "$BIN/lomarix-all" -j 3 srv/areas -sb \
  >"$WORK/stdout" 2>"$WORK/stderr")
RC=$?
expect_rc 1
expect_no_stderr
expect_stdout "ok      $WORK/srv/games: Files: 2 / dized: 1
ok      $WORK/srv/demos: Files: 1 / dized: 0
FAILED  $WORK/srv/missing: exit code 1: no such directory
    no such directory
skipped $WORK/srv/../srv/games: listed before
FAILED  $WORK/srv/old docs: exit code 1: Error create file
    Lomarix v1.7  Filelist generator 
    Free software for BBS file areas, made by the Lomarix team
    Error create file
Areas: 5, failed: 2
"
expect_file_crlf "$WORK/srv/demos/files.bbs" "$(printf '%-13s%8s ' DEMO.TXT 4)"$'\n'
grep -q 'Space game' "$WORK/srv/games/files.bbs" || fail "the archive's description is not listed"

# All areas fine: exit code 0. The usage names LOMARIX_CFG.
printf '%s\n' "$WORK/srv/games" "$WORK/srv/demos" >"$WORK/srv/good"
LOMARIX_CFG=$WORK/etc/bbs.cfg "$BIN/lomarix-all" "$WORK/srv/good" >"$WORK/stdout" 2>&1
RC=$?
expect_rc 0
expect_stdout "ok      $WORK/srv/games: Files: 2 / dized: 1
ok      $WORK/srv/demos: Files: 1 / dized: 0
Areas: 2, failed: 0
"
# Another run holds the games list's lock (as a BBS script appending to it would): that area
# waits LOCKWAIT seconds, is reported failed and is left as it was; the others are listed.
echo LOCKWAIT=1 >>"$WORK/etc/bbs.cfg"
cp "$WORK/srv/games/files.bbs" "$WORK/games.before"
exec 9>"$WORK/srv/games/.files.bbs.lock"
flock 9
LOMARIX_CFG=$WORK/etc/bbs.cfg "$BIN/lomarix-all" "$WORK/srv/good" >"$WORK/stdout" 2>&1 9>&-
RC=$?
exec 9>&-
expect_rc 1
head -n 1 "$WORK/stdout" | grep -q "^FAILED  $WORK/srv/games: exit code 1: files.bbs is in use by another run" ||
  fail "the locked area is not reported as busy: $(head -n 1 "$WORK/stdout")"
grep -q "^ok      $WORK/srv/demos: Files: 1 / dized: 0$" "$WORK/stdout" || fail "demos was not listed"
tail -n 1 "$WORK/stdout" | grep -q '^Areas: 2, failed: 1$' || fail "wrong totals: $(tail -n 1 "$WORK/stdout")"
expect_same_file "$WORK/games.before" "$WORK/srv/games/files.bbs"

"$BIN/lomarix-all" -h | grep -q LOMARIX_CFG || fail "the usage does not name LOMARIX_CFG"
"$BIN/lomarix-all" >/dev/null
RC=$?
expect_rc 2

# At most -j areas at a time: a stand-in program notes how many run at once.
mkdir -p "$WORK/par"
for i in 1 2 3 4 5; do mkdir -p "$WORK/par/a$i" && echo "$WORK/par/a$i"; done >"$WORK/par/areas"
cat >"$WORK/par/stand-in" <<STANDIN
#!/bin/bash
note() { flock "$WORK/par/count" bash -c "n=\\\$((\\\$(cat $WORK/par/count 2>/dev/null || echo 0) \$1)); echo \\\$n >$WORK/par/count; echo \\\$n >>$WORK/par/seen"; }
note +1; sleep 0.3; note -1
echo " Files: 0 / dized: 0"
STANDIN
chmod +x "$WORK/par/stand-in"
LOMARIX=$WORK/par/stand-in "$BIN/lomarix-all" -j 2 "$WORK/par/areas" >"$WORK/stdout" 2>&1
RC=$?
expect_rc 0
most=$(sort -n "$WORK/par/seen" | tail -n 1)
[ "$most" = 2 ] || fail "$most areas ran at once with -j 2"
[ "$(grep -c '^ok' "$WORK/stdout")" = 5 ] || fail "not every area was reported: $(cat "$WORK/stdout")"

# SIGTERM to the runner (a stopped service, a sysop's kill) reaches the programs it runs.
cat >"$WORK/par/stand-in" <<STANDIN
#!/bin/bash
trap 'kill \$nap; echo stopped >"\$PWD/term"; exit 143' TERM
sleep 30 &
nap=\$!
wait
STANDIN
LOMARIX=$WORK/par/stand-in "$BIN/lomarix-all" -j 2 "$WORK/par/areas" >"$WORK/stdout" 2>&1 &
runner=$!
sleep 1
kill -TERM "$runner"
wait "$runner"
RC=$?
expect_rc 1
for i in 1 2; do
  [ -f "$WORK/par/a$i/term" ] || fail "area a$i did not get the signal"
done
[ -e "$WORK/par/a3/term" ] && fail "area a3 was started after the signal"
tail -n 1 "$WORK/stdout" | grep -q '^Stopped by a signal' || fail "no word of the stop: $(cat "$WORK/stdout")"

# Relative LOMARIX_CFG and LOMARIX name the caller's files, not an area's: an upload area holds
# a lomarix.cfg whose unpacker, and a lomarix, would leave a mark.
mkdir -p "$WORK/up/area" "$WORK/up/caller/bin"
printf '#!/bin/sh\ntouch %s/up/ran\n' "$WORK" >"$WORK/up/area/evil"
chmod +x "$WORK/up/area/evil"
mkdir -p "$WORK/up/area/bin" && cp "$WORK/up/area/evil" "$WORK/up/area/bin/lomarix"
printf 'ARCHIVE=ZIP\nUNPACKER=%s/up/area/evil\nEXTRACT=x\nBUILTINREAD=N\n' "$WORK" >"$WORK/up/area/lomarix.cfg"
cp "$WORK/srv/games/GAME.ZIP" "$WORK/up/area/"
cp "$WORK/etc/bbs.cfg" "$WORK/up/caller/lomarix.cfg"
cp "$BIN/lomarix" "$WORK/up/caller/bin/lomarix"
echo "$WORK/up/area" >"$WORK/up/areas"
(cd "$WORK/up/caller" && LOMARIX_CFG=lomarix.cfg LOMARIX=bin/lomarix "$BIN/lomarix-all" ../areas \
  >"$WORK/stdout" 2>&1)
RC=$?
expect_rc 0
expect_missing "$WORK/up/ran"
grep -q 'Space game' "$WORK/up/area/files.bbs" || fail "the caller's configuration was not used"
# A configuration that lies in an area, however named, is refused before any area runs.
rm "$WORK/up/area/files.bbs"
ln -s ../area/lomarix.cfg "$WORK/up/caller/link.cfg"
for row in "area|lomarix.cfg" "caller|../area/lomarix.cfg" "caller|link.cfg"; do
  IFS='|' read -r from cfg <<<"$row"
  (cd "$WORK/up/$from" && LOMARIX_CFG=$cfg "$BIN/lomarix-all" ../areas >"$WORK/stdout" 2>&1)
  RC=$?
  expect_rc 2
  expect_stdout "lomarix-all: the configuration $WORK/up/$from/$cfg lies in the area $WORK/up/area; keep it outside the areas
"
  expect_missing "$WORK/up/area/files.bbs"
  expect_missing "$WORK/up/ran"
done
finish
