#!/usr/bin/env bash
# lomarix.exe reads descriptions in-process with the shipped Windows configuration: ZIP, 7Z
# (LZMA, LZMA2, BZip2), LZH and stored RAR 4 and RAR 5 made on Linux, members in lower, upper and
# mixed case; a member that inflates to 1 GiB costs only the cap; an encrypted member is
# passed over for the next name. The unpackers (a logging stand-in) never run, and the list
# equals the Linux program's list of the same area byte for byte.
source "$(dirname "$0")/lib.sh" "$@"
for tool in zip 7z jlha python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

CORPUS=$SOURCE_DIR/tests/data/corpus/diz
SRC=$WORK/src
mkdir -p "$SRC"
n=0
for kind in zip 7z:LZMA 7z:LZMA2 7z:BZip2 lzh rar rar5; do
  format=${kind%%:*}
  format=${format%5}
  for member in file_id.diz FILE_ID.DIZ File_Id.Diz; do
    n=$((n + 1))
    rm -rf "${SRC:?}"/* && cp "$(ls "$CORPUS"/"$(printf '%03d' $((n % 32 + 1)))"_*)" "$SRC/$member"
    head -c 20000 /dev/urandom >"$SRC/payload.bin"
    archive=$AREA/A$n.${format^^}
    (
      cd "$SRC" || exit 1
      case $kind in
        zip) zip -q -X "$archive" payload.bin "$member" ;;
        7z:*) 7z a -bd -m0="${kind#7z:}" "$archive" payload.bin "$member" >/dev/null ;;
        lzh) jlha a "$archive" payload.bin "$member" >/dev/null ;;
        rar) make_rar "$archive" payload.bin "$member" ;;
        rar5) make_rar5 "$archive" payload.bin "$member" ;;
      esac
    ) || fail "could not pack $archive"
  done
done

# Encrypted file_id.diz, the next name (desc.sdi) plain; a 1 GiB member of zeros after its
# first line, in a ZIP of a few MiB.
rm -rf "${SRC:?}"/*
printf 'Locked away\r\n' >"$SRC/file_id.diz"
printf 'Plain second name\r\n' >"$SRC/desc.sdi"
(cd "$SRC" && zip -q -P secret "$AREA/ENC.ZIP" file_id.diz && zip -q "$AREA/ENC.ZIP" desc.sdi)
make_zip_bomb "$AREA/BOMB.ZIP" FILE_ID.DIZ 0
[ "$(stat -c %s "$AREA/BOMB.ZIP")" -lt $((8 << 20)) ] || fail "the bomb is not small"
touch -d '2024-11-30 12:00' "$AREA"/*

# The shipped configuration, every unpacker the logging stand-in.
{
  sed "s|^UNPACKER=.*|UNPACKER=$(winpath "$BIN")\\\\standin.exe|" "$SOURCE_DIR/windows/lomarix.cfg"
  printf '%s\n' "ALTDIZ=desc.sdi" "SORTFILES=Y" "FILESIZE=B" "FILEDATE=Y"
} | write_config
run_lomarix
expect_rc 0
grep -q "Files: $((n + 2)) / dized: $((n + 2))" "$WORK/stdout" ||
  fail "not every description found: $(grep -v ' Ok' "$WORK/stdout" | tail -n 5)"
[ ! -e "$WORK/standin.log" ] || fail "an unpacker ran: $(head -n 5 "$WORK/standin.log")"
grep -q '^ENC.ZIP .* Plain second name' "$AREA/files.bbs" || fail "ENC.ZIP: $(grep -A1 '^ENC' "$AREA/files.bbs")"
grep -q '^BOMB.ZIP .* Bomb first line' "$AREA/files.bbs" || fail "BOMB.ZIP: $(grep -A1 '^BOMB' "$AREA/files.bbs")"
for i in $(seq 1 $n); do
  grep -q "^A$i\\." "$AREA/files.bbs" || fail "A$i is not listed"
done

# The Linux program over the same area with the same configuration.
linux=${LOMARIX_LINUX:-$SOURCE_DIR/build/lomarix}
if [ -x "$linux" ]; then
  mv "$AREA/files.bbs" "$WORK/windows.bbs"
  mkdir -p "$WORK/linux"
  cp "$linux" "$WORK/linux/lomarix"
  cp "$BIN/lomarix.cfg" "$SOURCE_DIR/lomarix.htm" "$WORK/linux/"
  (cd "$AREA" && "$WORK/linux/lomarix" >"$WORK/linux.stdout" 2>&1) || fail "the Linux program failed"
  cmp -s "$WORK/windows.bbs" "$AREA/files.bbs" ||
    fail "the lists differ: $(diff <(cat -A "$WORK/windows.bbs") <(cat -A "$AREA/files.bbs") | head -20)"
else
  echo "NOTE: no Linux program at $linux; the lists were not compared"
fi
finish
