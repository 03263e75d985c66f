# TEMPLATE= names the page's template: a relative path from the configuration file's
# directory (not from the area), an absolute one as it is; a missing one stops the run with
# its path named and no page written. Without the key, the template beside the configuration.
source "$(dirname "$0")/../lib.sh" "$@"
conf=$WORK/conf
mkdir -p "$conf/pages" "$AREA/pages"
printf 'H\n\nB[%%s]\n\n\n\n\nF\n\nG\n' >"$conf/pages/t.htm"
printf 'WRONG\n' >"$AREA/pages/t.htm"
printf 'A\n\nB[%%s]\n\n\n\n\nF\n\nG\n' >"$WORK/abs.htm"
printf 'X.ZIP        one\r\n' >"$AREA/files.bbs"
page=$'<!-- Created by Lomarix -->\nH\nB[X.ZIP]\nF\nG\n'
# TEMPLATE= value, then the page's first line after the marker ("" when none is written).
cases=(
  'pages/t.htm|H'
  "$WORK/abs.htm|A"
  '|T'
  'pages/none.htm|'
)
printf 'T\n\nB[%%s]\n\n\n\n\nF\n\nG\n' >"$conf/my.htm"
for row in "${cases[@]}"; do
  value=${row%|*} head=${row##*|}
  {
    printf 'INDEX_CP=N\nARCHIVE=ZIP\n'
    [ -n "$value" ] && printf 'TEMPLATE=%s\n' "$value"
  } >"$conf/my.cfg"
  rm -f "$AREA/index.htm"
  LOMARIX_CFG=$conf/my.cfg run_lomarix -i
  if [ -z "$head" ]; then
    expect_rc 1
    expect_stdout "${BANNER}Create index.htm:"$'\n'"Error open $conf/$value"$'\n'
    [ -e "$AREA/index.htm" ] && fail "a page was written without its template"
  else
    expect_rc 0
    expect_file_crlf "$AREA/index.htm" "${page/H/$head}"
  fi
done
finish
