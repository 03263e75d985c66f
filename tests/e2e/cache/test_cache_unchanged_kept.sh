# A run that would write the cache file again byte for byte leaves it as it is (the same file,
# not rewritten); a run in which something changed, or after another area's run replaced the
# file, writes it, and another area's entries stay while its directory does.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

CACHE=$WORK/dizcache
mkdir -p "$WORK/src" "$WORK/other"
add_zip() {  # DIR NAME TEXT
  printf '%s\r\n' "$3" >"$WORK/src/file_id.diz"
  rm -f "$1/$2" && (cd "$WORK/src" && zip -q -X "$1/$2" file_id.diz)
}
add_zip "$AREA" A.ZIP "First"
add_zip "$AREA" B.ZIP "Second"
add_zip "$WORK/other" C.ZIP "Other area"
write_basic_config "DIZCACHE=$CACHE" EXCEPTFILE=FILES.BBS
version() { stat -c '%i %y' "$CACHE"; }
entries() { grep -ao '[A-Z]\.ZIP' "$CACHE" | sort | tr '\n' ' '; }

# step | what the step does before this area's run | whether the file must be the one before
steps=(
  "first run|:|new"
  "unchanged|:|same"
  "unchanged again|:|same"
  "an archive changed|add_zip \"\$AREA\" B.ZIP \"Second, new\"|new"
  "unchanged after the change|:|same"
  "another area's run|RUN_DIR=\$WORK/other run_lomarix; RUN_DIR=|new"
  "unchanged after the other area|:|same"
  "an archive gone|rm \"\$AREA/A.ZIP\"|new"
  "unchanged after the archive went|:|same"
  "the other area gone|mv \"\$WORK/other\" \"\$WORK/moved\"|new"
  "unchanged after the other area went|:|same"
)
before=
for step in "${steps[@]}"; do
  IFS='|' read -r what action expect <<<"$step"
  SCENARIO=$what
  # Before the step: the other area's run writes the file itself.
  [ -f "$CACHE" ] && before=$(version)
  eval "$action"
  sleep 0.01
  run_lomarix
  expect_rc 0
  now=$(version)
  case $expect in
    same) [ "$now" = "$before" ] || fail "$what: the cache file was written again" ;;
    new) [ "$now" != "$before" ] || fail "$what: the cache file was not written" ;;
  esac
  # The other area's entry stays while its directory does.
  if [ "$what" = "unchanged after the archive went" ]; then
    [ "$(entries)" = "B.ZIP C.ZIP " ] || fail "$what: the cache holds: $(entries)"
  fi
done
[ "$(entries)" = "B.ZIP " ] || fail "the cache holds: $(entries)"
grep -aq 'Second, new' "$CACHE" || fail "the cache lacks the changed description"

finish
