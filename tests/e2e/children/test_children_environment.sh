# The program names the system's time zone for itself when TZ is unset (so that the C library
# reads the zone file once), but the packers and unpackers it starts get the environment as the
# program got it: TZ unset stays unset for them, a TZ that was set reaches them as it was.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

LOG=$WORK/children.log
cat >"$WORK/logged" <<SH
#!/bin/sh
echo "\$1 TZ=\${TZ-unset}" >>"$LOG"
shift
exec "\$@"
SH
chmod +x "$WORK/logged"
mkdir -p "$WORK/src"
printf 'data\n' >"$WORK/src/a.txt"

# TZ for the program ("-" unset) | what each child must see, one start a ";"
cases=(
  "-|unp TZ=unset;pack TZ=unset"
  "Europe/Berlin|unp TZ=Europe/Berlin;pack TZ=Europe/Berlin"
)
for case in "${cases[@]}"; do
  IFS='|' read -r tz seen <<<"$case"
  seen=${seen//;/$'\n'}
  rm -rf "$AREA" "$LOG" && mkdir -p "$AREA"
  (cd "$WORK/src" && zip -q -X "$AREA/GAME.ZIP" a.txt)
  printf '%s\n' ARCHIVE=ZIP "UNPACKER=$WORK/logged" "EXTRACT=unp /usr/bin/unzip -o -j -C -LL" \
    "PACKER=$WORK/logged" "ADD=pack /usr/bin/zip -j -q" BUILTINREAD=N >"$BIN/lomarix.cfg"
  printf 'GAME.ZIP     New text\r\n' >"$AREA/files.bbs"
  if [ "$tz" = - ]; then unset TZ; else export TZ=$tz; fi
  run_lomarix -a
  export TZ=UTC
  expect_rc 0
  [ "$(cat "$LOG")" = "$seen" ] || fail "TZ $tz: the children saw: $(cat "$LOG")"
  unzip -p "$AREA/GAME.ZIP" file_id.diz | cmp -s - <(printf 'New text\r\n') ||
    fail "TZ $tz: the description did not reach the archive"
done

finish
