# The UTF-8 page in a real browser, made by the shipped configuration (INDEX_CP=A, TEMPLATE=):
# an area of ZIP archives whose FILE_ID.DIZ hold corpus descriptions in code page 437 (art,
# PCBoard colours, French accents), 866 (Russian) and UTF-8, rendered by headless Chromium.
# The text of each description line in the browser must be the list's line from its
# description column, indentation included, without its colour codes, in the code page the
# table below names; a wide line must scroll in its cell, not widen the page. Then the links:
# each href, resolved against the page's URL, must name its file. LOMARIX_SCREENSHOT=FILE
# keeps the page's shot.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool chromium zip unzip python3
CORPUS=$SOURCE_DIR/tests/data/corpus/diz

chromium_flags() {
  local profile
  profile=$(mktemp -d "$WORK/profile.XXXXXX")
  FLAGS=(--headless --disable-gpu --disable-quic --no-first-run
    --disable-background-networking --disable-component-update --disable-sync
    "--user-data-dir=$profile")
  [ "$(id -u)" = 0 ] && FLAGS+=(--no-sandbox)
}

# The DOM of page $1 as Chromium builds it, into $2.
dump_dom() {
  chromium_flags
  if ! HOME=$WORK XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config timeout 120 \
    chromium "${FLAGS[@]}" --window-size=900,1400 --dump-dom "file://$1" >"$2" 2>"$WORK/chromium.log"; then
    fail "chromium could not load $1: $(tail -3 "$WORK/chromium.log")"
  fi
}

# The text of each <pre> of the DOM in $1, one line each, line ends taken off.
pre_lines() {
  python3 - "$1" <<'EOF'
import html.parser, sys
class Pre(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth, self.text, self.lines = 0, '', []
    def handle_starttag(self, tag, attrs):
        if tag == 'pre':
            self.depth, self.text = 1, ''
    def handle_endtag(self, tag):
        if tag == 'pre' and self.depth:
            self.depth = 0
            text = self.text[1:] if self.text.startswith('\n') else self.text
            self.lines.append(text[:-1] if text.endswith('\n') else text)
    def handle_data(self, data):
        if self.depth:
            self.text += data
parser = Pre()
parser.feed(open(sys.argv[1], encoding='utf-8').read())
sys.stdout.write(''.join(line + '\n' for line in parser.lines))
EOF
}

# The lines the page should show, from the list $1 with its description column $2 and the
# code pages of the entries in $3 (name, then cp437, cp866 or utf-8): colour codes dropped,
# tabs expanded, each line from the column on, a UTF-8 byte order mark dropped.
expected_lines() {
  python3 - "$@" <<'EOF'
import re, sys
listing, column, pages = open(sys.argv[1], 'rb').read(), int(sys.argv[2]), {}
for row in open(sys.argv[3]):
    name, page = row.split()
    pages[name.encode()] = page
codes = re.compile(rb'\x1b\[[0-?]*[ -/]*[@-~]|\x1b[0-~]|@X[0-9A-Fa-f]{2}')
out, page = [], 'cp437'
for line in listing.split(b'\n'):
    if line[:1] > b' ':
        page, first = pages[line.split()[0]], True
    line = codes.sub(b'', line.replace(b'\r', b'')).expandtabs(8)[column:]
    if not line.strip(b' '):
        continue
    text = line.decode(page)
    if first and page == 'utf-8':
        text = text.replace('\ufeff', '', 1)
    first = False
    out.append(text + '\n')
sys.stdout.write(''.join(out))
EOF
}

# The area: archive name, corpus description, the code page its author wrote it in.
rows=(
  'ROCKET.ZIP 010_sceners_team-rif-asm-snippets.diz cp437'
  'KEYGENS.ZIP 012_sceners_ucf-dark-stalker-keygens.diz cp437'
  'DNMAP.ZIP 025_sprymak_dn.diz cp866'
  'FASTFIND.ZIP 016_Acerbic_FastFindEnhanced.diz utf-8'
  'SHRINKXM.ZIP 029_BenjaminSoelberg_dos-ShrinkXM.diz utf-8'
  'TEXTNAV.ZIP 034_CyberShadow_TextNavigate.diz cp866'
  'SSAVCALL.ZIP 036_Kochise_atari-ssavcall.diz cp437'
  'RELATIV.ZIP 030_sceners_relativity.diz cp437'
  'BLUEBEEP.ZIP 032_Jimvin_BlueBEEP.diz cp437'
  'SOUPBOX.ZIP 026_OS2World_APP-COMM-SoupBox.diz cp437'
)
area=$WORK/board
mkdir -p "$area" "$WORK/diz"
: >"$WORK/pages"
for row in "${rows[@]}"; do
  read -r archive diz page <<<"$row"
  cp "$CORPUS/$diz" "$WORK/diz/FILE_ID.DIZ"
  (cd "$WORK/diz" && zip -q "$area/$archive" FILE_ID.DIZ)
  echo "$archive $page" >>"$WORK/pages"
done
write_config shipped
RUN_DIR=$area run_lomarix
expect_rc 0
RUN_DIR=$area run_lomarix -i
expect_rc 0
dump_dom "$area/index.htm" "$WORK/dom.html"
pre_lines "$WORK/dom.html" >"$WORK/page.txt"
expected_lines "$area/files.bbs" 13 "$WORK/pages" >"$WORK/expected.txt"
if ! cmp -s "$WORK/expected.txt" "$WORK/page.txt"; then
  fail "the browser shows other text than the list holds:"
  diff "$WORK/expected.txt" "$WORK/page.txt" | head -20
fi
# Indented art keeps its offsets; the rest of each kind is there as its own characters.
grep -q '^           ▄▄▀▀▀▀▀▀▀▄▄$' "$WORK/page.txt" || fail "the indented art lost its offset"
grep -q 'Программа обработки DN.ERR' "$WORK/page.txt" || fail "no Russian text"
grep -q 'Заменяет стандартный' "$WORK/page.txt" || fail "no UTF-8 Russian text"
grep -q 'facile à programmer' "$WORK/page.txt" || fail "no French accents"
grep -q '╒═══════' "$WORK/page.txt" || fail "no double frame"
grep -q $'\xef\xbb\xbf' "$WORK/page.txt" && fail "a byte order mark reached the page"
# PCBoard codes: the first rule of the keygen pack in light red, the logo in light blue.
grep -q '<span class="f12 b0">──' "$WORK/dom.html" || fail "no light red span"
grep -q '<span class="f9 b0">   ▄▄▄' "$WORK/dom.html" || fail "no light blue span"
grep -q '@X0' "$WORK/dom.html" && fail "a PCBoard code reached the page"
grep -q '<script' "$area/index.htm" && fail "the page holds a script"

# The 252-column line scrolls in its cell: the page stays as wide as the window.
sed 's|</body>|<script>document.title = document.documentElement.scrollWidth + " " + innerWidth;</script></body>|' \
  "$area/index.htm" >"$area/measure.htm"
dump_dom "$area/measure.htm" "$WORK/measure.html"
read -r page_width window_width < <(sed -n 's|.*<title>\([0-9]*\) \([0-9]*\)</title>.*|\1 \2|p' "$WORK/measure.html")
[ -n "$page_width" ] && [ "$page_width" -le "$window_width" ] ||
  fail "the page is ${page_width:-?} pixels wide in a window of ${window_width:-?}"

# One code page for the whole list: INDEX_CP=I with the 437 art, U with the Russian texts,
# the area named in the heading.
for row in 'URLEGAL.ZIP 003_sceners_url-legal-290-underpl.diz' 'SPACETOS.ZIP 017_r8_spacetoss.diz'; do
  read -r archive diz <<<"$row"
  cp "$CORPUS/$diz" "$WORK/diz/FILE_ID.DIZ"
  (cd "$WORK/diz" && zip -q "$WORK/$archive" FILE_ID.DIZ)
done
for row in 'I cp437 BLUEBEEP.ZIP URLEGAL.ZIP SPACETOS.ZIP' 'U cp866 DNMAP.ZIP TEXTNAV.ZIP'; do
  read -r cp page archives <<<"$row"
  one=$WORK/page-$cp
  mkdir -p "$one"
  : >"$WORK/pages-$cp"
  for archive in $archives; do
    cp "$area/$archive" "$one/" 2>/dev/null || cp "$WORK/$archive" "$one/"
    echo "$archive $page" >>"$WORK/pages-$cp"
  done
  write_config shipped
  sed -i "s/^INDEX_CP=A/INDEX_CP=$cp/" "$BIN/lomarix.cfg"
  RUN_DIR=$one run_lomarix
  expect_rc 0
  RUN_DIR=$one run_lomarix -i
  expect_rc 0
  dump_dom "$one/index.htm" "$WORK/dom-$cp.html"
  pre_lines "$WORK/dom-$cp.html" >"$WORK/page-$cp.txt"
  expected_lines "$one/files.bbs" 13 "$WORK/pages-$cp" >"$WORK/expected-$cp.txt"
  if ! cmp -s "$WORK/expected-$cp.txt" "$WORK/page-$cp.txt"; then
    fail "INDEX_CP=$cp: the browser shows other text than the list holds:"
    diff "$WORK/expected-$cp.txt" "$WORK/page-$cp.txt" | head -10
  fi
  grep -q "<h1>Files of page-$cp</h1>" "$WORK/dom-$cp.html" || fail "INDEX_CP=$cp: no heading"
done
grep -q '█' "$WORK/page-I.txt" || fail "the block logo is not in the page"
grep -q 'Программа обработки DN.ERR' "$WORK/page-U.txt" || fail "the Russian text is not in the U page"
write_config shipped

# The screenshot: coloured, indented CP437 art, a Russian description and a UTF-8 one.
shot=$WORK/shot
mkdir -p "$shot"
cp "$area/KEYGENS.ZIP" "$area/DNMAP.ZIP" "$area/FASTFIND.ZIP" "$shot/"
RUN_DIR=$shot run_lomarix
expect_rc 0
RUN_DIR=$shot run_lomarix -i
expect_rc 0
chromium_flags
HOME=$WORK XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config timeout 120 chromium "${FLAGS[@]}" \
  --window-size=900,720 "--screenshot=$WORK/shot.png" "file://$shot/index.htm" >/dev/null 2>"$WORK/chromium.log" ||
  fail "chromium could not take a screenshot: $(tail -3 "$WORK/chromium.log")"
if [ "$(head -c 8 "$WORK/shot.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" != 89504e470d0a1a0a ] ||
  [ "$(stat -c %s "$WORK/shot.png")" -lt 20000 ]; then
  fail "the screenshot is missing or empty"
fi
[ -n "${LOMARIX_SCREENSHOT:-}" ] && cp "$WORK/shot.png" "$LOMARIX_SCREENSHOT"

# Three lines whose description keeps its indentation: 0, 2 and 7 columns.
three=$WORK/three
mkdir -p "$three"
printf '%s\r\n' 'A.ZIP        first line' "$(printf '%15s' '')indented by two" \
  "$(printf '%20s' '')indented by seven" >"$three/files.bbs"
echo x >"$three/A.ZIP"
RUN_DIR=$three run_lomarix -i
expect_rc 0
dump_dom "$three/index.htm" "$WORK/three.html"
pre_lines "$WORK/three.html" >"$WORK/three.txt"
expect_file "$WORK/three.txt" $'first line\n  indented by two\n       indented by seven\n'

# The links: names with the bytes a URL gives a meaning of its own, and high bytes (code page
# 866, UTF-8), on the UTF-8 page and on the windows-1251 page.
links=$WORK/links
mkdir -p "$links"
for name in 'C#GUIDE.ZIP' 'Q?.ZIP' '100%.ZIP' 'A&B.ZIP' 'C++.ZIP' $'\x8e\xa0\xa9\xab.ZIP' \
  'ÉTÉ.TXT' "it's<1>.txt" '%41.ZIP' 'a=b,c@d$e!.z'; do
  echo x >"$links/$name"
done
for cp in A W; do
  write_config shipped
  [ "$cp" = W ] && sed -i -e 's/^INDEX_CP=A/INDEX_CP=W/' -e '/^TEMPLATE=/d' "$BIN/lomarix.cfg"
  rm -f "$links/files.bbs" "$links/index.htm"
  RUN_DIR=$links run_lomarix
  expect_rc 0
  RUN_DIR=$links run_lomarix -i
  expect_rc 0
  dump_dom "$links/index.htm" "$WORK/links.html"
  python3 - "$links" "$WORK/links.html" "$cp" <<'EOF' >"$WORK/links.txt"
import html.parser, os, sys, urllib.parse
area, dom, cp = sys.argv[1], sys.argv[2], sys.argv[3]
page = 'file://' + urllib.parse.quote(area) + '/index.htm'
class Links(html.parser.HTMLParser):
    hrefs = []
    def handle_starttag(self, tag, attrs):
        if tag == 'a':
            self.hrefs.append(dict(attrs)['href'])
parser = Links()
parser.feed(open(dom, encoding='utf-8' if cp == 'A' else 'cp1251').read())
found = 0
for href in parser.hrefs:
    url = urllib.parse.urlsplit(urllib.parse.urljoin(page, href))
    path = urllib.parse.unquote_to_bytes(url.path)
    if url.query or url.fragment or not os.path.isfile(path) or os.path.dirname(path) != area.encode():
        print('INDEX_CP=%s: %r leads to %r' % (cp, href, urllib.parse.urlunsplit(url)))
    else:
        found += 1
print('found', found)
EOF
  expect_file "$WORK/links.txt" "found $(grep -c '' "$links/files.bbs")"$'\n'
  [ "$(grep -c '' "$links/files.bbs")" = 10 ] || fail "not every name is in the list"
done
finish
