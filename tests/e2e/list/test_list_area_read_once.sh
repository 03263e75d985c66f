# A list run reads its area once: the scan takes the names that the list's lookup (in every
# letter case) read before the run moved the old list to its backup. That holds only while
# neither name could be listed; where EXCEPTFILE lets the list, its backup or the file a
# linked list stands for through, the area is read again and the list shows them as they
# are after the move, as it always did.
source "$(dirname "$0")/../lib.sh" "$@"

# EXCEPTFILE, the old list's name and what it links to ("" for none), the new list's lines
# (a name without a description is padded to its column).
cases=(
  "FILES.BBS,FILES.BAK|files.bbs||A.TXT        Old text of a"
  "FILES.BBS,FILES.BAK|FILES.BBS||A.TXT        Old text of a"
  "FILES.BBS|files.bbs||A.TXT        Old text of a
files.bak    "
  "FILES.BAK|files.bbs||A.TXT        Old text of a
files.bbs    "
  "FILES.BBS,FILES.BAK|files.bbs|OLD.LST|A.TXT        Old text of a
OLD.bak      
OLD.LST      "
)
for entry in "${cases[@]}"; do
  IFS='|' read -r except list target expected <<<"${entry%%$'\n'*}"
  case $entry in *$'\n'*) expected+=$'\n'"${entry#*$'\n'}" ;; esac
  rm -rf "$AREA" && mkdir "$AREA"
  printf 'hello' >"$AREA/A.TXT"
  old=$list
  if [ -n "$target" ]; then
    ln -s "$target" "$AREA/$list"
    old=$target
  fi
  printf 'A.TXT        Old text of a\r\n' >"$AREA/$old"
  write_basic_config SORTFILES=Y CREATEBAKDESC=Y "EXCEPTFILE=$except"
  run_lomarix
  expect_rc 0
  lines=$(printf '%s\n' "$expected" | wc -l)
  tail -1 "$WORK/stdout" | grep -qx " Files: $lines / dized: 1" ||
    fail "$except, $list: $(tail -1 "$WORK/stdout")"
  expect_file_crlf "$AREA/$old" "$expected"$'\n'
done

finish
