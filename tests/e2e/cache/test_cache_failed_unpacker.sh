# An unpacker that fails after writing part of a member (TMPDIR full: 7-Zip exits 2, unzip 50)
# leaves a cut file_id.diz. It is no description: the console and the report say archiver
# error, the old list's text stays, and the cache does not remember the cut, so that a later
# run with room lists the whole text. With one worker and with four. Needs a tmpfs mount.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip arj 7z

FULL=$WORK/full
mkdir -p "$FULL" "$WORK/src" "$WORK/room"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=16k,mode=0700 lomarix-full "$FULL" 2>/dev/null; then
  echo "SKIP: no tmpfs can be mounted here"
  rm -rf "$WORK"
  exit 77
fi
trap 'umount "$FULL" 2>/dev/null' EXIT

# 150 lines, about 10 KiB: more than is left in TMPDIR once the filler is there.
for i in $(seq 1 150); do printf 'Line %03d of a long description, padded to be long enough\r\n' "$i"; done \
  >"$WORK/src/file_id.diz"
printf 'payload\r\n' >"$WORK/src/READ.ME"
(cd "$WORK/src" && arj a -y "$AREA/CUT.ARJ" file_id.diz READ.ME >/dev/null && zip -q "$AREA/CUT.ZIP" file_id.diz READ.ME)
printf 'CUT.ARJ     old ARJ text\r\nCUT.ZIP     old ZIP text\r\n' >"$WORK/old.bbs"

config() {  # TMPDIR WORKERS
  write_basic_config "ARCHIVE=ARJ" "UNPACKER=/usr/bin/7z" "EXTRACT=e -y -ssc-" "BUILTINREAD=N" \
    "DIZCACHE=$WORK/cache" "REPORTFILE=$WORK/report" "TMPDIR=$1" "WORKERS=$2" "EXCEPTFILE=FILES.*"
}

for workers in 1 4; do
  rm -f "$WORK/cache" "$FULL"/* "$AREA/files.bak"
  cp "$WORK/old.bbs" "$AREA/files.bbs"
  head -c 8192 /dev/zero >"$FULL/filler"
  config "$FULL" "$workers"
  run_lomarix
  expect_rc 0
  for name in CUT.ARJ CUT.ZIP; do
    grep -q "^$name         Archiver error" "$WORK/stdout" ||
      fail "WORKERS=$workers: no archiver error for $name: $(grep "^$name" "$WORK/stdout")"
    grep -q "^archiver-error $name file_id.diz " "$WORK/report" ||
      fail "WORKERS=$workers: the report has no archiver error for $name"
  done
  grep -q 'Line 001' "$AREA/files.bbs" && fail "WORKERS=$workers: a cut description was listed"
  grep -q 'old ARJ text' "$AREA/files.bbs" || fail "WORKERS=$workers: the old text of CUT.ARJ is lost"

  # With room the whole text comes, also from the cache a run leaves.
  rm -f "$FULL/filler"
  config "$WORK/room" "$workers"
  for run in first second; do
    run_lomarix
    expect_rc 0
    [ "$(grep -c 'Line [0-9]' "$AREA/files.bbs")" = 300 ] ||
      fail "WORKERS=$workers, $run run with room: $(grep -c 'Line [0-9]' "$AREA/files.bbs") of 300 lines"
  done
done
umount "$FULL"
finish
