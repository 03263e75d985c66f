# The commented examples of the shipped lomarix.cfg: each one, uncommented as its comment says,
# works on an area copied from DOS (upper-case names, CR LF text, an ANSI description in a ZIP),
# alone and together with the others; the shipped file as it stands describes none of them.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip

# Writes the shipped configuration with the examples whose headings begin with the given
# texts uncommented: the ';' goes from the start of each key line of their paragraph.
shipped_with() {
  awk -v tags="$(printf '%s\n' "$@")" '
    BEGIN { n = split(tags, tag, "\n") }
    /^$/ { on = 0 }
    { for (i = 1; i <= n; i++) if (tag[i] != "" && index($0, "; Example: " tag[i]) == 1) on = 1 }
    on && /^;[A-Za-z_]+=/ { sub(/^;/, "") }
    { print }' "$SOURCE_DIR/lomarix.cfg" >"$BIN/lomarix.cfg"
}

# Section headings at the line start, as many NFO files have them.
printf '%s\r\n' '   ===  SOUND TRACKER 2.1  ===' '' 'Description:' '  A module tracker for DOS' \
  '  with 8 channels and a sample editor' '' 'Notes:' '  needs a 386' >"$AREA/TRACKER.NFO"
# The other common layout: the text on the marker's line, after dots and a colon.
printf '%s\r\n' ' Release ........ : Disk Tools' ' DESCRIPTION .... : Disk editor and undelete' \
  'Install: run SETUP.EXE' >"$AREA/DTOOLS.NFO"
printf '%s\r\n' 'Read me first' '' 'This area holds' 'the tools of' 'the sysop' 'line six' \
  'line seven' >"$AREA/README.TXT"
mkdir "$WORK/ans" "$WORK/both"
printf '\033[1;33mANSI Demo\033[0m by the group\r\nSecond line\r\n' >"$WORK/ans/FILE_ID.ANS"
printf 'Plain description\r\n' >"$WORK/both/FILE_ID.DIZ"
cp "$WORK/ans/FILE_ID.ANS" "$WORK/both/FILE_ID.ANS"
(cd "$WORK/ans" && zip -q "$AREA/ANSIDEMO.ZIP" FILE_ID.ANS)
(cd "$WORK/both" && zip -q "$AREA/BOTH.ZIP" FILE_ID.DIZ FILE_ID.ANS)

indent='             '
esc=$'\033'
ans_entry="ANSIDEMO.ZIP ${esc}[1;33mANSI Demo${esc}[0m by the group
${indent}Second line
"
dtools_entry="DTOOLS.NFO   Disk editor and undelete
"
tracker_entry="TRACKER.NFO  A module tracker for DOS
${indent}with 8 channels and a sample editor
"
txt_entry="README.TXT   Read me first
${indent}This area holds
${indent}the tools of
${indent}the sysop
${indent}line six
"

# Runs the shipped configuration with the given examples uncommented and checks the console and
# the list: the files of those examples are described, the others get their name alone.
check_examples() {
  local ans="" nfo="" txt="" name
  for name in "$@"; do
    case $name in
      FILE_ID.ANS) ans=1 ;;
      .NFO) nfo=1 ;;
      .TXT) txt=1 ;;
      *) fail "the test knows no example \"$name\"" ;;
    esac
  done
  shipped_with "$@"
  echo SORTFILES=Y >>"$BIN/lomarix.cfg"
  rm -f "$AREA/files.bbs"
  run_lomarix
  expect_rc 0
  local dized=$((1 + ${ans:-0} + 2 * ${nfo:-0} + ${txt:-0}))
  expect_stdout "${BANNER}ANSIDEMO.ZIP   ${ans:+Ok}
BOTH.ZIP       Ok
DTOOLS.NFO     ${nfo:+Ok}
README.TXT     ${txt:+Ok}
TRACKER.NFO    ${nfo:+Ok}

 Files: 5 / dized: $dized
"
  local list
  if [ -n "$ans" ]; then list=$ans_entry; else list=$'ANSIDEMO.ZIP \n'; fi
  list+=$'BOTH.ZIP     Plain description\n'
  if [ -n "$nfo" ]; then list+=$dtools_entry; else list+=$'DTOOLS.NFO   \n'; fi
  if [ -n "$txt" ]; then list+=$txt_entry; else list+=$'README.TXT   \n'; fi
  if [ -n "$nfo" ]; then list+=$tracker_entry; else list+=$'TRACKER.NFO  \n'; fi
  expect_file_crlf "$AREA/files.bbs" "$list"
}

# Every example of the shipped file is one the test knows.
while IFS= read -r heading; do
  case $heading in
    "; Example: FILE_ID.ANS"* | "; Example: .NFO"* | "; Example: .TXT"*) ;;
    *) fail "an example of lomarix.cfg is not tested: $heading" ;;
  esac
done < <(grep '^; Example: ' "$SOURCE_DIR/lomarix.cfg")

check_examples
check_examples FILE_ID.ANS
check_examples .NFO
check_examples .TXT
check_examples FILE_ID.ANS .NFO .TXT

finish
