# The shipped configuration adds file_id.diz to every archive format whose packer the system
# ships; each archive is then opened with its own real unpacker.
source "$(dirname "$0")/../lib.sh" "$@"
write_config shipped

mkdir -p "$WORK/src"
printf 'first member\n' >"$WORK/src/a.txt"
printf 'second member\r\n' >"$WORK/src/b.txt"

# Makes $1 with the members a.txt and b.txt in the source directory.
make_archive() {
  local archive=$WORK/src/$1
  rm -f "$archive"
  case "$1" in
    *.ZIP) (cd "$WORK/src" && zip -q -X "$archive" a.txt b.txt) ;;
    *.ARJ) (cd "$WORK/src" && arj a -y "$archive" a.txt b.txt >/dev/null) ;;
    *.7Z) (cd "$WORK/src" && 7z a -y "$archive" a.txt b.txt >/dev/null) ;;
    *.LZH | *.LHA) (cd "$WORK/src" && jlha a "$archive" a.txt b.txt </dev/null >/dev/null) ;;
  esac
}
# Extracts every member of $1 into $2.
extract_all() {
  rm -rf "$2" && mkdir -p "$2"
  case "$1" in
    *.ZIP) unzip -q -d "$2" "$1" ;;
    *.ARJ) (cd "$2" && arj x -y "$1" >/dev/null) ;;
    *.7Z) 7z x -y -o"$2" "$1" >/dev/null ;;
    *.LZH | *.LHA) (cd "$2" && lhasa xq "$1") ;;
  esac
}
# The archive holds a.txt and b.txt unchanged and a file_id.diz with the given text in CR LF.
expect_archive() {
  local out=$WORK/out
  extract_all "$1" "$out"
  [ "$(ls "$out" | tr '\n' ' ')" = "a.txt b.txt file_id.diz " ] ||
    fail "$1 holds: $(ls "$out" | tr '\n' ' ')"
  expect_same_file "$WORK/src/a.txt" "$out/a.txt"
  expect_same_file "$WORK/src/b.txt" "$out/b.txt"
  expect_file_crlf "$out/file_id.diz" "$2"
}

# extension | the tools the case needs
formats=(
  "ZIP|zip unzip"
  "ARJ|arj"
  "7Z|7z"
  "LZH|jlha lhasa"
  "LHA|jlha lhasa"
)
for row in "${formats[@]}"; do
  IFS='|' read -r ext tools <<<"$row"
  missing=0
  for tool in $tools; do command -v "$tool" >/dev/null || missing=1; done
  if [ "$missing" = 1 ]; then
    echo "SKIP: $ext, $tools not installed"
    continue
  fi
  grep -qi "^ARCHIVE=$ext\$" "$SOURCE_DIR/lomarix.cfg" || fail "the shipped lomarix.cfg has no $ext"

  rm -rf "$AREA" && mkdir -p "$AREA"
  make_archive "GAME.$ext"
  cp "$WORK/src/GAME.$ext" "$AREA/"
  name=$(printf '%-15s' "GAME.$ext")
  printf '%-13sGame of the year\r\n             Second line\r\n' "GAME.$ext" >"$AREA/files.bbs"
  run_lomarix -a
  expect_rc 0
  expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=14\n'"${name}"$'Add Ok\n\nDescription added: 1\n'
  expect_archive "$AREA/GAME.$ext" $'Game of the year\nSecond line\n'

  # Without -f the stored file_id.diz is found; with it, it is replaced.
  run_lomarix -a
  expect_rc 0
  expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=14\n'"${name}"$'Ok\n\nDescription added: 0\n'
  printf '%-13sA new text\r\n' "GAME.$ext" >"$AREA/files.bbs"
  run_lomarix -f
  expect_rc 0
  expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=14\n'"${name}"$'Add Ok\n\nDescription added: 1\n'
  expect_archive "$AREA/GAME.$ext" $'A new text\n'
  expect_missing "$AREA/file_id.diz"
done

# RAR has no packer in the shipped configuration: the archive is left alone and not counted.
rm -rf "$AREA" && mkdir -p "$AREA"
printf 'Rar!not really\n' >"$AREA/GAME.RAR"
cp "$AREA/GAME.RAR" "$WORK/GAME.RAR.orig"
printf '%-13sA text\r\n' GAME.RAR >"$AREA/files.bbs"
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=14\nGAME.RAR        No packer in lomarix.cfg\n\nDescription added: 0\n'
expect_same_file "$WORK/GAME.RAR.orig" "$AREA/GAME.RAR"

finish
