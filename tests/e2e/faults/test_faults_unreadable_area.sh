# The old descriptions survive a run that cannot read the area (here: out of file
# descriptors) and two more runs. Before, a directory that could not be opened counted as an
# empty area: an empty list, " Files: 0", exit code 0, and the backup with every description
# deleted. Also a DOS area's own FILES.BAK, left without its FILES.BBS, is the old list.
source "$(dirname "$0")/../lib.sh" "$@"

printf 'a' >"$AREA/A.TXT"
printf 'b' >"$AREA/B.TXT"
OLD=$'A.TXT        Old text of a\r\nB.TXT        Old text of b\r\n'

# Every limit from too few to open even the lock up to enough for a whole run, in both
# orders. A run that could read the area but not open the old list wrote a list without any
# description and deleted the old one.
for order in Y N; do
  write_config shipped
  echo "SORTFILES=$order" >>"$BIN/lomarix.cfg"
  for limit in 3 4 5 6 7 8 9 10 11 12; do
    rm -f "$AREA"/FILES.* "$AREA"/files.* "$AREA"/.FILES.BBS.incomplete
    printf '%s' "$OLD" >"$AREA/FILES.BBS"
    (cd "$AREA" && ulimit -n "$limit" && "$BIN/lomarix" >"$WORK/stdout" 2>&1)
    rc=$?
    if [ "$rc" = 0 ]; then
      tail -1 "$WORK/stdout" | grep -qx " Files: 2 / dized: 2" ||
        fail "SORTFILES=$order, limit $limit: exit code 0 with $(tail -1 "$WORK/stdout")"
    fi
    for run in 1 2; do
      run_lomarix
      expect_rc 0
      tail -1 "$WORK/stdout" | grep -qx " Files: 2 / dized: 2" ||
        fail "SORTFILES=$order, limit $limit, run $run after it: $(tail -1 "$WORK/stdout")"
    done
    expect_file "$AREA/FILES.BBS" "$OLD"
  done
done

# A DOS area's FILES.BAK without its FILES.BBS gives the old descriptions, and stays.
rm -f "$AREA"/FILES.* "$AREA"/files.*
printf '%s' "$OLD" >"$AREA/FILES.BAK"
run_lomarix
expect_rc 0
grep -qx "files.bbs is missing; the old descriptions come from FILES.BAK" "$WORK/stdout" ||
  fail "FILES.BAK was not taken: $(cat "$WORK/stdout")"
expect_file "$AREA/files.bbs" "$OLD"
expect_file "$AREA/FILES.BAK" "$OLD"

finish
