# A list that cannot be written completely ends the run with a message and exit code 1, and
# the backup with the old descriptions stays whatever CREATEBAKDESC says. The full disk is
# /dev/full, a file size limit (ulimit -f, with SIGXFSZ ignored so that the write fails), and
# a full tmpfs where mounting one is allowed.
source "$(dirname "$0")/../lib.sh" "$@"

FILES=300
(cd "$AREA" && seq -f 'F%05g.TXT' 1 "$FILES" | xargs touch)
awk -v files="$FILES" 'BEGIN { for (i = 1; i <= files; i++)
  printf "F%05d.TXT    Old description of file %d\r\n", i, i }' >"$WORK/old.bbs"
config() { write_basic_config 'EXCEPTFILE=FILES.*,FILLER' 'SORTFILES=Y' "$@"; }

# Runs the program with files limited to 4 KiB; the console goes through a pipe, which the
# limit does not cover, as the list may be written in larger pieces than that.
run_limited() {
  (cd "$AREA" && trap '' XFSZ && ulimit -f 4 && exec "$BIN/lomarix" "$@" 2>"$WORK/stderr") |
    cat >"$WORK/stdout"
  RC=${PIPESTATUS[0]}
  expect_no_stderr
}
expect_last_line() {
  [ "$(tail -1 "$WORK/stdout")" = "$1" ] || fail "last console line: $(tail -1 "$WORK/stdout")"
}

# A list outside the area on /dev/full: no backup is made, and the area's list is untouched.
cp "$WORK/old.bbs" "$AREA/files.bbs"
config 'BBSFILE=/dev/full' 'CREATEBAKDESC=N'
run_lomarix
expect_rc 1
expect_last_line "Error write filelist"
expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
expect_missing "$AREA/files.bak"

# The list in the area hits the size limit: the backup stays, with either CREATEBAKDESC.
for keep in N Y; do
  rm -f "$AREA/files.bak"
  cp "$WORK/old.bbs" "$AREA/files.bbs"
  config "CREATEBAKDESC=$keep"
  run_limited
  expect_rc 1
  expect_last_line "Error write filelist, the old list is kept in files.bak"
  expect_same_file "$WORK/old.bbs" "$AREA/files.bak"
done

# index.htm hits the size limit: the page is not reported as exported.
cp "$WORK/old.bbs" "$AREA/files.bbs"
rm -f "$AREA/files.bak" "$AREA/index.htm"
config
run_limited -i
expect_rc 1
expect_last_line "Error write index.htm"
expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"

# A real full disk: a small tmpfs holding the area, filled up.
MOUNT=$WORK/full
mkdir -p "$MOUNT"
if mount -t tmpfs -o size=256k,mode=0755 lomarix-full "$MOUNT" 2>/dev/null; then
  for keep in N Y; do
    rm -rf "${MOUNT:?}"/*
    (cd "$MOUNT" && seq -f 'F%05g.TXT' 1 "$FILES" | xargs touch)
    cp "$WORK/old.bbs" "$MOUNT/files.bbs"
    dd if=/dev/zero of="$MOUNT/FILLER" bs=4k 2>/dev/null
    config "CREATEBAKDESC=$keep"
    RUN_DIR=$MOUNT run_lomarix
    expect_rc 1
    expect_last_line "Error write filelist, the old list is kept in files.bak"
    expect_same_file "$WORK/old.bbs" "$MOUNT/files.bak"
  done
  umount "$MOUNT"
else
  echo "note: tmpfs cannot be mounted here; the full tmpfs case is left out"
fi

finish
