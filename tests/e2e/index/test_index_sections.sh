# The page made from a list: the section sequence, the column text and its sticky flag,
# continuation lines, entries without description, and the column from ALLIGN or from nowhere.
source "$(dirname "$0")/../lib.sh" "$@"
use_test_template
write_basic_config

# Makes the page from the area's list and compares it: the console after "Create index.htm:"
# (unless $1 is -) and the sections between the page's head and its end.
make_page() {
  run_lomarix -i
  expect_rc 0
  [ "$1" = - ] || expect_stdout "${BANNER}Create index.htm:"$'\n'"$1"
  expect_file_crlf "$AREA/index.htm" "<!-- Created by Lomarix -->
H[area] 100% %d
${2}G
"
}

# Descriptions start at 0-based column 28. The list mixes CR LF and LF lines; its last line
# has no line end.
pad=$(printf '%40s' '')
{
  printf '  intro before any entry\r\n'
  printf 'OLD.TXT\r\n'
  printf '%s%s\r\n' "FIRST.ZIP${pad:0:21}" 'First & only'
  printf 'GAME.ZIP     12345 01-02-93 A game\r\n'
  printf '%s%s\n' "${pad:0:28}" 'more text'
  printf '  too short\n'
  printf '\t\t\t\tand more\r\n'
  printf '%s\r\n' "${pad:0:32}"
  printf 'NODESC.ZIP      10 01-02-93 \r\n'
  printf '%s%s\n' "LATER.ZIP${pad:0:19}" '<Later>'
  printf 'ONLY.ZIP'
} >"$AREA/files.bbs"
make_page $'Auto allign=29\n\nDescription exported: 6\n' 'B[OLD.TXT|OLD.TXT|||%s]
D[ ||]
F
B[FIRST.ZIP|FIRST.ZIP|||%s]
D[First &amp; only
||]
F
B[GAME.ZIP|GAME.ZIP|||%s]
C[12345 01-02-93|||]
D[A game
||]
E[more text
||]
E[and more
||]
E[
||]
F
B[NODESC.ZIP|NODESC.ZIP|||%s]
C[10 01-02-93|||]
D[ ||]
F
B[LATER.ZIP|LATER.ZIP|||%s]
C[|||]
D[&lt;Later&gt;
||]
F
B[ONLY.ZIP|ONLY.ZIP|||%s]
D[ ||]
F
'

# Two blanks before the column keep one blank at the end of the column text; an entry whose
# only description is on a continuation line writes it through the first-line section.
{
  printf '%-14s%s\r\n' A.ZIP '123 01-02-93  Desc' B.ZIP '456 01-02-93  '
  printf '%s%s\r\n' "${pad:0:28}" 'Later line'
} >"$AREA/files.bbs"
rm -f "$AREA/index.htm"
make_page $'Auto allign=29\n\nDescription exported: 2\n' 'B[A.ZIP|A.ZIP|||%s]
C[123 01-02-93 |||]
D[Desc
||]
F
B[B.ZIP|B.ZIP|||%s]
C[456 01-02-93 |||]
D[Later line
||]
F
'

# No column anywhere and ALLIGN 0: no description is written, and the column text is the rest
# of the line with its line end.
printf 'A.ZIP  1 x\r\nB.ZIP\r\n' >"$AREA/files.bbs"
make_page $'\nDescription exported: 2\n' 'B[A.ZIP|A.ZIP|||%s]
C[1 x
|||]
D[ ||]
F
B[B.ZIP|B.ZIP|||%s]
D[ ||]
F
'

# ALLIGN gives the column when no continuation line does (entry lines are not looked at).
write_basic_config ALLIGN=20
printf 'A.ZIP     9 Text here\r\nB.ZIP\r\n' >"$AREA/files.bbs"
make_page $'\nDescription exported: 2\n' 'B[A.ZIP|A.ZIP|||%s]
C[9 Text he|||]
D[re
||]
F
B[B.ZIP|B.ZIP|||%s]
D[ ||]
F
'

# A last line without its line end, a continuation line or an entry line: its text is written
# without one.
write_basic_config
printf 'A.ZIP        Desc\r\n             last words' >"$AREA/files.bbs"
make_page $'Auto allign=14\n\nDescription exported: 1\n' 'B[A.ZIP|A.ZIP|||%s]
D[Desc
||]
E[last words||]
F
'
printf 'A.ZIP        Desc\r\nB.ZIP        last words' >"$AREA/files.bbs"
make_page - 'B[A.ZIP|A.ZIP|||%s]
D[Desc
||]
F
B[B.ZIP|B.ZIP|||%s]
D[last words||]
F
'
# Blanks alone past the column and no line end: no text, so the entry gets its one blank.
printf 'A.ZIP        Desc\r\nB.ZIP                ' >"$AREA/files.bbs"
make_page - 'B[A.ZIP|A.ZIP|||%s]
D[Desc
||]
F
B[B.ZIP|B.ZIP|||%s]
D[ ||]
F
'

# An empty list: head, page end and a count of 0.
write_basic_config
: >"$AREA/files.bbs"
make_page $'\nDescription exported: 0\n' ''
finish
