# Whatever an unpacker leaves in TMPDIR under the description member's name (a directory, a
# link, a FIFO, a whole tree) is nothing extracted: it is removed, without following any link
# in it, and the run goes on. Before, an archive whose file_id.diz is a directory (7-Zip's "e"
# makes one) ended every run at that archive with " Error delete file" and a cut list, and in
# a configured TMPDIR the directory stopped every later run of every area.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool 7z

TMP=$WORK/tmp
OUTSIDE=$WORK/outside
mkdir -p "$TMP" "$OUTSIDE/dir" "$WORK/src/dir/file_id.diz" "$WORK/src/good"
printf 'keep me\n' >"$OUTSIDE/keep.txt"
printf 'keep me too\n' >"$OUTSIDE/dir/inner.txt"
printf 'not a description\n' >"$WORK/src/dir/file_id.diz/inner.txt"
printf 'game\n' >"$WORK/src/dir/game.exe"
printf 'Game B, from its archive\r\n' >"$WORK/src/good/file_id.diz"
(cd "$WORK/src/dir" && 7z a -bd "$AREA/A.7Z" file_id.diz game.exe >/dev/null)
(cd "$WORK/src/good" && 7z a -bd "$AREA/B.7Z" file_id.diz >/dev/null)
printf 'text\n' >"$AREA/C.TXT"
OLD=$'A.7Z         Game A, as the sysop wrote it\r\nC.TXT        Notes\r\n'
printf '%s' "$OLD" >"$AREA/files.bbs"
write_config <<CFG
TMPDIR=$TMP
SORTFILES=Y
EXCEPTFILE=FILES.*
ARCHIVE=7Z
UNPACKER=/usr/bin/7z
EXTRACT=e -y -ssc-
CFG
LIST=$'A.7Z         Game A, as the sysop wrote it\r\nB.7Z         Game B, from its archive\r\nC.TXT        Notes\r\n'
CONSOLE="${BANNER}"$'A.7Z           Old\nB.7Z           Ok\nC.TXT          Old\n\n Files: 3 / dized: 3\n'
no_leftovers() {
  local left
  left=$(cd "$TMP" && find . -iname 'file_id.diz' -print)
  [ -z "$left" ] || fail "$1: left in TMPDIR: $left"
  [ "$(cat "$OUTSIDE/keep.txt")" = "keep me" ] || fail "$1: a link was followed"
  [ "$(cat "$OUTSIDE/dir/inner.txt")" = "keep me too" ] || fail "$1: a link was followed"
}

# The archive whose description member is a directory, over three runs.
for run in 1 2 3; do
  run_lomarix
  expect_rc 0
  expect_stdout "$CONSOLE"
  expect_file "$AREA/files.bbs" "$LIST"
  no_leftovers "run $run"
done

# Leftovers of an earlier run (or of another user's unpacker) in the configured TMPDIR, under
# the member's name in any letter case: a tree holding links out of TMPDIR and a directory
# its owner cannot read, a link to a file, a FIFO.
plant() {
  mkdir -p "$TMP/file_id.diz/sub/deeper" "$TMP/file_id.diz/closed"
  ln -s "$OUTSIDE/keep.txt" "$TMP/file_id.diz/sub/link"
  ln -s "$OUTSIDE/dir" "$TMP/file_id.diz/sub/deeper/dirlink"
  printf 'x\n' >"$TMP/file_id.diz/closed/f"
  chmod 000 "$TMP/file_id.diz/closed"
  ln -s "$OUTSIDE/keep.txt" "$TMP/FILE_ID.DIZ"
  mkfifo "$TMP/File_Id.Diz"
}
for run in 1 2 3; do
  plant
  run_lomarix
  expect_rc 0
  expect_stdout "$CONSOLE"
  expect_file "$AREA/files.bbs" "$LIST"
  no_leftovers "planted, run $run"
done

# An unpacker that leaves such a tree under the member's name for every archive: nothing is
# taken from it, the old descriptions stay, and nothing of it is left for the next run.
cat >"$BIN/unpack-tree" <<'SH'
#!/bin/sh
for member; do :; done
mkdir -p "$member/a/b" && ln -s "$OUTSIDE_DIR" "$member/a/b/out" && ln -s /etc/passwd "$member/a/passwd"
SH
chmod +x "$BIN/unpack-tree"
export OUTSIDE_DIR=$OUTSIDE/dir
# (7-Zip put the directory's file beside it; only the member's own name is cleared.)
rm -f "$TMP/inner.txt"
sed -i "s|^UNPACKER=.*|UNPACKER=$BIN/unpack-tree|" "$BIN/lomarix.cfg"
for run in 1 2 3; do
  run_lomarix
  expect_rc 0
  expect_stdout "${BANNER}"$'A.7Z           Old\nB.7Z           Old\nC.TXT          Old\n\n Files: 3 / dized: 3\n'
  expect_file "$AREA/files.bbs" "$LIST"
  no_leftovers "tree unpacker, run $run"
  [ -z "$(ls -A "$TMP")" ] || fail "tree unpacker, run $run: TMPDIR holds $(ls -A "$TMP")"
done

finish
