# The run report and the description cache are replaced whole at the end of a run, so they
# must name files of their own kind: one that names the list, its backup or an upload is
# refused before anything is touched, and one in the area is never listed, however its path
# is written. Before, REPORTFILE=files.bbs replaced the list with the report, REPORTFILE=
# GAME.ZIP overwrote an upload, and ./area.rpt was offered for download.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip

printf 'Game of the year\r\n' >"$WORK/FILE_ID.DIZ"
(cd "$WORK" && zip -q "$AREA/GAME.ZIP" FILE_ID.DIZ)
printf 'data\n' >"$AREA/NOTE.TXT"
OLD=$'GAME.ZIP     Old game\r\nNOTE.TXT     A note\r\n'
config() { write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'BUILTINREAD=N' "$@"; }
snapshot() { (cd "$AREA" && ls | sort | xargs cksum); }

cases=(
  # list?  key=value                          console after the banner
  "yes     REPORTFILE=files.bbs               REPORTFILE=files.bbs names the list or one of its own files"
  "no      REPORTFILE=files.bbs               REPORTFILE=files.bbs names the list or one of its own files"
  "yes     DIZCACHE=files.bak                 DIZCACHE=files.bak names the list or one of its own files"
  "yes     DIZCACHE=./files.bbs               DIZCACHE=./files.bbs names the list or one of its own files"
  "yes     REPORTFILE=GAME.ZIP                REPORTFILE=GAME.ZIP names a file that is not a report"
  "yes     DIZCACHE=$AREA//NOTE.TXT           DIZCACHE=$AREA//NOTE.TXT names a file that is not a description cache"
)
for row in "${cases[@]}"; do
  read -r list setting console <<<"$row"
  rm -f "$AREA/files.bbs" "$AREA/files.bak"
  [ "$list" = yes ] && printf '%s' "$OLD" >"$AREA/files.bbs"
  config "$setting"
  before=$(snapshot)
  run_lomarix
  expect_rc 1
  expect_stdout "${BANNER}${console}; nothing was changed"$'\n'
  [ "$(snapshot)" = "$before" ] || fail "$setting: the area was changed"
done
config "REPORTFILE=same.dat" "DIZCACHE=./same.dat"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}REPORTFILE=same.dat and DIZCACHE=./same.dat name the same file; nothing was changed"$'\n'

# Paths into the area, written in several ways: neither file is listed, on the first run
# (no file yet) nor on the second (the program's own file, taken as such).
LIST=$'GAME.ZIP     Game of the year\r\nNOTE.TXT     A note\r\n'
for paths in "./area.rpt $AREA/./dizcache.dat" "$AREA//area.rpt ./dizcache.dat"; do
  read -r report cache <<<"$paths"
  rm -f "$AREA/area.rpt" "$AREA/dizcache.dat" "$AREA/files.bak"
  printf '%s' "$OLD" >"$AREA/files.bbs"
  config "REPORTFILE=$report" "DIZCACHE=$cache"
  for run in 1 2; do
    run_lomarix
    expect_rc 0
    tail -1 "$WORK/stdout" | grep -qx " Files: 2 / dized: 2" || fail "$paths, run $run: $(tail -1 "$WORK/stdout")"
    expect_file "$AREA/files.bbs" "$LIST"
    head -1 "$AREA/area.rpt" | grep -qx "lomarix report 1" || fail "$paths, run $run: no report"
    [ -s "$AREA/dizcache.dat" ] || fail "$paths, run $run: no cache"
  done
done

finish
