# Where the description cache or the run report cannot go, the console names the path and the
# system's reason; a missing directory for them is made when the directory above it is the
# running user's own, and named otherwise. A cache that cannot be written leaves the list
# complete (exit code 0); a report that cannot be made stops the run before anything changes.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip

printf 'Space game\r\n' >"$WORK/file_id.diz"
(cd "$WORK" && zip -q "$AREA/GAME.ZIP" file_id.diz)
LIST=$(printf '%-13s' GAME.ZIP)$'Space game\n'
mkdir -p "$WORK/out" "$WORK/theirs" "$WORK/locked"
printf 'x' >"$WORK/out/plain"
chmod 555 "$WORK/locked"

# as_user runs as someone whom the mode of $WORK/locked stops (root is not), and to whom
# $WORK/theirs does not belong (where that can be had).
if [ "$(id -u)" = 0 ]; then
  need_tool setpriv
  chmod 755 "$WORK" "$BIN"
  chmod 777 "$AREA"
  chown 65534:65534 "$WORK/out"
fi

# key | path below $WORK | the line at the start, if any | the reason at the end ("made":
# the file is written); W stands for $WORK
cases="DIZCACHE|out/new/cache||made
REPORTFILE|out/new/area.rpt||made
DIZCACHE|gone/new/cache|is not used: W/gone/new does not exist|
REPORTFILE|gone/new/area.rpt||W/gone/new does not exist
DIZCACHE|theirs/new/cache|is not used: W/theirs/new does not exist|
REPORTFILE|theirs/new/area.rpt||W/theirs/new does not exist
DIZCACHE|out/plain/cache|cannot be read: W/out/plain/cache: Not a directory|W/out/plain/.cache.lock: Not a directory
REPORTFILE|out/plain/area.rpt||Not a directory
DIZCACHE|locked/cache||W/locked/.cache.lock: Permission denied
REPORTFILE|locked/area.rpt||Permission denied"
while IFS='|' read -r key path start outcome; do
  SCENARIO="$key=$path"
  case $path in theirs/*) [ "$(id -u)" = 0 ] || continue ;; esac
  start=${start//W\//$WORK/} outcome=${outcome//W\//$WORK/}
  rm -rf "$WORK/out/new" "$AREA/files.bbs"
  write_basic_config 'EXCEPTFILE=FILES.*' "$key=$WORK/$path"
  chmod 644 "$BIN/lomarix.cfg"
  (cd "$AREA" && as_user "$BIN/lomarix" >"$WORK/stdout" 2>&1)
  RC=$?
  [ -n "$start" ] && start="Description cache $WORK/$path $start; every archive is read again"$'\n'
  summary=$'\n Files: 1 / dized: 1\n'
  if [ "$outcome" = made ]; then
    expect_rc 0
    expect_stdout "${BANNER}GAME.ZIP       Ok"$'\n'"$summary"
    [ -s "$WORK/$path" ] || fail "$WORK/$path was not written"
    expect_file_crlf "$AREA/files.bbs" "$LIST"
  elif [ "$key" = DIZCACHE ]; then
    expect_rc 0
    [ -n "$outcome" ] && outcome="Error write description cache $WORK/$path: $outcome"$'\n'
    expect_stdout "${BANNER}${start}GAME.ZIP       Ok"$'\n'"${outcome}${summary}"
    expect_file_crlf "$AREA/files.bbs" "$LIST"
  else
    expect_rc 1
    expect_stdout "${BANNER}Error create report $WORK/$path: $outcome"$'\n'
    expect_missing "$AREA/files.bbs"
  fi
done <<<"$cases"
unset SCENARIO
chmod 755 "$WORK/locked"
finish
