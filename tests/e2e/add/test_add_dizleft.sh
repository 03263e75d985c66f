# Where the add mode takes the description text from: the column, DIZLEFT, lines that hold
# only blanks, and a list whose column comes from ALLIGN or from nowhere.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

mkdir -p "$WORK/src"
printf 'member\n' >"$WORK/src/a.txt"
make_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  (cd "$WORK/src" && rm -f ONE.ZIP && zip -q -X ONE.ZIP a.txt) && mv "$WORK/src/ONE.ZIP" "$AREA/"
  cp "$AREA/ONE.ZIP" "$WORK/ONE.orig"
}
diz_is() {
  if ! unzip -p "$AREA/ONE.ZIP" file_id.diz >"$WORK/member" 2>/dev/null; then
    fail "$1: ONE.ZIP holds no file_id.diz"
  elif ! cmp -s <(printf '%b' "$2") "$WORK/member"; then
    fail "$1: file_id.diz differs:"
    diff <(printf '%b' "$2" | od -c) <(od -c "$WORK/member") | head -20
  fi
  unzip -p "$AREA/ONE.ZIP" a.txt | cmp -s - "$WORK/src/a.txt" || fail "$1: a.txt changed"
}

# The text starts at column 31 (0-based 30), given by ALLIGN as no continuation line has text:
# two blanks and Hello on the entry line, a line of blanks only, an empty line.
pad=$(printf '%30s' '')
printf '%s\r\n' "ONE.ZIP${pad:7}  Hello" "${pad}    " "" >"$WORK/list"

# DIZLEFT and the file_id.diz it gives
cases=(
  "N|  Hello\r\n    \r\n"
  "Y|Hello\r\n\r\n"
)
for row in "${cases[@]}"; do
  IFS='|' read -r dizleft diz <<<"$row"
  make_area
  cp "$WORK/list" "$AREA/files.bbs"
  write_basic_config ALLIGN=31 "DIZLEFT=$dizleft"
  run_lomarix -f
  expect_rc 0
  expect_stdout "${BANNER}"$'Add diz mode:\nONE.ZIP        Add Ok\n\nDescription added: 1\n'
  diz_is "DIZLEFT=$dizleft" "$diz"
done

# The column detected from the continuation lines wins over ALLIGN and is printed; tabs are
# expanded to stops of 8 before the column is applied.
make_area
printf '%s\r\n' "ONE.ZIP${pad:7}Hello" "${pad:2}Two left" $'\t\t\t\tTab\t x' >"$AREA/files.bbs"
write_basic_config ALLIGN=31 DIZLEFT=N
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=29\nONE.ZIP        Add Ok\n\nDescription added: 1\n'
diz_is "detected column" '  Hello\r\nTwo left\r\n    Tab      x\r\n'

# No column detected and ALLIGN 0: no text is taken, the archive is not touched.
make_area
printf 'ONE.ZIP\r\n\r\n' >"$AREA/files.bbs"
write_basic_config
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nONE.ZIP        Add \n\nDescription added: 0\n'
expect_same_file "$WORK/ONE.orig" "$AREA/ONE.ZIP"

finish
