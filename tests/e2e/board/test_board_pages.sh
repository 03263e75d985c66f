# The board's web pages: BOARD.HTM (each area with its name, description, counts and a link to
# its index.htm), NEWFILES.HTM and the Atom feed NEWFILES.XML of the files first seen in the
# last days, made by lomarix-board with the shipped configuration (each description in its
# own code page). The feed is checked as XML by xmllint and as Atom 1.0 by feedparser: ids the
# same from one night to the next, updated = first seen, the description as text without its
# colour codes; each link, resolved against the page's or the feed's URL, finds its file.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool xmllint chromium
PY=/usr/bin/python3
[ -x "$PY" ] && "$PY" -c 'import feedparser' 2>/dev/null ||
  { echo "SKIP: python3-feedparser is not installed"; rm -rf "$WORK"; exit 77; }
cp "$(dirname "$LOMARIX_BUILT")/lomarix-board" "$BIN/lomarix-board"
write_config shipped
BOARD=$WORK/board
T0=1798000000
mkdir -p "$BOARD/a1" "$BOARD/a2"
# Area 1: an old file, a new one with PCBoard colours and a '#' in its name, a Russian one in
# code page 866; area 2: a description in UTF-8.
printf '%s\r\n' 'OLD.ZIP      Old file' 'NEW#1.ZIP    @X0FBright new' '             @X07second line' \
  $'RUS.TXT      \x8f\xe0\xae\xa3\xe0\xa0\xac\xac\xa0 & <\xe2\xa5\xe1\xe2>' >"$BOARD/a1/files.bbs"
printf '%s\r\n' 'UTF8.TXT     Grüße ☺ “quoted”' >"$BOARD/a2/files.bbs"
for f in a1/OLD.ZIP a1/NEW#1.ZIP a1/RUS.TXT a2/UTF8.TXT; do printf 'data of %s\n' "$f" >"$BOARD/$f"; done
touch -d @946684800 "$BOARD/a1/OLD.ZIP"
touch -d @$((T0 - 3600)) "$BOARD/a1/NEW#1.ZIP"
touch -d @$((T0 - 7200)) "$BOARD/a1/RUS.TXT"
touch -d @$((T0 - 60)) "$BOARD/a2/UTF8.TXT"
printf 'a1\tFirst area\tRussian & art\na2\tSecond\n' >"$BOARD/areas"
for a in a1 a2; do
  RUN_DIR=$BOARD/$a run_lomarix -i
  expect_rc 0
done

board() {
  "$BIN/lomarix-board" --now "$1" "$BOARD/areas" >"$WORK/stdout" 2>"$WORK/stderr"
  RC=$?
  expect_no_stderr
}
board $T0
expect_rc 0
for out in "BOARD.HTM: 2 areas" "NEWFILES.HTM: 3 files" "NEWFILES.XML: 3 entries"; do
  grep -qF "$BOARD/$out" "$WORK/stdout" || fail "console lacks: $out"
done
xmllint --noout "$BOARD/NEWFILES.XML" 2>"$WORK/xmllint.log" || fail "NEWFILES.XML is no XML: $(head -3 "$WORK/xmllint.log")"

# The feed as a feed reader sees it: entry, updated, title, content, link, one a line.
feed() {
  "$PY" - "$BOARD" <<'EOF'
import calendar, os, sys, urllib.parse, feedparser
board = sys.argv[1]
url = 'file://' + urllib.parse.quote(board) + '/NEWFILES.XML'
d = feedparser.parse(open(board + '/NEWFILES.XML', 'rb').read(),
                     response_headers={'content-type': 'application/atom+xml'})
if d.bozo or d.version != 'atom10':
    print('not Atom 1.0:', d.version, d.get('bozo_exception'))
if [l.href for l in d.feed.links if l.rel == 'self'] != ['NEWFILES.XML']:
    print('the feed does not name itself')
for key in ('id', 'title', 'updated', 'author'):
    if not d.feed.get(key):
        print('the feed has no', key)
for e in d.entries:
    link = urllib.parse.urljoin(url, e.link)
    path = urllib.parse.unquote_to_bytes(urllib.parse.urlsplit(link).path)
    found = 'found' if os.path.isfile(path) else 'missing ' + link
    print(e.id.startswith('urn:uuid:'), calendar.timegm(e.updated_parsed), e.title,
          repr(e.content[0].value), e.content[0].type, found)
    print(e.id, file=sys.stderr)
EOF
}
feed >"$WORK/feed.txt" 2>"$WORK/ids.txt"
expect_file "$WORK/feed.txt" "True $((T0 - 60)) UTF8.TXT in Second 'Grüße ☺ “quoted”' text/plain found
True $((T0 - 3600)) NEW#1.ZIP in First area 'Bright new\\nsecond line' text/plain found
True $((T0 - 7200)) RUS.TXT in First area 'Программа & <тест>' text/plain found
"
# The next night: the same entries, the same ids.
board $((T0 + 60))
expect_rc 0
feed >/dev/null 2>"$WORK/ids2.txt"
expect_same_file "$WORK/ids.txt" "$WORK/ids2.txt"
[ "$(sort -u "$WORK/ids.txt" | wc -l)" = 3 ] || fail "the entries do not have ids of their own"

# The pages in Chromium: the text of their rows, and where their links lead.
dom() {
  local profile
  profile=$(mktemp -d "$WORK/profile.XXXXXX")
  local flags=(--headless --disable-gpu --no-first-run --disable-background-networking
    --disable-component-update --disable-sync "--user-data-dir=$profile")
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  HOME=$WORK XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config timeout 120 chromium \
    "${flags[@]}" --dump-dom "file://$BOARD/$1" >"$WORK/dom.html" 2>"$WORK/chromium.log" ||
    fail "chromium could not load $1"
  "$PY" - "$BOARD" "$1" "$WORK/dom.html" <<'EOF'
import html.parser, os, sys, urllib.parse
board, page, dom = sys.argv[1:]
url = 'file://' + urllib.parse.quote(board) + '/' + page
class Rows(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.cells, self.cell, self.rows, self.links = None, None, [], []
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.cells = []
        if tag in ('td', 'th') and self.cells is not None: self.cell = ''
        if tag == 'a': self.links.append(dict(attrs)['href'])
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None: self.cells.append(self.cell); self.cell = None
        if tag == 'tr': self.rows.append('|'.join(self.cells)); self.cells = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
parser = Rows()
parser.feed(open(dom, encoding='utf-8').read())
for row in parser.rows: print(row.replace('\n', '\\n'))
for href in parser.links:
    path = urllib.parse.unquote_to_bytes(urllib.parse.urlsplit(urllib.parse.urljoin(url, href)).path)
    print('link', href, 'found' if os.path.isfile(path) else 'missing')
EOF
}
dom BOARD.HTM >"$WORK/board.txt"
new1=$(stat -c %s "$BOARD/a1/NEW#1.ZIP") rus=$(stat -c %s "$BOARD/a1/RUS.TXT")
old=$(stat -c %s "$BOARD/a1/OLD.ZIP") utf=$(stat -c %s "$BOARD/a2/UTF8.TXT")
iso() { date -u -d @"$1" +%Y-%m-%dT%H:%M:%SZ; }
expect_file "$WORK/board.txt" "Area|Description|Files|Bytes|Last new file
First area|Russian & art|3|$((old + new1 + rus))|$(iso $((T0 - 3600)))
Second||1|$utf|$(iso $((T0 - 60)))
link NEWFILES.HTM found
link NEWFILES.XML found
link SEARCH.HTM found
link a1/index.htm found
link a2/index.htm found
"
dom NEWFILES.HTM >"$WORK/new.txt"
expect_file "$WORK/new.txt" "File|Area|Bytes|First seen|Description
UTF8.TXT|Second|$utf|$(iso $((T0 - 60)))|Grüße ☺ “quoted”
NEW#1.ZIP|First area|$new1|$(iso $((T0 - 3600)))|Bright new\\nsecond line
RUS.TXT|First area|$rus|$(iso $((T0 - 7200)))|Программа & <тест>
link NEWFILES.XML found
link a2/UTF8.TXT found
link a2/index.htm found
link a1/NEW%231.ZIP found
link a1/index.htm found
link a1/RUS.TXT found
link a1/index.htm found
"
grep -q '<script' "$BOARD/BOARD.HTM" "$BOARD/NEWFILES.HTM" && fail "a page holds a script"

# The search page, from disk: words typed into its box (a copy of the page types them) find
# the files whose name and description hold every one, in any letter case; a '<' of a name or
# description stays text.
grep -q '<a href="SEARCH.HTM">search</a>' "$BOARD/BOARD.HTM" || fail "the board page does not link the search"
# Typed words, then the rows the page shows for them.
cases=(
  'ПРОГРАММА|RUS.TXT|First area|Программа & <тест>'
  'new LINE|NEW#1.ZIP|First area|Bright new\nsecond line'
  'grüße|UTF8.TXT|Second|Grüße ☺ “quoted”'
  '<тест> nothing|'
  '.|OLD.ZIP|First area|Old file'
)
for row in "${cases[@]}"; do
  words=${row%%|*} rows=${row#*|}
  sed "s|</body>|<script>var q = document.getElementById('q'); q.value = '$words'; q.dispatchEvent(new Event('input'));</script></body>|" \
    "$BOARD/SEARCH.HTM" >"$BOARD/typed.htm"
  dom typed.htm | grep -v '^File|Area|Description$\|^link' >"$WORK/found.txt"
  if [ "$words" = . ]; then
    grep -qxF "$rows" "$WORK/found.txt" && [ "$(grep -c '' "$WORK/found.txt")" = 4 ] ||
      fail "the search for '.' does not show every file: $(cat "$WORK/found.txt")"
    continue
  fi
  expect_file "$WORK/found.txt" "${rows:+$rows$'\n'}"
done
grep -q '<тест>' "$BOARD/SEARCH.HTM" && fail "a '<' of the list stands in the search page's markup"
finish
