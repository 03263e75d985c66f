# An area copied from a DOS board holds FILES.BBS: it is the list in every mode. The list run
# takes the old descriptions from it, keeps it as FILES.bak and writes the new list under the
# name FILES.BBS; the add and index modes read it. Before, the list run wrote a files.bbs
# without descriptions beside it, and -f and -i found no list. With both files.bbs and
# FILES.BBS the exact name wins, and the console says so.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

CORPUS=$SOURCE_DIR/tests/data/corpus/bbs/001_ogamespec_SuperHackerDocs.bbs
# One empty file for every name the real list gives, and two archives packed as on DOS: one
# with an upper-case FILE_ID.DIZ, one without a description member.
LC_ALL=C awk '/^[!-~\200-\377]/ { print $1 }' "$CORPUS" | tr -d '\r' | while IFS= read -r name; do
  # (The list names itself, as files.bbs: that is the list, not a file of the area.)
  case $name in */* | .* | *[![:print:]]* | [Ff][Ii][Ll][Ee][Ss].[Bb][Bb][Ss]) continue ;; esac
  [ "${#name}" -le 12 ] && : >"$AREA/$name"
done
mkdir "$WORK/pack"
printf 'Dos game, from its FILE_ID.DIZ\r\n' >"$WORK/pack/FILE_ID.DIZ"
printf 'game\r\n' >"$WORK/pack/GAME.EXE"
(cd "$WORK/pack" && zip -qj "$AREA/DOSGAME.ZIP" FILE_ID.DIZ GAME.EXE && zip -qj "$AREA/GAME.ZIP" GAME.EXE)
{ cat "$CORPUS"; printf 'GAME.ZIP     Game without a description member\n'; } >"$WORK/FILES.BBS"
cp "$WORK/FILES.BBS" "$AREA/FILES.BBS"
FILES=$(ls "$AREA" | grep -vxc FILES.BBS)
write_basic_config SORTFILES=Y CREATEBAKDESC=Y 'EXCEPTFILE=FILES.BBS,FILES.BAK,INDEX.HTM'
summary() {
  [ "$(tail -1 "$WORK/stdout")" = " Files: $FILES / dized: $FILES" ] ||
    fail "$1: $(tail -1 "$WORK/stdout")"
}

# The list run: every file keeps its description, the archive's own comes from the archive.
run_lomarix
expect_rc 0
summary "first list run"
[ "$(grep -c ' Old$' "$WORK/stdout")" = $((FILES - 1)) ] || fail "not every old description taken"
grep -qx 'DOSGAME.ZIP    Ok' "$WORK/stdout" || fail "DOSGAME.ZIP did not give its FILE_ID.DIZ"
expect_missing "$AREA/files.bbs"
expect_same_file "$WORK/FILES.BBS" "$AREA/FILES.bak"
grep -q $'^GAME.ZIP     Game without a description member\r$' "$AREA/FILES.BBS" ||
  fail "the new FILES.BBS lacks the old description"
cp "$AREA/FILES.BBS" "$WORK/first.bbs"

# The index mode reads FILES.BBS.
run_lomarix -i
expect_rc 0
[ "$(tail -1 "$WORK/stdout")" = "Description exported: $FILES" ] ||
  fail "index: $(tail -1 "$WORK/stdout")"

# -f writes the list's descriptions into both archives.
run_lomarix -f
expect_rc 0
[ "$(tail -1 "$WORK/stdout")" = "Description added: 2" ] || fail "-f: $(tail -1 "$WORK/stdout")"
[ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz)" = $'Game without a description member\r' ] ||
  fail "GAME.ZIP did not get its description"
expect_same_file "$WORK/first.bbs" "$AREA/FILES.BBS"

# Another list run keeps every description; GAME.ZIP's now comes from the archive.
run_lomarix
expect_rc 0
summary "second list run"
grep -qx 'GAME.ZIP       Ok' "$WORK/stdout" || fail "GAME.ZIP did not give the description -f wrote"
expect_missing "$AREA/files.bbs"
expect_same_file "$WORK/first.bbs" "$AREA/FILES.BBS"

# Two lists that differ only in case: the exact name wins in every mode, FILES.BBS is left
# alone, and the console says so.
printf '386.doc      Edited on Linux\r\n' >"$AREA/files.bbs"
cp "$AREA/FILES.BBS" "$WORK/upper.bbs"
write_basic_config SORTFILES=Y 'EXCEPTFILE=FILES.BBS,FILES.BAK,INDEX.HTM'
NOTE="files.bbs and FILES.BBS differ only in letter case; files.bbs is the list"
for mode in "" -i; do
  run_lomarix $mode
  expect_rc 0
  [ "$(sed -n 5p "$WORK/stdout")" = "$NOTE" ] || fail "mode '$mode': the console does not name both lists"
done
grep -q $'^386.doc      Edited on Linux\r$' "$AREA/files.bbs" || fail "the exact name's list was not used"
expect_same_file "$WORK/upper.bbs" "$AREA/FILES.BBS"

finish
