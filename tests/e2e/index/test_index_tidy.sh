# The shipped templates make a page that tidy accepts without a word, for a small list with
# markup in it and for a real list with Cyrillic text (windows-1251 and UTF-8 pages).
source "$(dirname "$0")/../lib.sh" "$@"
need_tool tidy
write_basic_config

check_page() {
  local what=$1
  shift
  if ! tidy -q -e "$@" "$AREA/index.htm" >"$WORK/tidy.out" 2>&1; then
    fail "$what: tidy rejects the page: $(head -5 "$WORK/tidy.out")"
  elif [ -s "$WORK/tidy.out" ]; then
    fail "$what: tidy warns: $(head -5 "$WORK/tidy.out")"
  fi
  grep -q '%s' "$AREA/index.htm" && fail "$what: a conversion was left in the page"
}

pad=$(printf '%28s' '')
{
  printf 'GAME.ZIP     12345 01-02-93 <script>alert("x")</script> & 100%% fun\r\n'
  printf '%s%s\r\n' "$pad" "  /\\_/\\   it's ASCII art"
  printf '%s%s\r\n' "$pad" ' ( o.o )  <b>not bold</b>'
  printf '%s\r\n' "$pad"
  printf '%s%s\r\n' "$pad" '  > ^ <'
  printf 'TOOLS.ARJ      678 03-04-95 \r\n'
  printf "O'NE.TXT\r\n"
} >"$AREA/files.bbs"
run_lomarix -i
expect_rc 0
expect_stdout "${BANNER}"$'Create index.htm:\nAuto allign=29\n\nDescription exported: 3\n'
check_page "small list"
grep -q '&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; 100% fun' "$AREA/index.htm" ||
  fail "the description line is not in the page as text"

# A real list with a CP866 line, converted to the page's windows-1251: tidy reads bytes as
# UTF-8 unless told to take them raw.
rm "$AREA/index.htm"
cp "$SOURCE_DIR/tests/data/corpus/bbs/001_ogamespec_SuperHackerDocs.bbs" "$AREA/files.bbs"
run_lomarix -i
expect_rc 0
expect_stdout "${BANNER}"$'Create index.htm:\nAuto allign=14\n\nDescription exported: 131\n'
check_page "corpus list" -raw

rm "$AREA/index.htm"
cp "$SOURCE_DIR/lomarix-utf8.htm" "$BIN/lomarix.htm"
write_basic_config INDEX_CP=U
run_lomarix -i
expect_rc 0
check_page "corpus list, UTF-8 page" -utf8
finish
