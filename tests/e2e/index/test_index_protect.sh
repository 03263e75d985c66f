# Which index.htm may be replaced, and the errors of the index mode: template, list, page.
source "$(dirname "$0")/../lib.sh" "$@"
use_test_template
write_basic_config
printf 'A.ZIP\r\n' >"$AREA/files.bbs"
START=$'Create index.htm:\n'
PAGE='<!-- Created by Lomarix -->
H[area] 100% %d
B[A.ZIP|A.ZIP|||%s]
D[ ||]
F
G
'

# A page this program made (its first line is the marker, with CR LF or LF) is replaced.
for old in $'<!-- Created by Lomarix -->\r\nold page\r\n' $'<!-- Created by Lomarix -->\nold\n'; do
  printf '%s' "$old" >"$AREA/index.htm"
  run_lomarix -i
  expect_rc 0
  expect_stdout "${BANNER}${START}"$'\nDescription exported: 1\n'
  expect_file_crlf "$AREA/index.htm" "$PAGE"
done

# Any other first line, and an empty file, is a foreign page and is left alone.
foreign=(
  $'<html>\r\n<!-- Created by Lomarix -->\r\n'
  ''
  '<!-- Created by Lomarix -->'
  $' <!-- Created by Lomarix -->\r\n'
  $'<!-- Created by Lomarix --> \r\n'
  $'<!-- CREATED BY LOMARIX -->\r\n'
)
for old in "${foreign[@]}"; do
  printf '%s' "$old" >"$AREA/index.htm"
  run_lomarix -i
  expect_rc 1
  expect_stdout "${BANNER}${START}"$'Index.htm already exist!\n'
  expect_file "$AREA/index.htm" "$old"
done
rm -f "$AREA/index.htm"

# A page linked to nothing is not followed: no file appears where the link points.
ln -s "$WORK/missing/dir/page" "$AREA/index.htm"
run_lomarix -i
expect_rc 1
expect_stdout "${BANNER}${START}index.htm is a symbolic link to $WORK/missing/dir/page, which does not exist; nothing was written"$'\n'
rm -f "$AREA/index.htm"

# No list: the message has no line end, and no page is made.
write_basic_config BBSFILE=other.bbs
run_lomarix -i
expect_rc 1
expect_stdout "${BANNER}${START}Error open other.bbs"
expect_missing "$AREA/index.htm"

# No template: its path is named before the list is looked at.
rm "$BIN/lomarix.htm"
run_lomarix -i
expect_rc 1
expect_stdout "${BANNER}${START}Error open $BIN/lomarix.htm"$'\n'
expect_missing "$AREA/index.htm"
finish
