# Banner, usage, options, the missing configuration and the summary line.
source "$(dirname "$0")/../lib.sh" "$@"

USAGE=$' Usage: lomarix [keys]\ndefault   - create filelist (default)\n-i        - create index.htm from files.bbs\n-a        - add diz to archive\n-f        - force add diz to archive\n-s[b/k/n] - add file size\n-d[y/n]   - add file date\n'

# Without a configuration even the usage text is refused (where this machine's own
# /etc/lomarix can be kept out of sight).
if system_config_hidden; then
  run_lomarix -h
  expect_rc 1
  expect_stdout "${BANNER}Error in lomarix.cfg"$'\n'"$BIN/lomarix.cfg: no such file, or it cannot be read"$'\n'
fi

# A configuration of settings only declares no format.
write_config <<<'FILESIZE=B'
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error in lomarix.cfg"$'\n'"$BIN/lomarix.cfg: no ARCHIVE= or F_EXT= line declares a format"$'\n'

write_basic_config
for args in "-h" "-?" "/H" "-h -x" "-help"; do
  run_lomarix $args
  expect_rc 0
  expect_stdout "${BANNER}${USAGE}"
done

for args in "-x -h" "-" "/" "-1" "-Z"; do
  run_lomarix $args
  expect_rc 1
  expect_stdout "${BANNER}Illegal option!"$'\n'
done

# The new list is met by the scan like any other file.
run_lomarix
expect_rc 0
expect_stdout "${BANNER}files.bbs      "$'\n\n Files: 1 / dized: 0\n'
expect_file_crlf "$AREA/files.bbs" $'files.bbs    \n'

# An empty area lists nothing but the list itself.
rm "$AREA/files.bbs"
write_basic_config 'EXCEPTFILE=FILES.*'
run_lomarix
expect_rc 0
expect_stdout "${BANNER}"$'\n Files: 0 / dized: 0\n'
expect_missing "$AREA/files.bak"

# -s and -d letters, in order; the later one wins.
echo data >"$AREA/a.txt"
touch -d '2001-02-03 12:00' "$AREA/a.txt"
write_basic_config 'EXCEPTFILE=FILES.*'
run_lomarix -sk -SB /Sk -dy
expect_rc 0
expect_stdout "${BANNER}a.txt          "$'\n\n Files: 1 / dized: 0\n'
expect_file_crlf "$AREA/files.bbs" $'a.txt             1K 03-02-2001 \n'
run_lomarix -s -d
expect_file_crlf "$AREA/files.bbs" $'a.txt        \n'
run_lomarix -sx -dn
expect_file_crlf "$AREA/files.bbs" $'a.txt        \n'

# A TMPDIR that cannot be entered stops the default mode before the list is touched.
write_basic_config 'TMPDIR=/nonexistent/lomarix'
echo old >"$AREA/files.bbs"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error set temp path!"$'\n/nonexistent/lomarix: No such file or directory\n'
expect_file "$AREA/files.bbs" $'old\n'

# The old list becomes the backup, which goes at the end unless CREATEBAKDESC keeps it.
rm -f "$AREA"/*
echo data >"$AREA/a.txt"
printf 'old list\r\n' >"$AREA/files.bbs"
write_basic_config 'EXCEPTFILE=FILES.*'
run_lomarix
expect_rc 0
expect_missing "$AREA/files.bak"
expect_file_crlf "$AREA/files.bbs" $'a.txt        \n'

printf 'old list\r\n' >"$AREA/files.bbs"
printf 'older backup\r\n' >"$AREA/files.bak"
chmod 444 "$AREA/files.bak"
write_basic_config 'EXCEPTFILE=FILES.*' 'CREATEBAKDESC=y'
run_lomarix
expect_rc 0
expect_file "$AREA/files.bak" $'old list\r\n'

# Without exclusions the list and its backup are listed like any other file.
write_basic_config 'CREATEBAKDESC=Y' 'SORTFILES=Y'
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" $'a.txt        \nfiles.bak    \nfiles.bbs    \n'
expect_stdout "${BANNER}a.txt          "$'\n'"files.bak      "$'\n'"files.bbs      "$'\n\n Files: 3 / dized: 0\n'

# An absolute BBSFILE inside the start directory is backed up too.
write_basic_config "BBSFILE=$AREA/files.bbs" 'EXCEPTFILE=FILES.*' 'CREATEBAKDESC=Y'
rm -f "$AREA/files.bak"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bak" $'a.txt        \nfiles.bak    \nfiles.bbs    \n'

# A list outside the start directory is overwritten without a backup; the area is untouched.
mkdir -p "$WORK/lists"
printf 'outside old\r\n' >"$WORK/lists/area1.bbs"
cp "$AREA/files.bbs" "$WORK/area-files.bbs"
write_basic_config "BBSFILE=$WORK/lists/area1.bbs" 'EXCEPTFILE=FILES.*' 'CREATEBAKDESC=Y'
run_lomarix
expect_rc 0
expect_file_crlf "$WORK/lists/area1.bbs" $'a.txt        \n'
expect_missing "$WORK/lists/area1.bak"
expect_same_file "$WORK/area-files.bbs" "$AREA/files.bbs"

# A cut list that a run which did not finish left behind is not moved over the complete
# backup: the next run takes the old descriptions from the backup.
rm -f "$AREA"/*
echo data >"$AREA/a.txt"
printf 'a.txt        The old description\r\n' >"$AREA/files.bak"
printf 'a.txt   ' >"$AREA/files.bbs"
: >"$AREA/.files.bbs.incomplete"
write_basic_config 'EXCEPTFILE=FILES.*'
run_lomarix
expect_rc 0
expect_stdout "${BANNER}"$'The last run did not finish; the old descriptions come from files.bak\na.txt          Old\n\n Files: 1 / dized: 1\n'
expect_file_crlf "$AREA/files.bbs" $'a.txt        The old description\n'
expect_missing "$AREA/files.bak"
expect_missing "$AREA/.files.bbs.incomplete"

# The list cannot be created: the old list stays in its backup.
write_basic_config "BBSFILE=nodir/files.bbs"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error create file nodir/.files.bbs.incomplete: No such file or directory"$'\n'

finish
