# A read-only list and an area the program may not write: the old list is never lost. The
# unwritable area is tested as an unprivileged user, since root writes through mode 555.
source "$(dirname "$0")/../lib.sh" "$@"

printf 'data\n' >"$AREA/GAME.TXT"
printf 'data\n' >"$AREA/NEW.TXT"
OLD_LIST=$'GAME.TXT     The old description\r\n'
write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'ALLIGN=14'

# A read-only list is moved to its backup and read from there like any other; a read-only
# backup is kept or removed as CREATEBAKDESC says.
for keep in Y N; do
  printf '%s' "$OLD_LIST" >"$AREA/files.bbs"
  chmod 444 "$AREA/files.bbs"
  write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'ALLIGN=14' "CREATEBAKDESC=$keep"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}GAME.TXT       Old"$'\n'"NEW.TXT        "$'\n\n Files: 2 / dized: 1\n'
  expect_file_crlf "$AREA/files.bbs" $'GAME.TXT     The old description\nNEW.TXT      \n'
  if [ "$keep" = Y ]; then
    expect_file "$AREA/files.bak" "$OLD_LIST"
  else
    expect_missing "$AREA/files.bak"
  fi
  rm -f "$AREA/files.bak"
done

# The add and index modes only read the list: a read-only one is fine for them.
printf '%s' "$OLD_LIST" >"$AREA/files.bbs"
chmod 444 "$AREA/files.bbs"
run_lomarix -i
expect_rc 0
expect_file "$AREA/files.bbs" "$OLD_LIST"
rm -f "$AREA/index.htm"

# The unwritable area: run as nobody in a copy that nobody may read but not write.
# Skipping the rest must not hide a failure of the cases above.
skip_rest() {
  [ "$FAILED" = 0 ] || finish
  echo "SKIP: $1"
  chmod -R u+w "$WORK"
  rm -rf "$WORK"
  exit 77
}
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip_rest "root without setpriv"
fi
chmod 755 "$WORK" "$BIN"
chmod 644 "$BIN/lomarix.cfg"
chmod 755 "$BIN/lomarix"
run_unwritable() {
  (cd "$AREA" && as_user "$BIN/lomarix" "$@" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  expect_no_stderr
}
if as_user sh -c ': >"$1/probe"' sh "$AREA" 2>/dev/null; then
  rm -f "$AREA/probe"
  chmod 555 "$AREA"
  if as_user sh -c ': >"$1/probe"' sh "$AREA" 2>/dev/null; then
    chmod 755 "$AREA"
    skip_rest "the unprivileged user writes through mode 555"
  fi
fi
chmod 555 "$AREA"
chmod 644 "$AREA/files.bbs"

# The list cannot be moved to its backup (not even its marker can be made): nothing is changed.
run_unwritable
expect_rc 1
expect_stdout "${BANNER}Error create file .files.bbs.incomplete: Permission denied"$'\n'
expect_file "$AREA/files.bbs" "$OLD_LIST"
expect_missing "$AREA/files.bak"

# No old list: neither it nor its marker can be created.
chmod 755 "$AREA" && rm "$AREA/files.bbs" && chmod 555 "$AREA"
run_unwritable
expect_rc 1
expect_stdout "${BANNER}Error create file .files.bbs.incomplete: Permission denied"$'\n'

# The index cannot be written.
chmod 755 "$AREA" && printf '%s' "$OLD_LIST" >"$AREA/files.bbs" && chmod 555 "$AREA"
run_unwritable -i
expect_rc 1
expect_stdout "${BANNER}Create index.htm:"$'\n'"Error open index.htm"
expect_file "$AREA/files.bbs" "$OLD_LIST"

chmod 755 "$AREA"
finish
