# An uploaded archive whose file_id.diz is no plain file: a symbolic link to a file of the
# system must not put that file into the list, a dangling one must not let the add mode
# create the file it points at, and a FIFO must not block the run. Nor must a FIFO that a
# local user planted in a shared area under the name of one of the list's own files.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

printf 'SECRET of this system\n' >"$WORK/secret"
mkdir -p "$WORK/src"
(cd "$WORK/src" && ln -s "$WORK/secret" file_id.diz && zip -q -y -X READS.ZIP file_id.diz &&
  rm file_id.diz && ln -s "$WORK/planted" file_id.diz && zip -q -y -X WRITES.ZIP file_id.diz &&
  rm file_id.diz)
unzip -Z -l "$WORK/src/READS.ZIP" | grep -q '^l' || fail "zip did not store the link"

# Stand-in unpackers that leave what an archive of another format could hold.
printf '#!/bin/sh\nmkfifo file_id.diz\n' >"$BIN/fifo"
printf '#!/bin/sh\nln -s "%s" FILE_ID.DIZ\n' "$WORK/secret" >"$BIN/upper-link"
chmod +x "$BIN/fifo" "$BIN/upper-link"

OLD=$'READS.ZIP    Old text\r\nWRITES.ZIP   Old text 2\r\n'
for unpacker in /usr/bin/unzip "$BIN/fifo" "$BIN/upper-link"; do
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src/READS.ZIP" "$WORK/src/WRITES.ZIP" "$AREA/"
  printf '%s' "$OLD" >"$AREA/files.bbs"
  write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'ALLIGN=14'
  sed -i "s|^UNPACKER=.*|UNPACKER=$unpacker|" "$BIN/lomarix.cfg"
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}"$'READS.ZIP      Old\nWRITES.ZIP     Old\n\n Files: 2 / dized: 2\n'
  expect_file "$AREA/files.bbs" "$OLD"
done

# The add mode: the archive seems to hold no file_id.diz, so the description is added, into a
# file_id.diz of its own.
rm -rf "$AREA" && mkdir -p "$AREA"
cp "$WORK/src/WRITES.ZIP" "$AREA/"
printf 'WRITES.ZIP   New text\r\n' >"$AREA/files.bbs"
write_basic_config
run_lomarix -a
expect_rc 0
expect_missing "$WORK/planted"
[ "$(unzip -p "$AREA/WRITES.ZIP" file_id.diz)" = $'New text\r' ] ||
  fail "file_id.diz in WRITES.ZIP: $(unzip -p "$AREA/WRITES.ZIP" file_id.diz | head -c 80)"

# FIFOs in the area, one name at a time: each is taken for nothing there, or refused, and the
# run ends (before, it waited for a writer for ever).
rm -rf "$AREA" && mkdir -p "$AREA"
printf 'GAME.TXT     The old text\r\n' >"$WORK/old.bbs"
write_basic_config 'EXCEPTFILE=FILES.*,DESCRIPT.ION,INDEX.HTM' 'CREATEBAKDESC=Y'
OK=$'GAME.TXT       Old\n\n Files: 1 / dized: 1\n'
cases=(
  # FIFO                  list?  option  exit  console after the banner
  "descript.ion           no     -       0     GAME.TXT       "$'\n\n Files: 1 / dized: 0\n'
  "files.bak              yes    -       0     $OK"
  ".files.bbs.incomplete  yes    -       1     Error create file .files.bbs.incomplete: not a plain file"$'\n'
  "files.bbs              no     -       1     Error create file"$'\n'
  "files.bbs              no     -i      1     Create index.htm:"$'\nError open files.bbs'
  "index.htm              yes    -i      1     Create index.htm:"$'\nAuto allign=14\nIndex.htm already exist!\n'
)
for row in "${cases[@]}"; do
  read -r fifo list option rc _ <<<"$row"
  console=$(sed -zE 's/^([^ ]+ +){4}//' <<<"$row"; printf x)
  rm -f "$AREA"/* "$AREA"/.files.bbs.*
  printf 'data\n' >"$AREA/GAME.TXT"
  [ "$list" = yes ] && cp "$WORK/old.bbs" "$AREA/files.bbs"
  mkfifo "$AREA/$fifo"
  [ "$option" = - ] && option=
  (cd "$AREA" && timeout 60 "$BIN/lomarix" $option >"$WORK/stdout" 2>"$WORK/stderr")
  RC=$?
  [ "$RC" = 124 ] && fail "a FIFO named $fifo blocked the run"
  expect_rc "$rc"
  expect_stdout "${BANNER}${console%$'\n'x}"
  # A backup is made over whatever had its name; everything else stays as it was.
  if [ "$fifo" = files.bak ]; then
    if [ -p "$AREA/files.bak" ]; then fail "no backup was made"; else expect_same_file "$WORK/old.bbs" "$AREA/files.bak"; fi
  else
    [ -p "$AREA/$fifo" ] || fail "the FIFO $fifo was replaced"
    [ "$list" = yes ] && expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
  fi
done

finish
