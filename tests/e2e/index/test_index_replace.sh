# index.htm is written beside the old page and takes its place only when complete: the page
# keeps its permissions and its link, a failed or interrupted run leaves the old page (or
# none) and no hidden file, never a part of a page.
source "$(dirname "$0")/../lib.sh" "$@"
write_basic_config
ENTRIES=40000
awk -v n="$ENTRIES" 'BEGIN { for (i = 0; i < n; i++)
  printf "F%07d.ZIP  Description of file %d\r\n             and its second line\r\n", i, i }' \
  >"$AREA/files.bbs"
OLD=$'<!-- Created by Lomarix -->\r\nthe old page\r\n'

mode_of() { stat -c %a "$1"; }

# A new page: as readable as any file the user makes.
umask 022
run_lomarix -i
expect_rc 0
[ "$(mode_of "$AREA/index.htm")" = 644 ] || fail "new page has mode $(mode_of "$AREA/index.htm")"
cp "$AREA/index.htm" "$WORK/complete.htm"
expect_no_hidden_page "$AREA"

# An old page of ours: replaced whole, with its permissions.
printf '%s' "$OLD" >"$AREA/index.htm"
chmod 0604 "$AREA/index.htm"
run_lomarix -i
expect_rc 0
expect_same_file "$WORK/complete.htm" "$AREA/index.htm"
[ "$(mode_of "$AREA/index.htm")" = 604 ] || fail "replaced page has mode $(mode_of "$AREA/index.htm")"
expect_no_hidden_page "$AREA"

# A linked page is replaced where the link points; the link stays.
mkdir -p "$WORK/www"
printf '%s' "$OLD" >"$WORK/www/files.htm"
rm "$AREA/index.htm"
ln -s "$WORK/www/files.htm" "$AREA/index.htm"
run_lomarix -i
expect_rc 0
[ -L "$AREA/index.htm" ] || fail "the link to the page was replaced"
expect_same_file "$WORK/complete.htm" "$WORK/www/files.htm"
expect_no_hidden_page "$AREA" "$WORK/www"
rm "$AREA/index.htm"

# A page that cannot be written whole (files limited to 64 KiB): the old page stays as it was.
printf '%s' "$OLD" >"$AREA/index.htm"
(cd "$AREA" && trap '' XFSZ && ulimit -f 64 && exec "$BIN/lomarix" -i 2>"$WORK/stderr") |
  cat >"$WORK/stdout"
RC=${PIPESTATUS[0]}
expect_rc 1
[ "$(tail -1 "$WORK/stdout")" = "Error write index.htm" ] ||
  fail "last console line: $(tail -1 "$WORK/stdout")"
expect_file "$AREA/index.htm" "$OLD"
expect_no_hidden_page "$AREA"

# Runs ended by a signal at different moments: the page is the old one or the complete new
# one. Terminating signals also take the hidden file with them.
for signal in TERM INT HUP KILL; do
  for delay in 0.01 0.03 0.06 0.1; do
    printf '%s' "$OLD" >"$AREA/index.htm"
    (cd "$AREA" && exec "$BIN/lomarix" -i >"$WORK/stdout" 2>"$WORK/stderr") &
    pid=$!
    sleep "$delay"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid"
    if ! cmp -s "$AREA/index.htm" "$WORK/complete.htm"; then
      expect_file "$AREA/index.htm" "$OLD"
    fi
    [ "$signal" = KILL ] || expect_no_hidden_page "$AREA"
    find "$AREA" -name '.index.htm.*' -delete
  done
done

# The same, signalled once the hidden file is there, over a list long enough to be caught
# while the page is written.
awk 'BEGIN { for (i = 0; i < 400000; i++)
  printf "F%07d.ZIP  Description of file %d\r\n             and its second line\r\n", i, i }' \
  >"$AREA/files.bbs"
for signal in TERM INT HUP; do
  printf '%s' "$OLD" >"$AREA/index.htm"
  (cd "$AREA" && exec "$BIN/lomarix" -i >"$WORK/stdout" 2>"$WORK/stderr") &
  pid=$!
  for _ in $(seq 500); do
    [ -n "$(find "$AREA" -name '.index.htm.*')" ] && break
    sleep 0.01
  done
  kill -s "$signal" "$pid" 2>/dev/null
  wait "$pid"
  RC=$?
  if cmp -s "$AREA/index.htm" <(printf '%s' "$OLD"); then
    expect_rc $((128 + $(kill -l "$signal")))
  else
    # Too late to be stopped: then the page is whole.
    tail -c 100 "$AREA/index.htm" | grep -q '</html>' || fail "$signal: index.htm is cut"
  fi
  expect_no_hidden_page "$AREA"
done
finish
