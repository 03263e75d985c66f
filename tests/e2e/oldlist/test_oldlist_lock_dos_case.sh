# The list is looked for in any letter case only once the lock is held: a run that starts
# while a BBS script (or another run) holds the lock and writes FILES.BBS must take that
# FILES.BBS as its list. Looked for before the lock, the run saw no list, wrote a bare
# files.bbs beside FILES.BBS, and from then on the exact name won and the old text was unused.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool flock

write_config shipped
echo SORTFILES=Y >>"$BIN/lomarix.cfg"
printf 'hello' >"$AREA/A.TXT"
printf 'x' >"$AREA/B.TXT"
(cd "$AREA" && flock .files.bbs.lock sh -c ': >"$1"; sleep 1
  printf "A.TXT        Old text of a\r\nB.TXT        Old text of b\r\n" >FILES.BBS' sh "$WORK/held") &
script=$!
for _ in $(seq 200); do [ -e "$WORK/held" ] && break; sleep 0.05; done
run_lomarix
wait "$script"
expect_rc 0
expect_missing "$AREA/files.bbs"
for run in 1 2; do
  [ "$run" = 2 ] && run_lomarix && expect_rc 0
  tail -1 "$WORK/stdout" | grep -qx " Files: 2 / dized: 2" || fail "run $run: $(tail -1 "$WORK/stdout")"
  expect_file_crlf "$AREA/FILES.BBS" $'A.TXT        Old text of a\nB.TXT        Old text of b\n'
done
expect_missing "$AREA/files.bbs"

finish
