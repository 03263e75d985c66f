# With no configuration next to the program, /etc/lomarix/lomarix.cfg and the template beside
# it; one next to the program still wins. The test gives the program an /etc of its own in a
# private mount namespace (needs unshare and the right to mount; else skipped).
source "$(dirname "$0")/../lib.sh" "$@"
need_tool unshare
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIP: no private mount namespace here"
  rm -rf "$WORK"
  exit 77
fi
mkdir -p "$WORK/etc/lomarix"
write_basic_config 'EXCEPTFILE=files.*,index.htm' FILESIZE=B
mv "$BIN/lomarix.cfg" "$WORK/etc/lomarix/lomarix.cfg"
printf 'system page\n\n%%s\n\n\n\n\n\nend\n' >"$WORK/etc/lomarix/lomarix.htm"
rm "$BIN/lomarix.htm"
printf 'abcd' >"$AREA/A.TXT"

# Runs the program in the area with $WORK/etc as /etc.
run_with_etc() {
  (cd "$AREA" && unshare -m --propagation private bash -c \
    'mount --bind "$1" /etc && shift && exec "$@"' _ "$WORK/etc" "$BIN/lomarix" "$@" \
    >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  expect_no_stderr
}

run_with_etc
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "$(printf '%-13s%8s ' A.TXT 4)"$'\n'
run_with_etc -i
expect_rc 0
expect_file_crlf "$AREA/index.htm" $'<!-- Created by Lomarix -->\nsystem page\nA.TXT\nend\n'

# A configuration next to the program wins over the system's.
write_basic_config 'EXCEPTFILE=files.*,index.htm'
run_with_etc
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "$(printf '%-13s' A.TXT)"$'\n'
finish
