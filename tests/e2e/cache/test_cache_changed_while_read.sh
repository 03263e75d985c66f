# With workers and the cache, an archive that changes after a worker read it and before the
# list's turn (an upload completed by appending, one replaced by a rename) is read again: the
# list and the cache hold its new description, never the old read under the new identity, so
# the next run lists what a run without the cache lists. A.ZIP's unpacker waits until the
# changes are made, so that the list reaches the changed archives after them.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

mkdir -p "$WORK/src"
make_zip() {  # NAME TEXT
  printf '%s\r\n' "$2" >"$WORK/src/file_id.diz"
  printf 'payload of %s\r\n' "$1" >"$WORK/src/READ.ME"
  rm -f "$WORK/$1" && (cd "$WORK/src" && zip -q -X "$WORK/$1" file_id.diz READ.ME)
}
make_zip A.ZIP "First archive"
make_zip APPENDED.ZIP "Upload complete"
make_zip RENAMED.ZIP "Old upload"
make_zip NEW.ZIP "New upload"
cp "$WORK/A.ZIP" "$AREA/A.ZIP"
# An upload under way: its first half.
size=$(stat -c %s "$WORK/APPENDED.ZIP")
head -c $((size / 2)) "$WORK/APPENDED.ZIP" >"$AREA/APPENDED.ZIP"
cp "$WORK/RENAMED.ZIP" "$AREA/RENAMED.ZIP"

# The first read of each changing archive changes it once it is read.
cat >"$WORK/unzip.sh" <<SH
#!/bin/sh
for arg in "\$@"; do archive=\$member; member=\$arg; done
case "\${archive##*/}" in
  A.ZIP)
    n=0
    while ! [ -e "$WORK/renamed" -a -e "$WORK/appended" ] && [ \$n -lt 600 ]; do sleep 0.05; n=\$((n + 1)); done ;;
  APPENDED.ZIP)
    /usr/bin/unzip "\$@"; status=\$?
    [ -e "$WORK/appended" ] || { tail -c +$((size / 2 + 1)) "$WORK/APPENDED.ZIP" >>"\$archive"; : >"$WORK/appended"; }
    exit \$status ;;
  RENAMED.ZIP)
    /usr/bin/unzip "\$@"; status=\$?
    [ -e "$WORK/renamed" ] || { cp "$WORK/NEW.ZIP" "\$archive.new" && mv "\$archive.new" "\$archive"; : >"$WORK/renamed"; }
    exit \$status ;;
esac
exec /usr/bin/unzip "\$@"
SH
chmod 755 "$WORK/unzip.sh"
write_basic_config "UNPACKER=$WORK/unzip.sh" "BUILTINREAD=N" "WORKERS=4" "SORTFILES=Y" \
  "DIZCACHE=$WORK/cache" "EXCEPTFILE=FILES.*"
expected=$'A.ZIP        First archive\r\nAPPENDED.ZIP Upload complete\r\nRENAMED.ZIP  New upload\r\n'
for run in first second; do
  run_lomarix
  expect_rc 0
  expect_file "$AREA/files.bbs" "$expected"
done
finish
