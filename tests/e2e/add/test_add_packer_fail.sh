# A packer that fails must not cost the archive its members, and a format that cannot add
# is left alone.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

mkdir -p "$WORK/src"
printf 'first member\n' >"$WORK/src/a.txt"
printf 'second member\n' >"$WORK/src/b.txt"
(cd "$WORK/src" && zip -q -X GAME.ZIP a.txt b.txt)
printf 'GAME.ZIP      A new text\r\n' >"$WORK/list"

# Stand-in packers: they cut the archive, then fail in different ways.
cat >"$BIN/cut-and-fail" <<'SH'
#!/bin/sh
: >"$2"
exit 1
SH
cat >"$BIN/cut-and-die" <<'SH'
#!/bin/sh
: >"$2"
kill -KILL $$
SH
cat >"$BIN/remove-and-fail" <<'SH'
#!/bin/sh
rm -f "$2"
exit 2
SH
chmod +x "$BIN"/cut-and-fail "$BIN"/cut-and-die "$BIN"/remove-and-fail

# packer | add text | what follows the name on the console
cases=(
  "$BIN/cut-and-fail|-j|Add  Archiver error"
  "$BIN/cut-and-die|-j|Add  Archiver error"
  "$BIN/remove-and-fail|-j|Add  Archiver error"
  "$BIN/no-such-packer|-j|Add  Archiver error"
  "/usr/bin/zip|| No packer in lomarix.cfg"
  "|-j| No packer in lomarix.cfg"
)
for row in "${cases[@]}"; do
  IFS='|' read -r packer add outcome <<<"$row"
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src/GAME.ZIP" "$WORK/list" "$AREA/" && mv "$AREA/list" "$AREA/files.bbs"
  {
    printf 'ARCHIVE=ZIP\nUNPACKER=/usr/bin/unzip\nEXTRACT=-o -j -C -LL\n'
    [ -n "$packer" ] && printf 'PACKER=%s\n' "$packer"
    [ -n "$add" ] && printf 'ADD=%s\n' "$add"
  } >"$BIN/lomarix.cfg"
  for option in -f -a; do
    run_lomarix $option
    expect_rc 0
    # Only an archive that received its description counts.
    counted=0
    expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\nGAME.ZIP       '"${outcome}"$'\n\nDescription added: '"$counted"$'\n'
    expect_same_file "$WORK/src/GAME.ZIP" "$AREA/GAME.ZIP"
  done
done

# Fixed names planted in a configured TMPDIR change nothing: a link where file_id.diz goes is
# not written through (it is replaced by a file of the program's own), a directory where the
# archive's copy once went stays, and the packer runs as always.
mkdir -p "$WORK/tmp"
ln -s /dev/full "$WORK/tmp/file_id.diz"
mkdir "$WORK/tmp/archive.sav"
rm -rf "$AREA" && mkdir -p "$AREA"
cp "$WORK/src/GAME.ZIP" "$WORK/list" "$AREA/" && mv "$AREA/list" "$AREA/files.bbs"
write_basic_config "TMPDIR=$WORK/tmp"
run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\nGAME.ZIP       Add Ok\n\nDescription added: 1\n'
[ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz)" = $'A new text\r' ] || fail "the description was not added"
[ -d "$WORK/tmp/archive.sav" ] || fail "the directory in TMPDIR was removed"
[ -c /dev/full ] || fail "/dev/full was replaced"

# What the packer is given: its own path, the ADD words, the full path of the archive's copy
# in a work directory of its own in TMPDIR (kept in its name), the bare member name, and the
# run's own directory in TMPDIR as its working directory with the description in it. (It then
# hands them to zip.)
cat >"$BIN/recorder" <<SH
#!/bin/sh
{ pwd; for arg in "\$0" "\$@"; do printf '[%s]\n' "\$arg"; done; cat file_id.diz; } >"$WORK/args.log"
shift 2
exec /usr/bin/zip -q -j "\$@"
SH
chmod +x "$BIN/recorder"
mkdir -p "$WORK/my area" "$WORK/tmp2"
cp "$WORK/src/GAME.ZIP" "$WORK/my area/"
cp "$WORK/list" "$WORK/my area/files.bbs"
printf 'ARCHIVE=ZIP\nUNPACKER=/usr/bin/unzip\nEXTRACT=-o -j -C -LL\nPACKER=%s\nADD= -j  -q \nTMPDIR=%s\n' \
  "$BIN/recorder" "$WORK/tmp2" >"$BIN/lomarix.cfg"
RUN_DIR="$WORK/my area" run_lomarix -f
expect_rc 0
expect_stdout "${BANNER}"$'Add diz mode:\nAuto allign=15\nGAME.ZIP       Add Ok\n\nDescription added: 1\n'
sed -i 's|/pack\.[A-Za-z0-9]\{6\}/|/pack.XXXXXX/|; s|/lomarix-workers\.[A-Za-z0-9]\{6\}|/lomarix-workers.XXXXXX|' "$WORK/args.log"
RUN_TMP=$WORK/tmp2/lomarix-workers.XXXXXX
expect_file "$WORK/args.log" "$RUN_TMP"$'\n'"[$BIN/recorder]"$'\n[-j]\n[-q]\n'"[$RUN_TMP/pack.XXXXXX/GAME.ZIP]"$'\n[file_id.diz]\nA new text\r\n'
[ "$(unzip -p "$WORK/my area/GAME.ZIP" file_id.diz)" = $'A new text\r' ] || fail "recorder: not added"
[ -z "$(ls -A "$WORK/tmp2")" ] || fail "left in TMPDIR: $(ls -A "$WORK/tmp2")"

finish
