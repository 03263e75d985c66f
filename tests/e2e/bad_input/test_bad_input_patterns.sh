# Archive names with the wildcard characters of unzip and 7-Zip (quake[2].zip, *.zip, ?.zip)
# are opened as names: each archive gives its own description, never another's.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip 7z

# archive | its description ("-": it holds none)
rows=(
  "a.zip|Letter a"
  "quake2.zip|Quake two"
  "quake[2].zip|-"
  "*.zip|-"
  "?.zip|Question mark"
  "b.7z|Letter b"
  "*.7z|-"
  "?.7z|Question seven"
)
mkdir -p "$WORK/src"
expected=""
expected_console=""
for row in "${rows[@]}"; do
  IFS='|' read -r name text <<<"$row"
  rm -f "$WORK/src/file_id.diz" "$WORK/src/other.txt"
  printf 'other member\n' >"$WORK/src/other.txt"
  [ "$text" = - ] || printf '%s\r\n' "$text" >"$WORK/src/file_id.diz"
  case "$name" in
    *.zip) (cd "$WORK/src" && zip -q "$AREA/$name" other.txt $( [ "$text" = - ] || echo file_id.diz)) ;;
    *.7z) (cd "$WORK/src" && 7z a -bd "$AREA/$name" other.txt $( [ "$text" = - ] || echo file_id.diz) >/dev/null) ;;
  esac
done
# The list in name order: the bytes of the names, as the sorted order has them.
for name in '*.7z' '*.zip' '?.7z' '?.zip' a.zip b.7z quake2.zip 'quake[2].zip'; do
  for row in "${rows[@]}"; do
    IFS='|' read -r row_name text <<<"$row"
    [ "$row_name" = "$name" ] || continue
    if [ "$text" = - ]; then
      expected+=$(printf '%-13s' "$name")$'\r\n'
      expected_console+=$(printf '%-15s' "$name")$'\n'
    else
      expected+=$(printf '%-13s%s' "$name" "$text")$'\r\n'
      expected_console+=$(printf '%-15s' "$name")$'Ok\n'
    fi
  done
done

# With the external unpackers, and with the built-in reader (which opens paths anyway).
for builtin in N Y; do
  write_config shipped
  printf 'SORTFILES=Y\nBUILTINREAD=%s\n' "$builtin" >>"$BIN/lomarix.cfg"
  rm -f "$AREA/files.bbs"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}${expected_console}"$'\n Files: 8 / dized: 5\n'
  expect_file "$AREA/files.bbs" "$expected"
done

# The add mode's look for an existing file_id.diz: the archive without one gets the list's.
printf '%-13s%s\r\n' 'quake[2].zip' 'Bracket text' '*.zip' 'Star text' >"$AREA/files.bbs"
write_config shipped
printf 'BUILTINREAD=N\n' >>"$BIN/lomarix.cfg"
run_lomarix -a
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=14\nquake[2].zip   Add Ok\n*.zip          Add Ok\n\nDescription added: 2\n'
for pair in 'quake[2].zip|Bracket text' '*.zip|Star text'; do
  IFS='|' read -r name text <<<"$pair"
  got=$(ln -sf "$AREA/$name" "$WORK/plain.zip" && unzip -p "$WORK/plain.zip" file_id.diz)
  [ "$got" = "$text"$'\r' ] || fail "$name: file_id.diz holds '$got'"
  [ "$(unzip -Z1 "$WORK/plain.zip" | sort | tr '\n' ' ')" = "file_id.diz other.txt " ] ||
    fail "$name: members $(unzip -Z1 "$WORK/plain.zip")"
done

finish
