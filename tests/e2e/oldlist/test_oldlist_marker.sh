# The old list survives a run that cannot create its files: the mark of an unfinished run is
# made (and checked) before the old list is moved to files.bak, and a files.bak without its
# files.bbs is read as the old list, said on the console and kept. Before, a full inode table
# left only files.bak behind, the next run wrote a list without descriptions, and the run
# after it deleted files.bak. Each case checks the failed run and two more runs.
source "$(dirname "$0")/../lib.sh" "$@"

FILES=50
make_area() {
  (cd "$1" && seq -f 'F%03g.TXT' 1 "$FILES" | xargs touch)
  cp "$WORK/old.bbs" "$1/files.bbs"
}
awk -v files="$FILES" 'BEGIN { for (i = 1; i <= files; i++)
  printf "F%03d.TXT     Old description of file %d\r\n", i, i }' >"$WORK/old.bbs"
write_basic_config 'EXCEPTFILE=FILES.*,FILL' 'SORTFILES=Y'
all_kept() {
  expect_rc 0
  tail -1 "$WORK/stdout" | grep -qx " Files: $FILES / dized: $FILES" ||
    fail "$1: $(tail -1 "$WORK/stdout")"
  expect_same_file "$WORK/old.bbs" "$2/files.bbs"
}

# files.bak without files.bbs (a run that could not create the list, a list removed by hand):
# the backup is the old list, and it stays, also with CREATEBAKDESC=N.
make_area "$AREA"
mv "$AREA/files.bbs" "$AREA/files.bak"
run_lomarix
expect_stdout "${BANNER}files.bbs is missing; the old descriptions come from files.bak"$'\n'"$(
  for i in $(seq -f '%03g' 1 $FILES); do printf '%-15sOld\n' "F$i.TXT"; done)"$'\n\n'" Files: $FILES / dized: $FILES"$'\n'
all_kept "backup without list" "$AREA"
expect_same_file "$WORK/old.bbs" "$AREA/files.bak"
expect_missing "$AREA/.files.bbs.incomplete"
for run in 2 3; do
  run_lomarix
  all_kept "backup without list, run $run" "$AREA"
  expect_missing "$AREA/files.bak"
done

# A marker that cannot be made stops the run before the old list is moved.
mkdir "$AREA/.files.bbs.incomplete"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error create file .files.bbs.incomplete: not a plain file"$'\n'
expect_same_file "$WORK/old.bbs" "$AREA/files.bbs"
expect_missing "$AREA/files.bak"
rmdir "$AREA/.files.bbs.incomplete"

# A file system whose inode table is full, as the sysop meets it: a tmpfs with few inodes.
MOUNT=$WORK/inodes
mkdir -p "$MOUNT"
if ! mount -t tmpfs -o size=4m,nr_inodes=120,mode=0755 lomarix-inodes "$MOUNT" 2>/dev/null; then
  echo "note: tmpfs cannot be mounted here; the cases of a full inode table are left out"
  finish
fi
fill_inodes() {  # leaves $1 inodes free
  mkdir -p "$MOUNT/FILL"
  local i=0
  while : 2>/dev/null >"$MOUNT/FILL/$i"; do i=$((i + 1)); done
  for ((j = 0; j < $1; j++)); do rm "$MOUNT/FILL/$((i - 1 - j))"; done
}

# No inode free: nothing can be made, so nothing is moved.
make_area "$MOUNT"
fill_inodes 0
RUN_DIR=$MOUNT run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error create file .files.bbs.incomplete: $(reason ENOSPC)"$'\n'
expect_same_file "$WORK/old.bbs" "$MOUNT/files.bbs"
expect_missing "$MOUNT/files.bak"
rm -rf "$MOUNT/FILL"
for run in 2 3; do
  RUN_DIR=$MOUNT run_lomarix
  all_kept "no inode, run $run" "$MOUNT"
done

# One inode free (the lock file exists from the runs before): the marker takes it, the list
# cannot be created, and the runs that follow take the old descriptions from the backup,
# first on the still full file system and then with room again.
fill_inodes 1
RUN_DIR=$MOUNT run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error create file"$'\n'
expect_same_file "$WORK/old.bbs" "$MOUNT/files.bak"
RUN_DIR=$MOUNT run_lomarix
expect_rc 1
expect_stdout "${BANNER}The last run did not finish; the old descriptions come from files.bak"$'\n'"Error create file"$'\n'
expect_same_file "$WORK/old.bbs" "$MOUNT/files.bak"
rm -rf "$MOUNT/FILL"
RUN_DIR=$MOUNT run_lomarix
all_kept "one inode, recovery" "$MOUNT"
grep -qx "The last run did not finish; the old descriptions come from files.bak" "$WORK/stdout" ||
  fail "the recovery is not on the console"
RUN_DIR=$MOUNT run_lomarix
all_kept "one inode, last run" "$MOUNT"
umount "$MOUNT"

finish
