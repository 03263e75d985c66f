# The page is found in any letter case, as the list is: an INDEX.HTM from DOS is the page,
# protected when foreign, replaced when this program made it, and it keeps its name.
source "$(dirname "$0")/../lib.sh" "$@"
use_test_template
write_basic_config
START=$'Create index.htm:\n'
PAGE='<!-- Created by Lomarix -->
H[area] 100% %d
B[A.ZIP|A.ZIP|||%s]
D[ ||]
F
G
'
OURS=$'<!-- Created by Lomarix -->\r\nold page\r\n'
FOREIGN=$'<html>the board\'s own page</html>\r\n'

# name | its text | exit code | console after the mode's first line | the page written
while IFS='|' read -r name old rc console written; do
  SCENARIO="$name holding ${old}"
  rm -f "$AREA"/*
  printf 'A.ZIP\r\n' >"$AREA/FILES.BBS"
  printf '%s' "${!old}" >"$AREA/$name"
  run_lomarix -i
  expect_rc "$rc"
  expect_stdout "${BANNER}${START}${console//\\n/$'\n'}"
  if [ "$written" = yes ]; then
    expect_file_crlf "$AREA/$name" "$PAGE"
  else
    expect_file "$AREA/$name" "${!old}"
  fi
  [ "$(cd "$AREA" && ls | grep -ic '^index\.htm$')" = 1 ] || fail "a second page: $(ls "$AREA")"
done <<'EOT'
INDEX.HTM|OURS|0|\nDescription exported: 1\n|yes
Index.Htm|OURS|0|\nDescription exported: 1\n|yes
INDEX.HTM|FOREIGN|1|Index.htm already exist!\n|no
EOT
unset SCENARIO

# Two pages that differ only in letter case: the exact name is the page, and the other is named.
rm -f "$AREA"/*
printf 'A.ZIP\r\n' >"$AREA/files.bbs"
printf '%s' "$FOREIGN" >"$AREA/INDEX.HTM"
printf '%s' "$OURS" >"$AREA/index.htm"
run_lomarix -i
expect_rc 0
expect_stdout "${BANNER}${START}index.htm and INDEX.HTM differ only in letter case; index.htm is the page"$'\n\nDescription exported: 1\n'
expect_file_crlf "$AREA/index.htm" "$PAGE"
expect_file "$AREA/INDEX.HTM" "$FOREIGN"
finish
