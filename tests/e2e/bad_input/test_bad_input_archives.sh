# Archives that are no archives, an unpacker that dies on a signal, and a previous list and a
# template of random bytes: the run ends normally and every old description stays.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip perl
ulimit -c 0

mkdir -p "$WORK/src"
for name in GAME EMPTY BROKEN; do
  printf '%s from its own file_id.diz\r\nsecond line\r\n' "$name" >"$WORK/src/file_id.diz"
  (cd "$WORK/src" && zip -q -X "$name.ZIP" file_id.diz)
done
make_good_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src"/*.ZIP "$AREA/"
}

# The descriptions come from the archives once; that list is the one every later run keeps.
make_good_area
write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'CREATEBAKDESC=Y'
run_lomarix
expect_rc 0
cp "$AREA/files.bbs" "$WORK/good.bbs"
grep -q 'BROKEN.ZIP   BROKEN from its own' "$WORK/good.bbs" || fail "no description from the archive"

# Stand-in unpackers: one dies on SIGSEGV before it extracts anything, one writes half a
# member and then dies.
printf '#!/bin/sh\nkill -SEGV $$\n' >"$BIN/segv"
printf '#!/bin/sh\nprintf "half a descr" >file_id.diz\nkill -SEGV $$\n' >"$BIN/half-and-segv"
chmod +x "$BIN/segv" "$BIN/half-and-segv"

# The archives no unpacker can read: text, nothing, and a zip cut short.
make_bad_area() {
  printf 'this is not an archive\r\n' >"$AREA/GAME.ZIP"
  : >"$AREA/EMPTY.ZIP"
  head -c 60 "$WORK/src/BROKEN.ZIP" >"$AREA/BROKEN.ZIP"
}
zip_config() {
  printf 'ARCHIVE=ZIP\nUNPACKER=%s\nEXTRACT=-o -j -C -LL\n' "$1"
  printf '%s\n' "${@:2}"
}
OLD=$'BROKEN.ZIP     Old\nEMPTY.ZIP      Old\nGAME.ZIP       Old\n'
# unpacker | HIDESTDOUT | archives. (unzip with HIDESTDOUT=N would print its complaint on the
# standard error, which these cases keep for the program's own faults.)
cases=(
  "/usr/bin/unzip|Y|bad"
  "$BIN/segv|Y|good"
  "$BIN/segv|N|good"
)
for row in "${cases[@]}"; do
  IFS='|' read -r unpacker hide archives <<<"$row"
  make_good_area
  [ "$archives" = bad ] && make_bad_area
  cp "$WORK/good.bbs" "$AREA/files.bbs"
  zip_config "$unpacker" 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'CREATEBAKDESC=Y' \
    "HIDESTDOUT=$hide" | write_config
  run_lomarix
  expect_rc 0
  expect_same_file "$WORK/good.bbs" "$AREA/files.bbs"
  expect_same_file "$WORK/good.bbs" "$AREA/files.bak"
  if [ "$hide" = Y ]; then
    expect_stdout "${BANNER}${OLD}"$'\n Files: 3 / dized: 3\n'
  else
    [ "$(grep -c 'Old$' "$WORK/stdout")" = 3 ] || fail "$row: not three old descriptions"
  fi
done

# What an unpacker that dies leaves may be cut short: it is no description, the console says
# archiver error, and the old list's text stays.
make_good_area
cp "$WORK/good.bbs" "$AREA/files.bbs"
zip_config "$BIN/half-and-segv" 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' | write_config
run_lomarix
expect_rc 0
expect_same_file "$WORK/good.bbs" "$AREA/files.bbs"
expect_stdout "${BANNER}"$'BROKEN.ZIP      Archiver errorOld\nEMPTY.ZIP       Archiver errorOld\nGAME.ZIP        Archiver errorOld\n\n Files: 3 / dized: 3\n'

# A previous list of random bytes around two real entries: the backup keeps every byte, the
# real entries keep their descriptions, and the new list holds one entry per file.
make_good_area
rm "$AREA/EMPTY.ZIP" "$AREA/BROKEN.ZIP"
printf 'x\n' >"$AREA/NEXT.ZIP"
{
  printf 'GAME.ZIP      good text\r\n'
  random_bytes 5 8192
  printf '\r\nNEXT.ZIP      another\r\n'
} >"$WORK/random.bbs"
cp "$WORK/random.bbs" "$AREA/files.bbs"
zip_config "$BIN/segv" 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'CREATEBAKDESC=Y' 'ALLIGN=15' |
  write_config
run_lomarix
expect_rc 0
expect_same_file "$WORK/random.bbs" "$AREA/files.bak"
perl -e 'local $/; my $t = <STDIN>; exit !($t =~ /\AGAME\.ZIP      good text\r\n/ &&
  $t =~ /^NEXT\.ZIP      another\r\n\z/m)' <"$AREA/files.bbs" ||
  fail "the real entries lost their descriptions"
entries=$(perl -ne 'print "$1 " if /^([\x21-\xff]+)/' "$AREA/files.bbs")
[ "$entries" = "GAME.ZIP NEXT.ZIP " ] || fail "entries of the new list: $entries"

# A previous list with a description line of 1 MiB: the backup keeps it, the new list takes
# what fits the description buffer, and the next entry keeps its description.
{
  printf 'GAME.ZIP      '
  head -c 1048576 /dev/zero | tr '\0' 'x'
  printf '\r\nNEXT.ZIP      another\r\n'
} >"$WORK/long.bbs"
cp "$WORK/long.bbs" "$AREA/files.bbs"
run_lomarix
expect_rc 0
expect_same_file "$WORK/long.bbs" "$AREA/files.bak"
perl -e 'local $/; my $t = <STDIN>; exit !($t =~ /\AGAME\.ZIP      x{100,16384}\r\n/ &&
  $t =~ /^NEXT\.ZIP      another\r\n\z/m && length($t) < 20000)' <"$AREA/files.bbs" ||
  fail "the list after a 1 MiB line: $(head -c 100 "$AREA/files.bbs")"

# Templates of random bytes and of conversions that printf would act on: the page is written,
# and nothing but %s and %% is taken as a conversion.
printf 'GAME.ZIP      A <b>game</b> & more\r\n              second line\r\n' >"$AREA/files.bbs"
rm -f "$AREA/files.bak"
for template in random hostile; do
  if [ "$template" = random ]; then
    random_bytes 3 6000 >"$BIN/lomarix.htm"
  else
    {
      printf '%%n%%n%%s%%d%%p %%*s %%ls %%99999999999s %%\r\n\r\n'
      printf '[%%-5.2s|%%s|%%n]\r\n\r\n%%s%%s%%s%%s\r\n\r\n%%.3s\r\n\r\n%%s\r\n\r\n.\r\n\r\nend\r\n'
    } >"$BIN/lomarix.htm"
  fi
  rm -f "$AREA/index.htm"
  run_lomarix -i
  expect_rc 0
  head -c 29 "$AREA/index.htm" | cmp -s - <(printf '<!-- Created by Lomarix -->\r\n') ||
    fail "$template: index.htm does not begin with the marker line"
done
expect_file_crlf "$AREA/index.htm" '<!-- Created by Lomarix -->
%n%narea%d%p %*s %ls %99999999999s %
[GA   |GAME.ZIP|%n]
A &lt;
second line

.
end
'
finish
