#!/usr/bin/env bash
# Ctrl-C while index.htm is being written: the old page stays as it was and the hidden file
# the new page was written into goes with the program.
source "$(dirname "$0")/lib.sh" "$@"

awk 'BEGIN { for (i = 0; i < 400000; i++)
  printf "F%07d.ZIP  Description of file %d\r\n             and its second line\r\n", i, i }' \
  >"$AREA/files.bbs"
OLD=$'<!-- Created by Lomarix -->\r\nthe old page\r\n'
printf '%s' "$OLD" >"$AREA/index.htm"
tool=$(winpath "$BIN")\\standin.exe
printf 'ARCHIVE=ZIP\nUNPACKER=%s\nEXTRACT=x\n' "$tool" | write_config

(cd "$AREA" && exec wine "$BIN/lomarix.exe" -i >"$WORK/stdout" 2>"$WORK/stderr") &
program=$!
hidden=""
for _ in $(seq 300); do
  hidden=$(find "$AREA" -name '.index.htm.*' | head -1)
  [ -n "$hidden" ] && break
  sleep 0.02
done
[ -n "$hidden" ] || fail "no hidden page file appeared while the page was written"
kill -INT "$program"
wait "$program"
RC=$?
if cmp -s <(printf '%s' "$OLD") "$AREA/index.htm"; then
  [ "$RC" != 0 ] || fail "exit code 0 after Ctrl-C"
else
  # The break came too late to stop the run: the page must then be complete.
  tail -c 200 "$AREA/index.htm" | grep -q '</html>' || fail "index.htm is cut"
fi
left=$(find "$AREA" -name '.index.htm.*')
[ -z "$left" ] || fail "hidden files left beside the page: $left"
[ -s "$WORK/stderr" ] && fail "standard error is not empty: $(head -c 200 "$WORK/stderr")"
finish
