# The built-in archive reader (BUILTINREAD=Y): the list it gives equals, byte for byte, the list
# of the real unpackers over corpus descriptions in ZIP, 7Z, LZH, LHA and RAR archives, in any
# letter case and layout, with ALTDIZ and !.ext names and description formats of their own; it
# finds what unar misses; hostile archives cost no other file its description; and the
# unpacker runs (seen through a logging stand-in) only where libarchive cannot read.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip arj 7z jlha python3 /usr/bin/unzip /usr/bin/7z /usr/bin/lhasa /usr/bin/unar

CORPUS=$SOURCE_DIR/tests/data/corpus/diz
TOOLS=$WORK/tools
TMP=$WORK/tmp
LOG=$WORK/unpack.log
SRC=$WORK/src
mkdir -p "$TOOLS" "$TMP" "$SRC"

# The stand-in logs its arguments and "extracts" a fixed text under the asked-for name.
cat >"$TOOLS/unpack" <<STANDIN
#!/bin/sh
for arg in "\$@"; do echo "arg=\$arg"; done >>'$LOG'
echo "--" >>'$LOG'
member= ; for arg in "\$@"; do member=\$arg; done
echo "stand-in: \$member"
printf 'From the unpacker\r\n' >"\$member"
STANDIN
chmod +x "$TOOLS/unpack"

# The shipped configuration with the given lines added and, when the first argument is a
# program, every UNPACKER= replaced by it.
shipped_with() {
  local unpacker=$1
  shift
  {
    if [ -n "$unpacker" ]; then
      sed "s|^UNPACKER=.*|UNPACKER=$unpacker|" "$SOURCE_DIR/lomarix.cfg"
    else
      cat "$SOURCE_DIR/lomarix.cfg"
    fi
    printf '%s\n' "$@"
  } | write_config
}

# pack FORMAT ARCHIVE FILE...: the files (relative to $SRC, paths kept) in an archive of the area.
pack() {
  local format=$1 archive=$AREA/$2
  shift 2
  (
    cd "$SRC" || exit 1
    case $format in
      zip) zip -q -X "$archive" "$@" ;;
      7z) 7z a -bd "$archive" "$@" >/dev/null ;;
      lzh | lha) jlha a "$archive" "$@" >/dev/null ;;
      rar) make_rar "$archive" "$@" ;;
    esac
  ) || fail "could not pack $archive"
}
# stage NAME CORPUS_FILE: the corpus file as $SRC/NAME, after clearing earlier members.
stage() {
  rm -rf "${SRC:?}"/* && mkdir -p "$SRC/sub"
  head -c 20000 /dev/urandom >"$SRC/payload.bin"
  printf 'not a description\r\n' >"$SRC/readme.txt"
  cp "$CORPUS/$2" "$SRC/$1"
}

# --- Equality with the real unpackers ---
# Layouts: the member alone, after a 20 KB payload, before it, with a decoy of other text in a
# subdirectory behind it; desc.sdi (second ALTDIZ name, F_SEEK from the end), NAME.nfo (the
# !.nfo rule, a begin marker and a line limit of its own format); file_id.diz has no format
# entry and is read whole.
n=0
for format in zip 7z lzh lha rar; do
  for member in file_id.diz FILE_ID.DIZ File_Id.Diz; do
    # unar matches names by their exact case, lhasa ignores only the case of names stored all
    # in upper case: their lists are compared where they find the member.
    case $format-$member in rar-[!f]* | lzh-File* | lha-File*) continue ;; esac
    n=$((n + 1))
    stage "$member" "$(cd "$CORPUS" && ls "$(printf '%03d' $((n % 32 + 1)))"_*)"
    pack "$format" "a$n.$format" "$member"
    stage "$member" "$(cd "$CORPUS" && ls "$(printf '%03d' $(((n + 7) % 32 + 1)))"_*)"
    pack "$format" "b$n.$format" payload.bin readme.txt "$member"
    pack "$format" "c$n.$format" "$member" payload.bin
    if [ "$format" != rar ]; then
      cp "$CORPUS/032_Jimvin_BlueBEEP.diz" "$SRC/sub/FILE_ID.DIZ"
      pack "$format" "d$n.$format" "$member" sub/FILE_ID.DIZ
    fi
  done
  n=$((n + 1))
  stage desc.sdi 013_DRPanther_MysticBBS-MultiTool.diz
  pack "$format" "s$n.$format" payload.bin desc.sdi
  # The !.nfo name of N.RAR is N.nfo; elsewhere the member is stored in another case.
  nfo=N$n.NFO archive=n$n.$format
  [ "$format" = rar ] && nfo=N$n.nfo archive=N$n.$format
  stage "$nfo" 026_OS2World_APP-COMM-SoupBox.diz
  printf 'Some text first\r\nDesc: the line after the marker\r\n' | cat - "$CORPUS/026_OS2World_APP-COMM-SoupBox.diz" >"$SRC/$nfo"
  pack "$format" "$archive" readme.txt "$nfo"
done
EXTRA=("ALTDIZ=desc.sdi,!.nfo" "SORTFILES=Y" "TMPDIR=$TMP" "F_EXT=SDI" "F_SEEK=-300"
  "F_EXT=NFO" "F_BEGIN=desc" "F_SIZE=2")

shipped_with "" "${EXTRA[@]}" "BUILTINREAD=N"
run_lomarix
expect_rc 0
cp "$AREA/files.bbs" "$WORK/external.bbs"
found=$(grep -c 'Ok$' "$WORK/stdout")
total=$(find "$AREA" -maxdepth 1 -type f ! -name files.bbs ! -name ".*" | wc -l)
[ "$found" = "$total" ] || fail "the unpackers found $found descriptions of $total archives"

# The built-in reader alone: every UNPACKER is the stand-in, which must never run.
shipped_with "$TOOLS/unpack" "${EXTRA[@]}"
rm -f "$AREA/files.bbs"
run_lomarix
expect_rc 0
expect_same_file "$WORK/external.bbs" "$AREA/files.bbs"
[ ! -s "$LOG" ] || fail "the unpacker ran: $(head -5 "$LOG")"
[ -z "$(ls -A "$TMP")" ] || fail "TMPDIR holds $(ls -A "$TMP")"

# --- Every format of the shipped configuration, members in upper and lower case ---
# Each archive's entry must equal the entry of its member read in place as a description file.
rm -rf "$AREA" && mkdir -p "$AREA"
i=0
for format in zip arj 7z lzh rar; do
  for member in FILE_ID.DIZ file_id.diz File_Id.Diz; do
    i=$((i + 1)) && u=$(printf u%02d "$i")
    stage "$member" "$(cd "$CORPUS" && ls "$(printf '%03d' $((i + 10)))"_*)"
    cp "$SRC/$member" "$AREA/$u.diz"
    if [ "$format" = arj ]; then
      (cd "$SRC" && arj a "$AREA/$u.arj" "$member" readme.txt >/dev/null)
    else
      pack "$format" "$u.$format" readme.txt "$member"
    fi
  done
done
shipped_with "" "SORTFILES=Y" "F_EXT=DIZ" "F_SIZE=255"
run_lomarix
expect_rc 0
grep -q "dized: $((2 * i))\$" "$WORK/stdout" || fail "not every description found: $(tail -1 "$WORK/stdout")"
mkdir -p "$WORK/entries"
awk -v dir="$WORK/entries" '/^[^ ]/ { out = dir "/" substr($0, 1, index($0, " ") - 1) }
  { print substr($0, 14) > out }' "$AREA/files.bbs"
for diz in "$WORK"/entries/*.diz; do
  expect_same_file "$diz" "$(ls "${diz%.diz}".[!d]*)"
done

# --- Hostile archives, the stand-in as the fallback, its output and the free memory shown ---
rm -rf "$AREA" && mkdir -p "$AREA"
: >"$LOG"
cd "$SRC" || exit 1
rm -rf ./*
printf 'Plain second name\r\n' >desc.sdi
printf 'Locked away\r\n' >file_id.diz
zip -q -P secret "$AREA/enc.zip" file_id.diz && zip -q "$AREA/enc.zip" desc.sdi
mkdir -p dir/file_id.diz && (cd dir && zip -q -r "$AREA/dir.zip" file_id.diz) && zip -q "$AREA/dir.zip" desc.sdi
(cd dir && zip -q -r "$AREA/dir2.zip" file_id.diz)
for name in 'q[2]' q2 'a*' 'a?' ab; do
  printf 'Archive %s\r\n' "$name" >file_id.diz && zip -q "$AREA/$name.zip" file_id.diz
done
printf 'Old method\r\n' >file_id.diz && zip -q -0 "$AREA/method.zip" file_id.diz
head -c 100000 /dev/urandom >payload.bin
printf 'Cut off\r\n' >file_id.diz && zip -q -0 "$WORK/whole.zip" payload.bin file_id.diz
head -c 50000 "$WORK/whole.zip" >"$AREA/cut.zip"
head -c 10 "$WORK/whole.zip" >"$AREA/stub.zip"
random_bytes 7 2000 >"$AREA/noise.zip"
printf 'Good one\r\n' >file_id.diz && 7z a -bd "$AREA/zz.7z" file_id.diz >/dev/null
7z a -bd -psecret -mhe=on "$AREA/eh.7z" file_id.diz >/dev/null
cd "$WORK" || exit 1
# The method field of both headers becomes 1 (Shrink, PKZIP 1.x), which libarchive cannot
# decode; a member of 1 GiB that deflates to a few MiB, its first line a text.
python3 - "$AREA/method.zip" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[8:10] = b'\x01\x00'
central = data.find(b'PK\x01\x02')
data[central + 10:central + 12] = b'\x01\x00'
open(sys.argv[1], 'wb').write(data)
PY
make_zip_bomb "$AREA/bomb.zip" file_id.diz 10
shipped_with "$TOOLS/unpack" "ALTDIZ=desc.sdi" "SORTFILES=Y" "HIDESTDOUT=N" "TMPDIR=$TMP"
run_lomarix
expect_rc 0
sed -Ei 's/^(Free memory: )[0-9]+( bytes)$/\1N\2/' "$WORK/stdout"
# Only the archives that libarchive cannot open or decode go to the unpacker, each name once;
# neither the encrypted member nor the 7Z with encrypted headers does.
expect_stdout "$BANNER"'a*.zip         Ok
a?.zip         Ok
ab.zip         Ok
bomb.zip       Ok
cut.zip        
dir.zip        Ok
dir2.zip       
eh.7z          
enc.zip        Ok
method.zip     
Free memory: N bytes
stand-in: file_id.diz
Ok
noise.zip      
Free memory: N bytes
stand-in: file_id.diz
Ok
q2.zip         Ok
q[2].zip       Ok
stub.zip       
Free memory: N bytes
stand-in: file_id.diz
Ok
zz.7z          Ok

 Files: 15 / dized: 12
'
expect_file_crlf "$AREA/files.bbs" 'a*.zip       Archive a*
a?.zip       Archive a?
ab.zip       Archive ab
bomb.zip     Bomb first line
cut.zip      
dir.zip      Plain second name
dir2.zip     
eh.7z        
enc.zip      Plain second name
method.zip   From the unpacker
noise.zip    From the unpacker
q2.zip       Archive q2
q[2].zip     Archive q[2]
stub.zip     From the unpacker
zz.7z        Good one
'
printf 'arg=%s\narg=%s\narg=%s\narg=%s\narg=%s\narg=%s\n--\n' -o -j -C -LL "$AREA/method.zip" file_id.diz \
  -o -j -C -LL "$AREA/noise.zip" file_id.diz -o -j -C -LL "$AREA/stub.zip" file_id.diz \
  >"$WORK/expected.file"
compare_with_expected "$LOG"
[ -z "$(ls -A "$TMP")" ] || fail "TMPDIR holds $(ls -A "$TMP")"
[ -z "$(find "$WORK" -size +20M)" ] || fail "a large file was written: $(find "$WORK" -size +20M)"

# The member of 1 GiB is read no further than the cap: the run stays small.
if [ -x /usr/bin/time ]; then
  rm -f "$AREA"/[!b]* && mv "$AREA/bomb.zip" "$AREA/b.zip"
  (cd "$AREA" && /usr/bin/time -f %M -o "$WORK/rss" "$BIN/lomarix" >/dev/null 2>&1)
  [ "$(tail -1 "$WORK/rss")" -lt 262144 ] || fail "peak memory $(tail -1 "$WORK/rss") KiB for the bomb"
  expect_file_crlf "$AREA/files.bbs" $'b.zip        Bomb first line\n'
fi
# --- What the reader may spend on an archive, as an unpacker may run for TIMELIMIT: its
# seconds, and 64 MiB decoded per second of them to reach the member. Past either the archive
# is stopped and told as an unpacker at its time limit; the old list still counts. An upload
# named evil.zip that is a tar of bzip2 streams (8 KiB) with file_id.diz behind 6 GiB of
# zeros; solid 7Z archives with a member of 200 MiB or of 32 MiB before it.
rm -rf "$AREA" && mkdir -p "$AREA"
python3 - "$AREA/evil.zip" <<'PY'
import bz2, io, sys, tarfile
def header(name, size):
    info = tarfile.TarInfo(name)
    info.size = size
    return info.tobuf(format=tarfile.GNU_FORMAT)
text = b'Evil text\r\n'
zeros = bz2.compress(bytes(64 << 20))
tail = text + bytes(512 - len(text)) + bytes(1024)
with open(sys.argv[1], 'wb') as out:
    out.write(bz2.compress(header('BIG', 96 << 26)))
    for _ in range(96):
        out.write(zeros)
    out.write(bz2.compress(header('file_id.diz', len(text)) + tail))
PY
printf 'Solid text\r\n' >"$SRC/file_id.diz"
for size in 200 32; do
  rm -f "$SRC/BIG.DAT" && truncate -s ${size}M "$SRC/BIG.DAT"
  (cd "$SRC" && 7z a -bd -ms=on -mx1 "$AREA/solid$size.7z" BIG.DAT file_id.diz >/dev/null)
done
printf 'evil.zip      Old text of evil\r\n' >"$AREA/files.bbs"
shipped_with "" 'TIMELIMIT=2' 'SORTFILES=Y' 'REPORTFILE=report.txt'
run_lomarix
expect_rc 0
expect_stdout "${BANNER}"$'evil.zip        Archiver stopped after 2 sOld\nsolid200.7z     Archiver stopped after 2 s\nsolid32.7z     Ok\n\n Files: 3 / dized: 2\n'
expect_file "$AREA/files.bbs" $'evil.zip     Old text of evil\r\nsolid200.7z  \r\nsolid32.7z   Solid text\r\n'
grep '^time-limit' "$AREA/report.txt" >"$WORK/limits"
expect_file "$WORK/limits" $'time-limit evil.zip file_id.diz built-in 2\ntime-limit solid200.7z file_id.diz built-in 2\n'

# --- 7Z members whose size is a multiple of 64 KiB, which libarchive 3.6.2 cannot pass over,
# before the description.
rm -rf "$AREA" && mkdir -p "$AREA"
printf 'Bios tool\r\n' >"$SRC/FILE_ID.DIZ"
for size in 65536 262144 1048576; do
  head -c $size /dev/urandom >"$SRC/BIOS.BIN"
  (cd "$SRC" && 7z a -bd "$AREA/b$size.7z" BIOS.BIN FILE_ID.DIZ >/dev/null)
done
shipped_with "" 'SORTFILES=Y'
run_lomarix
expect_rc 0
expect_file "$AREA/files.bbs" $'b1048576.7z  Bios tool\r\nb262144.7z   Bios tool\r\nb65536.7z    Bios tool\r\n'
finish
