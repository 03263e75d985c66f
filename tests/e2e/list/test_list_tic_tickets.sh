# FidoNet tickets as a description source: the ticket that names a file (in any letter case)
# gives its LDesc lines, else its Desc line; TICFIRST puts it before the archive's
# file_id.diz, else after it (and before the old list); tickets in the area or in TICDIR; off
# unless TICFILES=Y; the run report names the ticket.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip
printf 'From the diz\r\n' >"$WORK/FILE_ID.DIZ"
(cd "$WORK" && zip -q "$AREA/GAME.ZIP" FILE_ID.DIZ)
printf 'plain' >"$AREA/NOTES.TXT"
printf 'data' >"$AREA/TOOL.BIN"
printf 'none' >"$AREA/OTHER.DAT"
mkdir -p "$WORK/tickets"
printf 'Area GAMES\r\nFile GAME.ZIP\r\nDesc The ticket of the game\r\nCrc 0\r\n' >"$WORK/tickets/a0001.tic"
printf 'File notes.txt\nDesc Short notes\nLDesc Notes, long form\nLDesc   second line\n' >"$WORK/tickets/A0002.TIC"
printf 'FILE TOOL.BIN\nLDESC Only long\n' >"$WORK/tickets/b0003.Tic"
printf 'File TOOL.BIN\nDesc A later ticket of the same file\n' >"$WORK/tickets/c0004.tic"
printf 'not a ticket\n' >"$WORK/tickets/readme.txt"

game_diz='GAME.ZIP     From the diz'
game_tic='GAME.ZIP     The ticket of the game'
notes='NOTES.TXT    Notes, long form
               second line'
tool='TOOL.BIN     Only long'
# Where the tickets are, TICFILES, TICFIRST | the list | the console's words, in list order.
while IFS='|' read -r place on first list words; do
  rm -f "$AREA"/files.* "$AREA"/*.tic "$AREA"/*.TIC "$AREA"/*.Tic "$WORK/report"
  dir_line=()
  if [ "$place" = area ]; then cp "$WORK"/tickets/*.[tT][iI][cC] "$AREA/"; else dir_line=("TICDIR=$WORK/tickets"); fi
  write_basic_config 'EXCEPTFILE=files.*,*.TIC' 'SORTFILES=Y' "TICFILES=$on" "TICFIRST=$first" \
    "REPORTFILE=$WORK/report" "${dir_line[@]}"
  run_lomarix
  expect_rc 0
  expect_file_crlf "$AREA/files.bbs" "$(eval "printf '%s\n' $list")
"
  got=$(awk '/^[A-Z]+\.[A-Z]+ / { printf "%s ", (NF > 1 ? $2 : "-") }' "$WORK/stdout")
  [ "$got" = "$words" ] || fail "$place $on $first: console words '$got', expected '$words'"
done <<'CASES'
dir|N|N|"$game_diz" 'NOTES.TXT    ' 'OTHER.DAT    ' 'TOOL.BIN     '|Ok - - - 
dir|Y|N|"$game_diz" "$notes" 'OTHER.DAT    ' "$tool"|Ok Tic - Tic 
dir|Y|Y|"$game_tic" "$notes" 'OTHER.DAT    ' "$tool"|Tic Tic - Tic 
area|Y|N|"$game_diz" "$notes" 'OTHER.DAT    ' "$tool"|Ok Tic - Tic 
CASES
grep -q '^file NOTES.TXT tic A0002.TIC$' "$WORK/report" || fail "the report does not name the ticket: $(grep NOTES "$WORK/report")"
grep -q '^total tic 2$' "$WORK/report" || fail "the report's tic total: $(grep '^total' "$WORK/report")"

# The old list comes after the ticket: an entry of the old list gives way to the ticket.
write_basic_config 'EXCEPTFILE=files.*,*.TIC' 'SORTFILES=Y' 'TICFILES=Y' "TICDIR=$WORK/tickets"
printf 'OTHER.DAT    Old text\r\nTOOL.BIN     Old tool\r\n' >"$AREA/files.bbs"
run_lomarix
expect_rc 0
grep -aq '^OTHER.DAT    Old text' "$AREA/files.bbs" || fail "the old list's description is lost"
grep -aq '^TOOL.BIN     Only long' "$AREA/files.bbs" || fail "the ticket did not come before the old list"
finish
