# A configured TMPDIR (or the environment's, where the private directory goes) that other
# users can write to, or that is not ours, never lets them redirect what the program writes:
# a sticky shared directory is used through a private directory made inside it (and removed
# at the end); any other is refused with the reason.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

printf 'Old text\r\n' >"$WORK/file_id.diz"
(cd "$WORK" && zip -q -X GAME.ZIP file_id.diz)
rm "$WORK/file_id.diz"
printf 'precious\n' >"$WORK/victim"
cp "$WORK/victim" "$WORK/victim.orig"

fresh_area() {
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/GAME.ZIP" "$AREA/"
  printf 'GAME.ZIP      New text\r\n' >"$AREA/files.bbs"
}

# A shared directory such as /tmp (sticky, writable by all) where another user has planted
# the fixed names as links to a file of ours.
SHARED=$WORK/shared
mkdir -p "$SHARED" && chmod 1777 "$SHARED"
for name in file_id.diz FILE_ID.DIZ archive.sav GAME.ZIP; do ln -s "$WORK/victim" "$SHARED/$name"; done
for option in -f -a ""; do
  fresh_area
  write_basic_config "TMPDIR=$SHARED" 'BUILTINREAD=N'
  run_lomarix $option
  expect_rc 0
  expect_same_file "$WORK/victim.orig" "$WORK/victim"
  [ "$(ls -A "$SHARED" | sort | tr '\n' ' ')" = "FILE_ID.DIZ GAME.ZIP archive.sav file_id.diz " ] ||
    fail "$option: the shared directory holds $(ls -A "$SHARED")"
  if [ "$option" = -f ]; then
    [ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz)" = $'New text\r' ] || fail "-f did not add the text"
  fi
done

# Directories that cannot be made safe this way are refused before anything is touched.
OPEN=$WORK/open
mkdir -p "$OPEN" && chmod 0777 "$OPEN"
cases=("$OPEN|$OPEN can be written by other users and is not sticky (chmod 0700 or +t)")
if [ "$(id -u)" = 0 ]; then
  # Made first by another user: its owner may rename anything inside it.
  THEIRS=$WORK/theirs
  mkdir -p "$THEIRS" && chmod 1777 "$THEIRS" && chown nobody "$THEIRS"
  cases+=("$THEIRS|$THEIRS belongs to another user (make it yourself with mode 0700, or leave TMPDIR unset)")
  mkdir -p "$WORK/above/mine" && chmod 0700 "$WORK/above/mine" && chown nobody "$WORK/above"
  cases+=("$WORK/above/mine|$WORK/above belongs to another user")
else
  echo "not root: the cases of directories owned by another user are not run"
fi
# The same directories as the environment's TMPDIR (kept by su, or set by another user's
# profile), where the private directory would be made, are refused alike.
for row in "${cases[@]}"; do
  IFS='|' read -r dir why <<<"$row"
  for from in configuration environment; do
    for option in -f ""; do
      fresh_area
      if [ "$from" = configuration ]; then
        write_basic_config "TMPDIR=$dir"
        run_lomarix $option
        expect_stdout "${BANNER}"$'Error set temp path!\n'"$why"$'\n'
      else
        write_basic_config
        TMPDIR=$dir run_lomarix $option
        expect_stdout "${BANNER}"$'Error set temp path!\nTMPDIR in the environment: '"$why"$'\n'
      fi
      expect_rc 1
      expect_same_file "$WORK/GAME.ZIP" "$AREA/GAME.ZIP"
      expect_file "$AREA/files.bbs" $'GAME.ZIP      New text\r\n'
      [ -z "$(ls -A "$dir")" ] || fail "$from: $dir holds $(ls -A "$dir")"
    done
  done
done

# A shared sticky directory, or one of ours, in the environment: the private directory is
# made in it and removed at the end.
for dir in "$SHARED" "$WORK/mine"; do
  mkdir -p "$dir"
  [ "$dir" = "$SHARED" ] || chmod 0700 "$dir"
  ls -A "$dir" >"$WORK/before"
  fresh_area
  write_basic_config 'BUILTINREAD=N'
  TMPDIR=$dir run_lomarix -f
  expect_rc 0
  [ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz)" = $'New text\r' ] || fail "$dir: -f did not add the text"
  ls -A "$dir" | cmp -s - "$WORK/before" || fail "$dir holds $(ls -A "$dir")"
  expect_same_file "$WORK/victim.orig" "$WORK/victim"
done

finish
