# Real descript.ion and files.bbs files as previous lists: an area holding the files they
# name is listed without a crash, and a second run gives the same list again.
source "$(dirname "$0")/lib.sh" "$@"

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
  for list in "$CORPUS"/bbs/*; do check_area "$list" files.bbs $layout; done
done
finish
