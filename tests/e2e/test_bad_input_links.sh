# An uploaded archive whose file_id.diz is no plain file: a symbolic link to a file of the
# system must not put that file into the list, a dangling one must not let the add mode
# create the file it points at, and a FIFO must not block the run.
source "$(dirname "$0")/lib.sh" "$@"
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

finish
