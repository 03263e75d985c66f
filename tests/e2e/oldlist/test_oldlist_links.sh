# Where the list lives: a BBSFILE outside the area is told by whole path components, and a
# list or index.htm that is a symbolic link is written through to its target, the backup
# beside the target; a link to nothing is not followed. Before, /srv/games-lists/all.bbs
# counted as inside /srv/games (the area's own files.bbs was never read), and a linked
# files.bbs was replaced by a plain file, so the central list was never updated again.
source "$(dirname "$0")/../lib.sh" "$@"

(cd "$AREA" && touch GAME1.TXT GAME2.TXT NEW.TXT)
OLD=$'GAME1.TXT    First game\r\n             its second line\r\nGAME2.TXT    Second game\r\n'
LIST=$'GAME1.TXT    First game\r\n             its second line\r\nGAME2.TXT    Second game\r\nNEW.TXT      \r\n'
config() { write_basic_config 'EXCEPTFILE=FILES.*,INDEX.HTM' 'SORTFILES=Y' "$@"; }
last_line() {
  [ "$(tail -1 "$WORK/stdout")" = "$1" ] || fail "${2:-}: last console line: $(tail -1 "$WORK/stdout")"
}

# A list in a directory whose name merely begins with the area's: outside, so the area's own
# files.bbs gives the old descriptions, and nothing is moved to a backup, over three runs.
mkdir "$WORK/area-lists"
printf '%s' "$OLD" >"$AREA/files.bbs"
config "BBSFILE=$WORK/area-lists/all.bbs"
for run in 1 2 3; do
  run_lomarix
  expect_rc 0
  last_line " Files: 3 / dized: 2" "outside, run $run"
  expect_file "$WORK/area-lists/all.bbs" "$LIST"
  expect_file "$AREA/files.bbs" "$OLD"
  expect_missing "$WORK/area-lists/all.bak"
done
# A list in a subdirectory of the area lies inside: it has its backup.
mkdir "$AREA/lists"
printf '%s' "$OLD" >"$AREA/lists/all.bbs"
config "BBSFILE=$AREA/lists/all.bbs" CREATEBAKDESC=Y
run_lomarix
expect_rc 0
expect_file "$AREA/lists/all.bbs" "$LIST"
expect_file "$AREA/lists/all.bak" "$OLD"
rm -r "$AREA/lists" "$AREA/files.bbs"

# files.bbs linked to a central folder: the target gets the new list, its backup lies beside
# it, the link stays, over three runs. A file added between runs reaches the central list.
mkdir "$WORK/central"
printf '%s' "$OLD" >"$WORK/central/area1.bbs"
ln -s ../central/area1.bbs "$AREA/files.bbs"
config CREATEBAKDESC=Y
rm "$AREA/NEW.TXT"
for run in 1 2 3; do
  [ "$run" = 2 ] && touch "$AREA/NEW.TXT"
  run_lomarix
  expect_rc 0
  [ -L "$AREA/files.bbs" ] || fail "run $run: files.bbs is no longer a link"
  expect_missing "$AREA/files.bak"
  if [ "$run" = 1 ]; then
    expect_file "$WORK/central/area1.bbs" "$OLD"
  else
    expect_file "$WORK/central/area1.bbs" "$LIST"
  fi
  [ -f "$WORK/central/area1.bak" ] || fail "run $run: no backup beside the target"
done

# A run cut after it moved the target to its backup leaves a dangling link, the backup and the
# mark beside the target: the next run follows the link and makes the list again.
mv "$WORK/central/area1.bbs" "$WORK/central/area1.bak"
: >"$WORK/central/.area1.bbs.incomplete"
run_lomarix
expect_rc 0
grep -qx "The last run did not finish; the old descriptions come from ../central/area1.bak" \
  "$WORK/stdout" || fail "the cut run's list is not recovered"
expect_file "$WORK/central/area1.bbs" "$LIST"
expect_missing "$WORK/central/.area1.bbs.incomplete"
[ -L "$AREA/files.bbs" ] || fail "after the recovery files.bbs is no longer a link"

# index.htm linked to a page of the central folder is written through, and stays a link.
printf '<!-- Created by Lomarix -->\nold page\n' >"$WORK/central/area1.htm"
ln -s "$WORK/central/area1.htm" "$AREA/index.htm"
run_lomarix -i
expect_rc 0
[ -L "$AREA/index.htm" ] || fail "index.htm is no longer a link"
grep -q "GAME2.TXT" "$WORK/central/area1.htm" || fail "the linked page was not written"

# Links to nothing are not followed: nothing appears where they point, in either case.
rm "$AREA/files.bbs" "$AREA/index.htm"
ln -s "$WORK/nowhere/list.bbs" "$AREA/files.bbs"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}files.bbs is a symbolic link to $WORK/nowhere/list.bbs, which does not exist; nothing was written"$'\n'
[ -L "$AREA/files.bbs" ] || fail "the dangling link was replaced"
expect_missing "$WORK/nowhere"
mkdir "$WORK/nowhere"
run_lomarix
expect_rc 1
expect_missing "$WORK/nowhere/list.bbs"
ln -s "$WORK/nowhere/page.htm" "$AREA/index.htm"
rm "$AREA/files.bbs"
printf '%s' "$LIST" >"$AREA/files.bbs"
run_lomarix -i
expect_rc 1
expect_missing "$WORK/nowhere/page.htm"
# A link that leads round in a circle is no list either.
rm "$AREA/files.bbs"
ln -s files.bbs "$AREA/files.bbs"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}files.bbs is a symbolic link that leads nowhere; nothing was written"$'\n'

# In an area that others may write, a link that another user planted as the list, its
# backup, its marker or the page is not followed, nor one that the area's owner made into a
# place that owner may not write; a link of the area's owner into its own place is. Before, a
# run as root wrote the list into the linked crontab and published the linked secrets.
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "note: not root with setpriv; the links of another user are left out"
  finish
fi
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
chmod 755 "$WORK"
mkdir "$WORK/root" "$WORK/nobody-lists"
chown 65534:65534 "$WORK/nobody-lists"
printf 'GAME1.TXT    root secret\r\n' >"$WORK/root/secret"
printf '* * * * * root job\n' >"$WORK/root/crontab"
printf '<!-- Created by Lomarix -->\nroot page\n' >"$WORK/root/page.htm"
root_sum() { (cd "$WORK/root" && ls -A && cat ./*); }
before=$(root_sum)
config
INDEX=$'Create index.htm:\nAuto allign=14\n'
cases=(
  # area owner  link                   target                      option  list?  console after the banner
  "root         files.bbs              $WORK/root/crontab          -       no     files.bbs is a symbolic link made by another user"
  "root         files.bak              $WORK/root/secret           -       marker files.bak is a symbolic link made by another user"
  "root         files.bbs              $WORK/root/secret           -i      no     files.bbs is a symbolic link made by another user"
  "root         index.htm              $WORK/root/page.htm         -i      yes    ${INDEX}index.htm is a symbolic link made by another user"
  "root         .files.bbs.incomplete  $WORK/root/crontab          -       yes    .files.bbs.incomplete is a symbolic link made by another user"
  "nobody       files.bbs              $WORK/root/crontab          -       no     files.bbs is a symbolic link to $WORK/root/crontab, where its owner may not write"
  "nobody       files.bbs              $WORK/nobody-lists/a1.bbs   -       no     -"
)
for row in "${cases[@]}"; do
  read -r owner link target option list _ <<<"$row"
  console=$(sed -zE 's/^([^ ]+ +){5}//' <<<"$row")
  (cd "$AREA" && rm -f files.bbs files.bak index.htm .files.bbs.incomplete)
  printf '%s' "$OLD" >"$WORK/nobody-lists/a1.bbs"
  if [ "$owner" = root ]; then chown 0:0 "$AREA" && chmod 777 "$AREA"; else chown 65534:65534 "$AREA" && chmod 755 "$AREA"; fi
  case $list in
    yes) printf '%s' "$OLD" >"$AREA/files.bbs" ;;
    marker) : >"$AREA/.files.bbs.incomplete" ;;
  esac
  as_nobody ln -s "$target" "$AREA/$link" || fail "$link: the link could not be made"
  [ "$option" = - ] && option=
  run_lomarix $option
  if [ "$console" = - ]; then
    expect_rc 0
    expect_file "$target" "$LIST"
    [ -L "$AREA/$link" ] || fail "the link of the area's owner was replaced"
  else
    expect_rc 1
    expect_stdout "${BANNER}${console}; nothing was written"$'\n'
    [ -L "$AREA/$link" ] || fail "$link was replaced"
    [ "$list" = yes ] && expect_file "$AREA/files.bbs" "$OLD"
  fi
  [ "$(root_sum)" = "$before" ] || fail "$link -> $target: root's files were changed"
done
chown 0:0 "$AREA" && chmod 755 "$AREA"

finish
