# Real descript.ion and files.bbs files as previous lists: an area holding the files they
# name is listed without a crash, every word of an entry's first line is kept where the
# column is detected (also a word that begins with a digit), and a second run gives the same list again, sizes and dates before
# the descriptions or not.
source "$(dirname "$0")/../lib.sh" "$@"

CORPUS=$SOURCE_DIR/tests/data/corpus

# Makes one empty file for every first word of an entry line that can name a listed file.
make_area() {
  rm -rf "$AREA"
  mkdir -p "$AREA"
  LC_ALL=C awk '/^[!-~\200-\377]/ { print $1 }' "$1" | tr -d '\r' | while IFS= read -r name; do
    case $name in
      */* | .* | *[![:print:]]*) continue ;;
    esac
    [ "${#name}" -le 12 ] && : >"$AREA/$name"
  done
}

check_area() {
  local source=$1 as=$2
  shift 2
  make_area "$source"
  # A list whose names all are too long for an entry leaves nothing to list.
  [ -n "$(ls "$AREA")" ] || return 0
  cp "$source" "$AREA/$as"
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK,DESCRIPT.ION "$@"
  run_lomarix
  expect_rc 0
  grep -q ' Old$' "$WORK/stdout" || fail "$(basename "$source") $*: no description taken"
  lost=$(expand "$source" | tr -d '\r' | LC_ALL=C awk -v list="$AREA/files.bbs" '
    BEGIN { while ((getline line < list) > 0) { sub(/\r$/, "", line); split(line, w, " "); text[w[1]] = line } }
    /^[^ ]/ && ($1 in text) {
      for (i = 2; i <= NF; ++i) if (index(text[$1], " " $i) == 0) print $1 ": " $i
    }' | head -3)
  # A set ALLIGN names the column the old descriptions are read from.
  case " $* " in *" ALLIGN="*) lost="" ;; esac
  [ -z "$lost" ] || fail "$(basename "$source") $*: words lost: $lost"
  cp "$AREA/files.bbs" "$WORK/first.bbs"
  rm -f "$AREA/descript.ion"
  run_lomarix
  expect_rc 0
  if ! cmp -s "$WORK/first.bbs" "$AREA/files.bbs"; then
    fail "$(basename "$source") $*: the second run changed the list"
    diff "$WORK/first.bbs" "$AREA/files.bbs" | head -10
  fi
}

for layout in "" "FILESIZE=B FILEDATE=Y USERSTRING=[free]" "FILESIZE=K ALLIGN=30"; do
  # shellcheck disable=SC2086
  for list in "$CORPUS"/ion/*; do check_area "$list" descript.ion $layout; done
  # shellcheck disable=SC2086
  for list in "$CORPUS"/bbs/*; do
    check_area "$list" files.bbs $layout
    # Its entries whose descriptions begin with a digit, as a list of their own.
    LC_ALL=C grep -a -E '^[^ ]+ +[0-9]' "$list" >"$WORK/$(basename "$list")" || continue
    check_area "$WORK/$(basename "$list")" files.bbs $layout
  done
done
finish
