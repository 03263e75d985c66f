# The UTF-8 page in a real browser: an area of ZIP archives whose FILE_ID.DIZ hold the corpus's
# box-drawing art (code page 437) and Russian text (code page 866) is listed, exported with
# INDEX_CP=I and U through the shipped UTF-8 template, and rendered by headless Chromium. The
# text Chromium reads from each page must be the list's descriptions, character for
# character; the screenshot must be made. LOMARIX_SCREENSHOT=FILE keeps the art page's shot.
source "$(dirname "$0")/lib.sh" "$@"
need_tool chromium zip unzip iconv
CORPUS=$SOURCE_DIR/tests/data/corpus/diz
cp "$SOURCE_DIR/lomarix-utf8.htm" "$BIN/lomarix.htm"

# Renders one page: the text of its <pre> lines into $2, a screenshot into $3.
render() {
  local page=$1 text=$2 shot=$3 profile
  profile=$(mktemp -d "$WORK/profile.XXXXXX")
  local flags=(--headless --disable-gpu --disable-quic --no-first-run
    --disable-background-networking --disable-component-update --disable-sync
    "--user-data-dir=$profile")
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  if ! HOME=$WORK XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config timeout 120 chromium "${flags[@]}" --dump-dom "file://$page" \
    >"$WORK/dom.html" 2>"$WORK/chromium.log"; then
    fail "chromium could not load $page: $(tail -3 "$WORK/chromium.log")"
    return
  fi
  sed -n 's/^<pre>//p' "$WORK/dom.html" |
    sed 's/&lt;/</g; s/&gt;/>/g; s/&nbsp;/\xc2\xa0/g; s/&amp;/\&/g' >"$text"
  rm -f "$shot"
  HOME=$WORK XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config timeout 120 chromium "${flags[@]}" --window-size=760,1400 "--screenshot=$shot" \
    "file://$page" >/dev/null 2>"$WORK/chromium.log" ||
    fail "chromium could not take a screenshot: $(tail -3 "$WORK/chromium.log")"
  if [ "$(head -c 8 "$shot" 2>/dev/null | od -An -tx1 | tr -d ' ')" != 89504e470d0a1a0a ] ||
    [ "$(stat -c %s "$shot")" -lt 20000 ]; then
    fail "the screenshot of $page is missing or empty"
  fi
}

# One area per code page, named $3: archive name, then the corpus file of its FILE_ID.DIZ.
check_area() {
  local cp=$1 codepage=$2 name=$3
  shift 3
  local area=$WORK/$name
  mkdir -p "$area" "$WORK/diz"
  while [ $# -gt 0 ]; do
    cp "$CORPUS/$2" "$WORK/diz/FILE_ID.DIZ"
    (cd "$WORK/diz" && zip -q "$area/$1" FILE_ID.DIZ)
    shift 2
  done
  write_config shipped
  sed -i "s/^INDEX_CP=W/INDEX_CP=$cp/" "$BIN/lomarix.cfg"
  RUN_DIR=$area run_lomarix
  expect_rc 0
  RUN_DIR=$area run_lomarix -i
  expect_rc 0
  # The page's text: every description line of the list from its column, in UTF-8.
  cut -c14- "$area/files.bbs" | tr -d '\r' | sed 's/^ *//' | iconv -f "$codepage" -t UTF-8 \
    >"$WORK/expected-$cp.txt"
  render "$area/index.htm" "$WORK/page-$cp.txt" "$WORK/shot-$cp.png"
  if ! cmp -s "$WORK/expected-$cp.txt" "$WORK/page-$cp.txt"; then
    fail "INDEX_CP=$cp: the browser shows other text than the list holds:"
    diff "$WORK/expected-$cp.txt" "$WORK/page-$cp.txt" | head -10
  fi
  grep -q "<h1>Files of $name</h1>" "$WORK/dom.html" || fail "INDEX_CP=$cp: no heading"
}

check_area I CP437 bbs-art BLUEBEEP.ZIP 032_Jimvin_BlueBEEP.diz URLEGAL.ZIP \
  003_sceners_url-legal-290-underpl.diz SPACETOS.ZIP 017_r8_spacetoss.diz
# The box drawing survives as box drawing, not as question marks or Latin letters.
grep -q '╒═══════' "$WORK/page-I.txt" || fail "the double frame is not in the page"
grep -q '█' "$WORK/page-I.txt" || fail "the block logo is not in the page"
[ -n "${LOMARIX_SCREENSHOT:-}" ] && cp "$WORK/shot-I.png" "$LOMARIX_SCREENSHOT"

check_area U CP866 russian DNMAP.ZIP 025_sprymak_dn.diz TEXTNAV.ZIP 034_CyberShadow_TextNavigate.diz
grep -q 'Программа обработки DN.ERR' "$WORK/page-U.txt" || fail "the Russian text is not in the page"
finish
