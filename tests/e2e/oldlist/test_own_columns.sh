# A list in the layout configured now, with its size and date columns, read where the list's
# column falls inside them (an entry typed in by hand at column 14, ALLIGN below the column
# the sizes and dates need): the list run, the add mode and the index page take none of the
# columns into the text, and the list reads back unchanged.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

# The old list of every case: one entry typed in by hand, the others as written with
# FILESIZE=B FILEDATE=Y (the area holds A.DAT to D.DAT, 7 bytes each, of 07-03-1999).
OWN='A.DAT        Written by hand
B.DAT               7 07-03-1999 Own layout text
C.DAT               7 07-03-1999 '
WRITTEN='A.DAT               7 07-03-1999 Written by hand
B.DAT               7 07-03-1999 Own layout text
C.DAT               7 07-03-1999 
D.DAT               7 07-03-1999 
'
# configuration | old list | list written
cases=(
  "|$OWN|$WRITTEN"
  "ALLIGN=14|$OWN|$WRITTEN"
  "ALLIGN=20|$OWN|$WRITTEN"
  # Further lines: the hand-typed entry's at column 14, the layout's at its column.
  "|A.DAT        Written by hand
             second line
B.DAT               7 07-03-1999 Own layout text
                                   indented
                                 more text
C.DAT               7 07-03-1999|A.DAT               7 07-03-1999 Written by hand
                                 second line
B.DAT               7 07-03-1999 Own layout text
                                   indented
                                 more text
C.DAT               7 07-03-1999 
D.DAT               7 07-03-1999 
"
)
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' config old list < <(printf '%s' "$case")
  SCENARIO="${config:-ALLIGN=0}, $(grep -m1 '^B' <<<"$old")"
  make_dated_area "$old"
  # shellcheck disable=SC2086
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK FILESIZE=B FILEDATE=Y $config
  expect_list_twice "$list"
done
unset SCENARIO

# The add mode puts the description alone into an archive, and nothing into one whose entry
# has none; the index page shows the size and date as the column text.
mkdir -p "$WORK/src"
printf 'member\n' >"$WORK/src/a.txt"
make_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  for name in NODESC.ZIP TOOLS.ZIP HAND.ZIP; do
    (cd "$WORK/src" && rm -f "$name" && zip -q -X "$name" a.txt) && mv "$WORK/src/$name" "$AREA/"
  done
  printf '%s\r\n' "$@" >"$AREA/files.bbs"
}
LAYOUT=('NODESC.ZIP        163 25-12-2026 ' 'TOOLS.ZIP         163 25-12-2026 Sysop tools')
# configuration | lines of the list | console after the mode's title | TOOLS.ZIP's file_id.diz
add_cases=(
  "ALLIGN=14|${LAYOUT[0]}
${LAYOUT[1]}|NODESC.ZIP     Add 
TOOLS.ZIP      Add Ok
|Sysop tools
"
  "ALLIGN=0|${LAYOUT[0]}
${LAYOUT[1]}
                                 second line
HAND.ZIP     Typed in|Auto allign=14
NODESC.ZIP     Add 
TOOLS.ZIP      Add Ok
HAND.ZIP       Add Ok
|Sysop tools
second line
"
)
for case in "${add_cases[@]}"; do
  IFS='|' read -r -d '' config lines console diz < <(printf '%s' "$case")
  SCENARIO="-a, $config"
  mapfile -t list_lines <<<"$lines"
  make_area "${list_lines[@]}"
  cp "$AREA/NODESC.ZIP" "$WORK/NODESC.orig"
  write_basic_config FILESIZE=B FILEDATE=Y "$config"
  run_lomarix -a
  expect_rc 0
  added=$(grep -c ' Ok$' <<<"$console")
  expect_stdout "${BANNER}Add diz mode:
${console}
Description added: ${added}
"
  expect_same_file "$WORK/NODESC.orig" "$AREA/NODESC.ZIP"
  unzip -p "$AREA/TOOLS.ZIP" file_id.diz | tr -d '\r' >"$WORK/diz"
  expect_file "$WORK/diz" "$diz"
done

use_test_template
# The list's own bytes, and the UTF-8 page.
for page in INDEX_CP=N INDEX_CP=U; do
  SCENARIO="-i, ALLIGN=14 $page"
  make_area "${LAYOUT[@]}"
  write_basic_config FILESIZE=B FILEDATE=Y ALLIGN=14 "$page"
  run_lomarix -i
  expect_rc 0
  expect_stdout "${BANNER}Create index.htm:

Description exported: 2
"
  expect_file_crlf "$AREA/index.htm" "<!-- Created by Lomarix -->
H[area] 100% %d
B[NODESC.ZIP|NODESC.ZIP|||%s]
C[163 25-12-2026|||]
D[ ||]
F
B[TOOLS.ZIP|TOOLS.ZIP|||%s]
C[163 25-12-2026|||]
D[Sysop tools
||]
F
G
"
done
finish
