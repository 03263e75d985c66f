# File names with every byte from 33 to 255 (but the separator): each fits a list entry, so
# each is listed, finds its own old description again, and reaches index.htm escaped.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool perl zip unzip

names=()
for ((byte = 33; byte <= 255; byte++)); do
  [ "$byte" = 47 ] && continue
  printf -v name "F\\$(printf '%03o' "$byte").TXT"
  printf 'byte %d\n' "$byte" >"$AREA/$name"
  names+=("$name")
done
count=${#names[@]}

# The first words of the entry lines, one per line, in the list's order.
entry_names() { perl -ne 'print "$1\n" if /^([\x21-\xff]+)/' "$1"; }

write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'CREATEBAKDESC=Y'
run_lomarix
expect_rc 0
tail -1 "$WORK/stdout" | grep -qx " Files: $count / dized: 0" ||
  fail "summary: $(tail -1 "$WORK/stdout")"
diff <(printf '%s\n' "${names[@]}" | LC_ALL=C sort) <(entry_names "$AREA/files.bbs" | LC_ALL=C sort) ||
  fail "the list does not name every file once"

# Each file gets a description of its own in the old list; the next run must give every file
# back its own one, names that differ only in the case of a letter included.
perl -pe 's/^([\x21-\xff]+)\s*\r\n/sprintf("%-13s%s\r\n", $1, "Old text of $1")/e' \
  "$AREA/files.bbs" >"$WORK/old.bbs"
cp "$WORK/old.bbs" "$AREA/files.bbs"
run_lomarix
expect_rc 0
tail -1 "$WORK/stdout" | grep -qx " Files: $count / dized: $count" ||
  fail "summary: $(tail -1 "$WORK/stdout")"
expect_same_file "$WORK/old.bbs" "$AREA/files.bak"
if ! cmp -s "$WORK/old.bbs" "$AREA/files.bbs"; then
  fail "descriptions moved to other files:"
  diff <(tr -d '\r' <"$WORK/old.bbs") <(tr -d '\r' <"$AREA/files.bbs") | head -10
fi

# The index: every name is there, the markup bytes escaped.
cp "$SOURCE_DIR/lomarix.htm" "$BIN/lomarix.htm"
run_lomarix -i
expect_rc 0
grep -q "Description exported: $count" "$WORK/stdout" || fail "index: $(tail -1 "$WORK/stdout")"
for escaped in 'F&amp;.TXT' 'F&lt;.TXT' 'F&gt;.TXT' 'F&quot;.TXT' 'F&#39;.TXT'; do
  grep -qF "$escaped" "$AREA/index.htm" || fail "index.htm lacks $escaped"
done
grep -qF 'F<.TXT' "$AREA/index.htm" && fail "index.htm holds a name as markup"

# Names holding control bytes (every one from 1 to 31, DEL, a screen-clearing ESC [ 2 J and a
# window title) reach the console with '?' in their place, in the list run and in the add
# mode alike; the list keeps the bytes of a name it can hold.
rm -f "$AREA"/* "$AREA"/.files.bbs.incomplete
for ((byte = 1; byte <= 31; byte++)); do
  printf -v name "C\\$(printf '%03o' "$byte").TXT"
  : >"$AREA/$name"
done
: >"$AREA/"$'\e[2J'
: >"$AREA/"$'\e]0;owned\a'
printf 'Deleted\r\n' >"$WORK/file_id.diz"
(cd "$WORK" && zip -q "$AREA/"$'D\177.ZIP' file_id.diz)
for option in "" -f; do
  run_lomarix $option
  expect_rc 0
  raw=$(tr -d '\n' <"$WORK/stdout" | LC_ALL=C tr -d '\040-\176\200-\377' | od -An -c | tr -s ' ')
  [ -z "$raw" ] && continue
  fail "mode '$option': control bytes reach the console:$raw"
done
run_lomarix
SKIPPED='skipped: name holds a blank or a control character'
for line in "?[2J            $SKIPPED" "?]0;owned?      $SKIPPED" 'D?.ZIP         Ok'; do
  grep -qxF "$line" "$WORK/stdout" || fail "the console lacks: $line"
done
[ "$(grep -c "^C?.TXT  .*$SKIPPED\$" "$WORK/stdout")" = 31 ] ||
  fail "not every control byte is shown as '?': $(grep -c "^C?.TXT" "$WORK/stdout")"
grep -q $'^D\177.ZIP       Deleted\r$' "$AREA/files.bbs" || fail "the list does not keep the name's bytes"

finish
