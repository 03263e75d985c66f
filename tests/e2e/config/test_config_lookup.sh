# Which configuration a run reads: LOMARIX_CFG (absolute, or relative to the area) before the
# file next to the program, with its template beside it (same path, .htm); a LOMARIX_CFG that
# names no file is an error, never a silent fall-back to another configuration.
source "$(dirname "$0")/../lib.sh" "$@"
write_basic_config 'EXCEPTFILE=files.*,index.htm'
mkdir -p "$WORK/cfgs"
write_basic_config 'EXCEPTFILE=files.*,index.htm' FILESIZE=B
mv "$BIN/lomarix.cfg" "$WORK/cfgs/games.cfg"
write_basic_config 'EXCEPTFILE=files.*,index.htm'
printf 'games page\n\n%%s\n\n\n\n\n\nend\n' >"$WORK/cfgs/games.htm"
printf 'abcd' >"$AREA/A.TXT"

# LOMARIX_CFG, then the list and the page that follow from it.
for cfg in "$WORK/cfgs/games.cfg" ../cfgs/games.cfg; do
  rm -f "$AREA/files.bbs" "$AREA/index.htm"
  LOMARIX_CFG=$cfg run_lomarix
  expect_rc 0
  expect_file_crlf "$AREA/files.bbs" "$(printf '%-13s%8s ' A.TXT 4)"$'\n'
  LOMARIX_CFG=$cfg run_lomarix -i
  expect_rc 0
  expect_file_crlf "$AREA/index.htm" $'<!-- Created by Lomarix -->\ngames page\nA.TXT\nend\n'
done

# Unset or empty: the file next to the program.
rm -f "$AREA/files.bbs"
LOMARIX_CFG= run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "$(printf '%-13s' A.TXT)"$'\n'

# Named but missing: the run stops before it touches the area.
rm -f "$AREA/files.bbs"
LOMARIX_CFG=$WORK/cfgs/missing.cfg run_lomarix
expect_rc 1
# The file is named as the system writes its path.
sed '$d' "$WORK/stdout" >"$WORK/first"
expect_same_file <(printf '%s' "${BANNER}Error in lomarix.cfg"$'\n') "$WORK/first"
tail -n 1 "$WORK/stdout" | grep -qE '[/\\]cfgs[/\\]missing\.cfg: no such file, or it cannot be read$' ||
  fail "the missing file is not named: $(tail -n 1 "$WORK/stdout")"
expect_missing "$AREA/files.bbs"
finish
