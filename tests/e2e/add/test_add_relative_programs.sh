# Programs named by a relative path run from TMPDIR, the directory the child runs in, in the
# add mode as in the list run: an unpacker of its own, and a format with PACKER= alone, whose
# path unpacks as well. TMPDIR given absolute and relative to the area.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

mkdir -p "$WORK/tmp" "$WORK/src"
chmod 700 "$WORK/tmp"
LOG=$WORK/programs.log
# Both stand-ins lie beside TMPDIR and note each start.
cat >"$WORK/unp" <<SH
#!/bin/sh
echo "unp \$*" >>"$LOG"
exec /usr/bin/unzip "\$@"
SH
# One program for both directions, told apart by the first switch.
cat >"$WORK/both" <<SH
#!/bin/sh
echo "both \$1" >>"$LOG"
case \$1 in
  x) shift; exec /usr/bin/unzip -o -j -C -LL "\$@" ;;
  a) shift; exec /usr/bin/zip -j -q "\$@" ;;
esac
exit 9
SH
chmod +x "$WORK/unp" "$WORK/both"

printf 'Old text\r\n' >"$WORK/src/file_id.diz"
printf 'data\n' >"$WORK/src/a.txt"

# tmpdir | format lines | programs that must have run in the add mode (-a, one archive without
# and one with a description)
cases=(
  "$WORK/tmp|UNPACKER=../unp;EXTRACT=-o -j -C -LL;PACKER=/usr/bin/zip;ADD=-j -q|unp unp"
  "$WORK/tmp|PACKER=../both;EXTRACT=x;ADD=a|both x both a both x"
  "../tmp|UNPACKER=../unp;EXTRACT=-o -j -C -LL;PACKER=../both;ADD=a|unp both a unp"
)
for case in "${cases[@]}"; do
  IFS='|' read -r tmpdir format ran <<<"$case"
  IFS=';' read -r -a lines <<<"$format"
  rm -rf "$AREA" && mkdir -p "$AREA"
  (cd "$WORK/src" && zip -q -X "$AREA/GAME.ZIP" a.txt && zip -q -X "$AREA/HASDIZ.ZIP" a.txt file_id.diz)
  printf '%s\n' "TMPDIR=$tmpdir" ARCHIVE=ZIP "${lines[@]}" SORTFILES=Y EXCEPTFILE=FILES.BBS \
    >"$BIN/lomarix.cfg"

  # The list run finds the unpacker from TMPDIR.
  rm -f "$LOG"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}GAME.ZIP       
HASDIZ.ZIP     Ok

 Files: 2 / dized: 1
"

  printf 'GAME.ZIP     New text\r\nHASDIZ.ZIP   Kept text\r\n' >"$AREA/files.bbs"
  rm -f "$LOG"
  run_lomarix -a
  expect_rc 0
  expect_stdout "${BANNER}Add diz mode:
Auto allign=14
GAME.ZIP       Add Ok
HASDIZ.ZIP     Ok

Description added: 1
"
  [ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz 2>/dev/null)" = $'New text\r' ] ||
    fail "$format: GAME.ZIP holds: $(unzip -p "$AREA/GAME.ZIP" file_id.diz 2>&1)"
  [ "$(unzip -p "$AREA/HASDIZ.ZIP" file_id.diz 2>/dev/null)" = $'Old text\r' ] ||
    fail "$format: HASDIZ.ZIP holds: $(unzip -p "$AREA/HASDIZ.ZIP" file_id.diz 2>&1)"
  started=$(cut -d' ' -f1,2 "$LOG" 2>/dev/null | sed 's/ -o$//' | tr '\n' ' ')
  [ "$started" = "$ran " ] || fail "$tmpdir $format: started: $started"
  [ -z "$(ls -A "$WORK/tmp")" ] || fail "left in TMPDIR: $(ls -A "$WORK/tmp" | tr '\n' ' ')"
done
finish
