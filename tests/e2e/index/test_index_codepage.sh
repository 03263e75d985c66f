# INDEX_CP and the escaping of list text: names, column texts and description lines are
# converted from 866 to 1251 with W, to UTF-8 from 866 with U and from 437 with I, and
# HTML-escaped; the template and the directory name are not converted. Widths count the list's
# characters, not the UTF-8 bytes. A link is the list's own bytes of the name, percent-encoded. A description line longer than 511 bytes stays one line.
source "$(dirname "$0")/../lib.sh" "$@"
use_test_template
RUN_DIR=$WORK/$'a&b\x80'
mkdir -p "$RUN_DIR"

long=$(printf 'y%.0s' {1..509})$'\x80zz after 512'
{
  printf '%-28s%s\r\n' $'GAME\x80.ZIP' $'\x80\x8f <script>alert(\'x\')</script> & "q"'
  printf '%-13s%-15s%s\r\n' 'O"NE.ZIP' $'12\x80 01-02-93' "It's"
  printf '%-28s%s\r\n' 'LONG.ZIP' "$long"
} >"$RUN_DIR/files.bbs"

# The page when the list's 0x80 and 0x8f are written as $1 and $2.
expected_page() {
  local a=$1 f=$2
  printf '%s' "<!-- Created by Lomarix -->
H[a&amp;b"$'\x80'"] 100% %d
B[GAME%80.ZIP|GAME${a}.ZIP|||%s]
D[${a}${f} &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;
||]
F
B[O%22NE.ZIP|O&quot;NE.ZIP|||%s]
C[12${a} 01-02-93  |||]
D[It&#39;s
||]
F
B[LONG.ZIP|LONG.ZIP|||%s]
C[|||]
D[${long//$'\x80'/$a}
||]
F
G
"
}

# INDEX_CP, then the bytes that 0x80 and 0x8f of the list become.
cases=(
  'W|\xc0|\xcf'
  'N|\x80|\x8f'
  'K|\x80|\x8f'
  'U|\xd0\x90|\xd0\x9f'
  'I|\xc3\x87|\xc3\x85'
)
for row in "${cases[@]}"; do
  IFS='|' read -r cp a f <<<"$row"
  printf -v a '%b' "$a"
  printf -v f '%b' "$f"
  write_basic_config ALLIGN=29 "INDEX_CP=$cp"
  rm -f "$RUN_DIR/index.htm"
  run_lomarix -i
  expect_rc 0
  expect_stdout "${BANNER}"$'Create index.htm:\n\nDescription exported: 3\n'
  expect_file_crlf "$RUN_DIR/index.htm" "$(expected_page "$a" "$f")"$'\n'
done
finish
