# Where a new file cannot take the old page's place without changing what it means, index.htm
# is written in place as it always was: a page of several names (every name shows the new
# page), a page the user may not write (refused, untouched) and a page in a directory the
# user may not write (written).
source "$(dirname "$0")/../lib.sh" "$@"
write_basic_config
printf 'A.ZIP        First archive\r\nB.ZIP        Second archive\r\n' >"$AREA/files.bbs"
OLD=$'<!-- Created by Lomarix -->\r\nthe old page\r\n'

run_lomarix -i
expect_rc 0
cp "$AREA/index.htm" "$WORK/complete.htm"

# A page with a second name: both names show the new page.
printf '%s' "$OLD" >"$AREA/index.htm"
ln "$AREA/index.htm" "$WORK/other-name.htm"
run_lomarix -i
expect_rc 0
expect_same_file "$WORK/complete.htm" "$AREA/index.htm"
expect_same_file "$WORK/complete.htm" "$WORK/other-name.htm"
rm "$WORK/other-name.htm"

# The rest needs a user that file modes bind: as root, nobody.
if [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null; then
    echo "SKIP: root without setpriv"
    finish
  fi
  chown -R 65534:65534 "$AREA"
fi
chmod 755 "$WORK" "$BIN"
chmod 644 "$BIN/lomarix.cfg" "$BIN/lomarix.htm"
run_as_user() {
  (cd "$AREA" && as_user "$BIN/lomarix" "$@" >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
}

# A page the user may not write, in an area the user may write: refused, as before.
printf '%s' "$OLD" >"$AREA/index.htm"
chmod 444 "$AREA/index.htm"
run_as_user -i
expect_rc 1
[ "$(tail -c 20 "$WORK/stdout")" = "Error open index.htm" ] ||
  fail "console: $(tail -c 200 "$WORK/stdout")"
expect_file "$AREA/index.htm" "$OLD"
expect_no_hidden_page "$AREA"

# A page the user may write, in an area the user may not: written in place.
chmod 666 "$AREA/index.htm"
chmod 555 "$AREA"
run_as_user -i
expect_rc 0
expect_same_file "$WORK/complete.htm" "$AREA/index.htm"
chmod 755 "$AREA"
expect_no_hidden_page "$AREA"
finish
