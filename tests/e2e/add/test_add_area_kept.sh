# The add mode leaves the area as it found it but for the archive: whatever the packer does
# beside its archive (jlha's NAME.bak) stays in TMPDIR, an archive is replaced only by a
# result that still holds every member, an archive that is not what its name says or that is
# a symbolic link is not handed to the packer, and only archives that received a description
# are counted. An archive that stores FILE_ID.DIZ gets exactly one description member.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip jlha lhasa arj 7z
ulimit -c 0

mkdir -p "$WORK/src" "$WORK/outside"
seq -f 'first member line %g' 1 300 >"$WORK/src/a.txt"
printf 'second member\n' >"$WORK/src/b.txt"
(cd "$WORK/src" && jlha a GAME.LZH a.txt b.txt >/dev/null 2>&1 && zip -q -X FAKE.LZH a.txt b.txt &&
  zip -q -X REAL.ZIP a.txt b.txt && zip -q -X DROP.ZIP a.txt b.txt)

# Every member of an archive, as lhasa or unzip lists it: name and size.
members() {
  case "$1" in
    *.LZH) lhasa l "$1" | awk '$NF ~ /^[a-z_.]+$/ && NF >= 6 { print $NF, $(NF - 5) }' | sort ;;
    *) unzip -Z -l "$1" | awk 'NF >= 9 && $NF != "" && $1 ~ /^-/ { print $NF, $4 }' | sort ;;
  esac
}

# The area's entries; the list's lock file (which a run leaves for other runs) aside.
area_files() { (cd "$AREA" && ls -A | grep -vx '.files.bbs.lock' | sort); }

setup_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src/GAME.LZH" "$WORK/src/FAKE.LZH" "$WORK/src/DROP.ZIP" "$AREA/"
  cp "$WORK/src/REAL.ZIP" "$WORK/outside/"
  ln -s "$WORK/outside/REAL.ZIP" "$AREA/LINK.ZIP"
  printf 'a file of the sysop\n' >"$AREA/GAME.bak"
  # A list line whose text holds a NUL: the text ends there, the line does not.
  printf 'GAME.LZH      Game text\0 cut here\r\n              Second line\r\n' >"$AREA/files.bbs"
  printf 'FAKE.LZH      Fake text\r\nLINK.ZIP      Link text\r\nDROP.ZIP      Drop text\r\n' >>"$AREA/files.bbs"
  area_files >"$WORK/area.before"
}

# A packer for DROP.ZIP that succeeds but leaves only the description.
cat >"$BIN/drop-zip" <<'SH'
#!/bin/sh
for last; do :; done
archive=$2
rm -f "$archive" && /usr/bin/zip -q -j "$archive" "$last"
SH
chmod +x "$BIN/drop-zip"
write_config shipped
sed -i "s|^PACKER=/usr/bin/zip|PACKER=$BIN/drop-zip|" "$BIN/lomarix.cfg"

for run in 1 2; do
  setup_area
  [ "$run" = 1 ] || cp "$WORK/area.GAME.LZH" "$AREA/GAME.LZH"
  run_lomarix -f
  expect_rc 0
  expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\nGAME.LZH       Add Ok\nFAKE.LZH       Add  Archiver error\nLINK.ZIP       Add  Archiver error, the archive is a symbolic link\nDROP.ZIP       Add  Archiver error\n\nDescription added: 1\n'
  # Nothing new beside the archives, nothing replaced.
  area_files | cmp -s - "$WORK/area.before" || fail "run $run: the area holds $(area_files)"
  expect_file "$AREA/GAME.bak" $'a file of the sysop\n'
  expect_same_file "$WORK/src/FAKE.LZH" "$AREA/FAKE.LZH"
  expect_same_file "$WORK/src/REAL.ZIP" "$WORK/outside/REAL.ZIP"
  [ -L "$AREA/LINK.ZIP" ] || fail "LINK.ZIP is no longer a link"
  expect_same_file "$WORK/src/DROP.ZIP" "$AREA/DROP.ZIP"
  # The LZH holds its members and the description, cut at the NUL.
  [ "$(members "$AREA/GAME.LZH" | grep -v file_id.diz)" = "$(members "$WORK/src/GAME.LZH")" ] ||
    fail "run $run: GAME.LZH holds $(members "$AREA/GAME.LZH")"
  (cd "$WORK" && rm -rf x && mkdir x && cd x && lhasa -xq "$AREA/GAME.LZH" file_id.diz)
  expect_file "$WORK/x/file_id.diz" $'Game text\r\nSecond line\r\n'
  cp "$AREA/GAME.LZH" "$WORK/area.GAME.LZH"
done

# An archive that stores its description as FILE_ID.DIZ (as DOS packers did): -f replaces
# that member, and the real unpackers find exactly one description, with the new text.
mkdir -p "$WORK/dos"
printf 'Old DOS text\r\n' >"$WORK/dos/FILE_ID.DIZ"
(cd "$WORK/dos" && zip -q -X UPPER.ZIP FILE_ID.DIZ "$WORK/src/b.txt" -j &&
  arj a -y UPPER.ARJ FILE_ID.DIZ >/dev/null && cp "$WORK/src/b.txt" . && arj a -y UPPER.ARJ b.txt >/dev/null)
rm -rf "$AREA" && mkdir -p "$AREA"
cp "$WORK/dos/UPPER.ZIP" "$WORK/dos/UPPER.ARJ" "$AREA/"
printf 'UPPER.ZIP     New zip text\r\nUPPER.ARJ     New arj text\r\n' >"$AREA/files.bbs"
write_config shipped
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\nUPPER.ZIP      Add Ok\nUPPER.ARJ      Add Ok\n\nDescription added: 2\n'
[ "$(unzip -Z1 "$AREA/UPPER.ZIP" | sort | tr '\n' ' ')" = "FILE_ID.DIZ b.txt " ] ||
  fail "UPPER.ZIP holds $(unzip -Z1 "$AREA/UPPER.ZIP")"
[ "$(unzip -p "$AREA/UPPER.ZIP" FILE_ID.DIZ)" = $'New zip text\r' ] || fail "UPPER.ZIP: old text"
[ "$(7z l -ba -slt "$AREA/UPPER.ARJ" | grep -c -i '^Path = file_id.diz$')" = 1 ] ||
  fail "UPPER.ARJ holds $(7z l -ba "$AREA/UPPER.ARJ")"
[ "$(7z e -so "$AREA/UPPER.ARJ" FILE_ID.DIZ 2>/dev/null)" = $'New arj text\r' ] || fail "UPPER.ARJ: old text"
[ "$(7z l -ba -slt "$AREA/UPPER.ARJ" | grep -c '^Path = b.txt$')" = 1 ] || fail "UPPER.ARJ lost b.txt"

# The result keeps the archive's permissions, also when TMPDIR lies on another file system
# (the result then goes through a hidden copy beside the archive, which does not stay).
other_fs=""
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$WORK")" ]; then
  other_fs=$(mktemp -d /dev/shm/lomarix-e2e.XXXXXX)
fi
for tmp in "" ${other_fs:+"$other_fs"}; do
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src/REAL.ZIP" "$AREA/GAME.ZIP"
  chmod 0640 "$AREA/GAME.ZIP"
  printf 'GAME.ZIP      Kept mode\r\n' >"$AREA/files.bbs"
  write_config shipped
  [ -z "$tmp" ] || printf 'TMPDIR=%s\n' "$tmp" >>"$BIN/lomarix.cfg"
  run_lomarix -f
  expect_rc 0
  [ "$(stat -c %a "$AREA/GAME.ZIP")" = 640 ] || fail "TMPDIR '$tmp': mode $(stat -c %a "$AREA/GAME.ZIP")"
  [ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz)" = $'Kept mode\r' ] || fail "TMPDIR '$tmp': not added"
  [ "$(area_files | tr '\n' ' ')" = "GAME.ZIP files.bbs " ] || fail "TMPDIR '$tmp': $(area_files)"
done
[ -z "$other_fs" ] || rm -rf "$other_fs"

finish

# One work directory serves the whole run: jlha's archive.bak from the first archive is gone
# before the second, whose copy takes the same plain name (both names hold pattern characters).
rm -rf "$AREA" && mkdir -p "$AREA" "$WORK/tmp"
cp "$WORK/src/GAME.LZH" "$AREA/[1].LZH" && cp "$WORK/src/GAME.LZH" "$AREA/[2].LZH"
printf '[1].LZH       One text\r\n[2].LZH       Two text\r\n' >"$AREA/files.bbs"
write_config shipped
printf 'TMPDIR=%s\n' "$WORK/tmp" >>"$BIN/lomarix.cfg"
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\n[1].LZH        Add Ok\n[2].LZH        Add Ok\n\nDescription added: 2\n'
for n in 1 2; do
  [ "$(members "$AREA/[$n].LZH" | grep -v file_id.diz)" = "$(members "$WORK/src/GAME.LZH")" ] ||
    fail "[$n].LZH holds $(members "$AREA/[$n].LZH")"
done
[ "$(area_files | tr '\n' ' ')" = "[1].LZH [2].LZH files.bbs " ] || fail "the area holds $(area_files)"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "TMPDIR keeps $(ls -A "$WORK/tmp")"
