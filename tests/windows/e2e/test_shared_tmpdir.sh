#!/usr/bin/env bash
# Two areas listed at once, then filled at once, with one configured TMPDIR (lomarix-all over
# areas that share a configuration): each list and each archive gets its own area's text.
# The stand-in keeps the fixed name file_id.diz in TMPDIR a while, as a slow unpacker does;
# before, the other area's run wrote over it meanwhile.
source "$(dirname "$0")/lib.sh" "$@"

mkdir -p "$WORK/tmp"
tool=$(winpath "$BIN")\\standin.exe
write_config <<CFG
TMPDIR=$(winpath "$WORK/tmp")
SORTFILES=Y
EXCEPTFILE=FILES.*
ARCHIVE=ZIP
UNPACKER=$tool
EXTRACT=x
PACKER=$tool
ADD=a
CFG
count=6
mkdir -p "$WORK/src"
printf 'hello\n' >"$WORK/src/README.TXT"
for area in A B; do
  mkdir -p "$WORK/$area"
  for i in $(seq 1 $count); do
    # The stand-in's own text, read by it; and real ZIP archives for the packer.
    printf '== FILE_ID.DIZ\nArea %s file %s\n' "$area" "$i" >"$WORK/$area/F$i.ZIP"
    (cd "$WORK/src" && zip -q -X "$WORK/$area/N$i.ZIP" README.TXT)
  done
done

both() {
  local area
  for area in A B; do
    (cd "$WORK/$area" && wine "$BIN/lomarix.exe" "$@" >"$WORK/stdout.$area" 2>&1) &
  done
  wait
}

export STANDIN_HOLD=300
both
for area in A B; do
  expected=""
  for i in $(seq 1 $count); do
    expected+="F$i.ZIP       Area $area file $i"$'\n'
  done
  for i in $(seq 1 $count); do expected+="N$i.ZIP       "$'\n'; done
  expect_file_crlf "$WORK/$area/files.bbs" "$expected"
done

# Add mode: the list's text goes into the archives that lack one.
for area in A B; do
  for i in $(seq 1 $count); do
    printf 'N%s.ZIP       Text %s of %s\r\n' "$i" "$i" "$area"
  done >"$WORK/$area/files.bbs"
done
both -a
for area in A B; do
  grep -q "Description added: $count" "$WORK/stdout.$area" ||
    fail "area $area: $(tail -n 3 "$WORK/stdout.$area")"
  for i in $(seq 1 $count); do
    expect_file_exact <(unzip -p "$WORK/$area/N$i.ZIP" file_id.diz) "Text $i of $area"$'\r\n'
  done
done
[ -z "$(ls -A "$WORK/tmp")" ] || fail "left in TMPDIR: $(ls -A "$WORK/tmp")"
finish
