# ANSI colour art in a file_id.diz (made on DOS, upper-case member): the list keeps the escape
# sequences as they are, the page shows their colours or leaves them out; the shipped templates
# show the area's name in the title and the heading.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip
use_test_template
RUN_DIR=$WORK/Games
mkdir -p "$RUN_DIR" "$WORK/diz"
esc=$'\x1b'
printf '%s\r\n' "${esc}[1;33mSUPER GAME${esc}[0m v2.0" "${esc}[44m${esc}[37m Catch the <fox> ${esc}[0m" \
  "${esc}[2J${esc}[0m" "plain end${esc}[1;3" >"$WORK/diz/FILE_ID.DIZ"
(cd "$WORK/diz" && zip -q "$RUN_DIR/GAME.ZIP" FILE_ID.DIZ)

# INDEX_CP and INDEX_COLORS, then the page's description lines: W and N leave the codes out;
# the UTF-8 pages show SGR colours as spans of the DOS colours, keep the blank before "Catch",
# drop the other sequences, and with INDEX_COLORS=N drop the colours too.
plain='D[SUPER GAME v2.0
||]
E[ Catch the &lt;fox&gt; 
||]
E[plain end
||]'
coloured='D[<span class="f14 b0">SUPER GAME</span><span class="f7 b0"> v2.0</span>
||]
E[<span class="f7 b1"> Catch the &lt;fox&gt; </span>
||]
E[<span class="f7 b0">plain end</span>
||]'
cases=(
  "W|Y|${plain/ Catch/Catch}"
  "N|Y|${plain/ Catch/Catch}"
  "U|Y|$coloured"
  "I|Y|$coloured"
  "A|Y|$coloured"
  "I|N|$plain"
)
for row in "${cases[@]}"; do
  cp=${row%%|*} rest=${row#*|}
  colors=${rest%%|*} lines=${rest#*|}
  write_basic_config "INDEX_CP=$cp" "INDEX_COLORS=$colors" "EXCEPTFILE=files.*,index.htm"
  rm -f "$RUN_DIR/files.bbs" "$RUN_DIR/index.htm"
  run_lomarix
  expect_rc 0
  expect_file_crlf "$RUN_DIR/files.bbs" "GAME.ZIP     ${esc}[1;33mSUPER GAME${esc}[0m v2.0
             ${esc}[44m${esc}[37m Catch the <fox> ${esc}[0m
             ${esc}[2J${esc}[0m
             plain end${esc}[1;3
"
  run_lomarix -i
  expect_rc 0
  expect_stdout "${BANNER}"$'Create index.htm:\nAuto allign=14\n\nDescription exported: 1\n'
  expect_file_crlf "$RUN_DIR/index.htm" "<!-- Created by Lomarix -->
H[Games] 100% %d
B[GAME.ZIP|GAME.ZIP|||%s]
$lines
F
G
"
done

# The shipped templates name the area in the title and the heading.
for template in lomarix.htm lomarix-utf8.htm; do
  cp "$SOURCE_DIR/$template" "$BIN/lomarix.htm"
  rm -f "$RUN_DIR/index.htm"
  run_lomarix -i
  expect_rc 0
  grep -q '^<title>Files of Games</title>' "$RUN_DIR/index.htm" || fail "$template: no area name in the title"
  grep -q '^<h1>Files of Games</h1>' "$RUN_DIR/index.htm" || fail "$template: no area name in the heading"
  grep -q "$esc" "$RUN_DIR/index.htm" && fail "$template: an escape sequence reached the page"
done
finish
