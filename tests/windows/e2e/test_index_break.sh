#!/usr/bin/env bash
# Ctrl-C while index.htm is being written: the old page stays as it was and the hidden file
# the new page was written into goes with the program, with and without a configured TMPDIR
# (with one, no private directory of the program's own is made).
source "$(dirname "$0")/lib.sh" "$@"

awk 'BEGIN { for (i = 0; i < 400000; i++)
  printf "F%07d.ZIP  Description of file %d\r\n             and its second line\r\n", i, i }' \
  >"$AREA/files.bbs"
OLD=$'<!-- Created by Lomarix -->\r\nthe old page\r\n'
tool=$(winpath "$BIN")\\standin.exe
mkdir -p "$WORK/tmp"

for tmp_line in "" "TMPDIR=$(winpath "$WORK/tmp")"; do
  printf 'ARCHIVE=ZIP\nUNPACKER=%s\nEXTRACT=x\n%s\n' "$tool" "$tmp_line" | write_config
  printf '%s' "$OLD" >"$AREA/index.htm"
  (cd "$AREA" && exec wine "$BIN/lomarix.exe" -i >"$WORK/stdout" 2>"$WORK/stderr") &
  program=$!
  hidden=""
  for _ in $(seq 300); do
    hidden=$(find "$AREA" -name '.index.htm.*' | head -1)
    [ -n "$hidden" ] && break
    sleep 0.02
  done
  [ -n "$hidden" ] || fail "${tmp_line:-no TMPDIR}: no hidden page file appeared while the page was written"
  kill -INT "$program"
  wait "$program"
  RC=$?
  if cmp -s <(printf '%s' "$OLD") "$AREA/index.htm"; then
    [ "$RC" != 0 ] || fail "${tmp_line:-no TMPDIR}: exit code 0 after Ctrl-C"
  else
    # The break came too late to stop the run: the page must then be complete.
    tail -c 200 "$AREA/index.htm" | grep -q '</html>' || fail "${tmp_line:-no TMPDIR}: index.htm is cut"
  fi
  left=$(find "$AREA" -name '.index.htm.*')
  [ -z "$left" ] || fail "${tmp_line:-no TMPDIR}: hidden files left beside the page: $left"
  find "$AREA" -name '.index.htm.*' -delete
  [ -s "$WORK/stderr" ] && fail "standard error is not empty: $(head -c 200 "$WORK/stderr")"
done
finish
