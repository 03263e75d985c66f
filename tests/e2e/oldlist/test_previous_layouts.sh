# An old list written in another layout than the one configured now: its descriptions are read
# from the column its lines show, whatever size, date and user-string columns stand before it,
# and keep their lines' indentation. Lists written by this program go from one layout to the
# next without a change to a description; a centred file_id.diz keeps its first line whole
# from run to run.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip

CORPUS=$SOURCE_DIR/tests/data/corpus

# configuration | old list (\n for CR LF) | list written | console after the banner
cases=(
  # Another layout's user string, and an entry that has nothing after it.
  "ALLIGN=14|A.TXT        [FREE] Alpha text
                    second line
B.TXT        [FREE] |A.TXT        Alpha text
             second line
B.TXT        
|A.TXT          Old
B.TXT          

 Files: 2 / dized: 1
"
  # Sizes and dates of another layout, the date also in the one configured now.
  "FILEDATE=Y|A.TXT           49814 07-03-1999 Alpha
                                 second|A.TXT        07-03-1999 Alpha
                        second
B.TXT        07-03-1999 
|A.TXT          Old
B.TXT          

 Files: 2 / dized: 1
"
)
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' config old list console < <(printf '%s' "$case")
  rm -rf "$AREA" && mkdir -p "$AREA"
  for name in A.TXT B.TXT; do
    : >"$AREA/$name"
    touch -d '1999-03-07 10:00' "$AREA/$name"
  done
  printf '%s' "$old" | sed 's/$/\r/' >"$AREA/files.bbs"
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK "$config"
  run_lomarix
  expect_rc 0
  expect_stdout "$BANNER$console"
  expect_file_crlf "$AREA/files.bbs" "$list"
done

# Descriptions that begin with a number or a date keep it, unless the list plainly has a size
# or date column: a number followed by a date, or the size or date of the file the entry names.
# The list written reads back unchanged on a second run.
# configuration | area files (name:bytes, all dated 07-03-1999) | old list | list written
digit_cases=(
  "ALLIGN=0|DOOM.ZIP:7 QUAKE.ZIP:7|DOOM.ZIP     1993 shareware episode
QUAKE.ZIP    1996 shareware|DOOM.ZIP     1993 shareware episode
QUAKE.ZIP    1996 shareware
"
  "ALLIGN=0|386.doc:7|386.doc      80386 processor manual|386.doc      80386 processor manual
"
  "ALLIGN=14|DOOM.ZIP:7|DOOM.ZIP     1993 shareware
               for DOS|DOOM.ZIP     1993 shareware
               for DOS
"
  "ALLIGN=0|GAME.ZIP:7|GAME.ZIP     24-12-1993 Christmas release|GAME.ZIP     24-12-1993 Christmas release
"
  "ALLIGN=0|GAME.ZIP:7|GAME.ZIP      1.2.10 update|GAME.ZIP     1.2.10 update
"
  # The size of the file, in bytes or kilobytes, or a number and a date: a size column.
  "ALLIGN=0|GAME.ZIP:10|GAME.ZIP           10 1999 edition|GAME.ZIP     1999 edition
"
  "ALLIGN=0|GAME.ZIP:10|GAME.ZIP           1K 3D shooter|GAME.ZIP     3D shooter
"
  "ALLIGN=0|GAME.ZIP:7|GAME.ZIP        12345 01/02/99 2 players|GAME.ZIP     2 players
"
  "FILEDATE=Y|GAME.ZIP:7|GAME.ZIP     07-03-1999 1st place|GAME.ZIP     07-03-1999 1st place
"
  # One entry shows the column; another's file has grown since.
  "ALLIGN=0|A.ZIP:10 B.ZIP:7|A.ZIP              10 Alpha
B.ZIP             777 2 players|A.ZIP        Alpha
B.ZIP        2 players
"
)
for case in "${digit_cases[@]}"; do
  IFS='|' read -r -d '' config files old list < <(printf '%s' "$case")
  rm -rf "$AREA" && mkdir -p "$AREA"
  for file in $files; do
    head -c "${file#*:}" /dev/zero >"$AREA/${file%%:*}"
    touch -d '1999-03-07 10:00' "$AREA/${file%%:*}"
  done
  printf '%s' "$old" | sed 's/$/\r/' >"$AREA/files.bbs"
  write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK "$config"
  expect_list_twice "$list"
done

# The 0-based description column of a layout, its sizes and dates fitting their fields.
description_column() {
  local column=14 allign=0 setting
  for setting in "$@"; do
    case $setting in
      FILESIZE=B) column=$((column + 9)) ;;
      FILESIZE=K) column=$((column + 8)) ;;
      FILEDATE=Y) column=$((column + 11)) ;;
      USERSTRING=*) column=$((column + ${#setting} - 10)) ;;
      ALLIGN=*) allign=${setting#ALLIGN=} ;;
    esac
  done
  [ "$column" -lt "$allign" ] && column=$allign
  echo $((column - 1))
}
# Each entry's name and description lines, as a list written in the layout holds them.
descriptions() {
  local column
  column=$(description_column "${@:2}")
  tr -d '\r' <"$1" | LC_ALL=C awk -v c="$column" '
    /^[^ ]/ { print $1 "|" substr($0, c + 1); next }
    { print "|" substr($0, c + 1) }'
}

# Lists this program wrote from the real lists, read back in one layout after another; each
# reads the list the one before it wrote. An archive's description of two lines shows the
# column on a continuation line, which a layout with ALLIGN set needs; a layout with ALLIGN 0
# that follows one with a user string has that user string too, or it would take the user
# string's place for the column.
layouts=(
  "FILESIZE=B FILEDATE=Y USERSTRING=[FREE]"
  "FILESIZE=K USERSTRING=#1 ALLIGN=40"
  "ALLIGN=14"
  "FILEDATE=Y"
  "FILESIZE=B FILEDATE=Y ALLIGN=20"
  "FILEDATE=Y"
  "USERSTRING=[FREE]"
  "ALLIGN=14"
  "FILESIZE=K FILEDATE=Y USERSTRING=[FREE] ALLIGN=60"
  "FILESIZE=B USERSTRING=[FREE]"
)
mkdir -p "$WORK/diz"
printf 'Archive of the area\r\nwith two lines\r\n' >"$WORK/diz/file_id.diz"
for source in "$CORPUS"/bbs/*; do
  rm -rf "$AREA" && mkdir -p "$AREA"
  LC_ALL=C awk '/^[!-~\200-\377]/ { print $1 }' "$source" | tr -d '\r' | while IFS= read -r name; do
    case $name in */* | .* | *[![:print:]]*) continue ;; esac
    [ "${#name}" -le 12 ] && printf 'some bytes' >"$AREA/$name" && touch -d '2001-12-31 23:59' "$AREA/$name"
  done
  [ -n "$(ls "$AREA")" ] || continue
  (cd "$WORK/diz" && zip -q -X "$AREA/DIZ.ZIP" file_id.diz)
  cp "$source" "$AREA/files.bbs"
  before=""
  for layout in "${layouts[@]}"; do
    # shellcheck disable=SC2086
    write_basic_config SORTFILES=Y EXCEPTFILE=FILES.BBS,FILES.BAK $layout
    run_lomarix
    expect_rc 0
    grep -q ' Old$' "$WORK/stdout" || fail "$(basename "$source") $layout: no description taken"
    # shellcheck disable=SC2086
    now=$(descriptions "$AREA/files.bbs" $layout)
    if [ -n "$before" ] && [ "$now" != "$before" ]; then
      fail "$(basename "$source"), read back with $layout: descriptions changed"
      diff <(printf '%s\n' "$before") <(printf '%s\n' "$now") | head -6
    fi
    before=$now
  done
done

# Real file_id.diz files, and a centred one whose every line after the first is indented, in
# lists of the layout configured: a second run, whose archive (of another size now) holds no
# description any more, takes each back from the list unchanged.
printf '%s\r\n' '  Super Game v2.0  ' '    for DOS' '   by Some Body' >"$WORK/centred.diz"
for layout in "ALLIGN=30" "FILESIZE=B FILEDATE=Y USERSTRING=[FREE] ALLIGN=20" "FILESIZE=K ALLIGN=14"; do
  for diz in "$WORK/centred.diz" "$CORPUS"/diz/*; do
    rm -rf "$AREA" "$WORK/diz" && mkdir -p "$AREA" "$WORK/diz"
    cp "$diz" "$WORK/diz/file_id.diz"
    (cd "$WORK/diz" && zip -q -X "$AREA/GAME.ZIP" file_id.diz)
    touch -d '2001-12-31 23:59' "$AREA/GAME.ZIP"
    # shellcheck disable=SC2086
    write_basic_config EXCEPTFILE=FILES.BBS,FILES.BAK $layout
    run_lomarix
    expect_rc 0
    # shellcheck disable=SC2086
    first=$(descriptions "$AREA/files.bbs" $layout)
    rm "$AREA/GAME.ZIP" && printf x >"$WORK/diz/x"
    (cd "$WORK/diz" && zip -q -X "$AREA/GAME.ZIP" x)
    run_lomarix
    expect_rc 0
    grep -q '^GAME.ZIP       Old$' "$WORK/stdout" || fail "$(basename "$diz") $layout: $(sed -n 6p "$WORK/stdout")"
    # shellcheck disable=SC2086
    [ "$(descriptions "$AREA/files.bbs" $layout)" = "$first" ] ||
      fail "$(basename "$diz") $layout: the second run changed the description"
  done
done

finish
