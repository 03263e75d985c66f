# The configuration file as sysops write it: CR LF, no final newline, Ctrl-Z, bad lines.
source "$(dirname "$0")/../lib.sh" "$@"

# An unrecognised line stops the run with the cleaned line (comment cut, tabs expanded).
printf 'ARCHIVE=ZIP\r\nfilesize=B\t; lower case\r\n' >"$BIN/lomarix.cfg"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error in lomarix.cfg:"$'\n'"filesize=B"$'\n'"in $BIN/lomarix.cfg, line 2"$'\n'
expect_missing "$AREA/files.bbs"

# CR LF, a last line without a newline, and everything after a Ctrl-Z unread.
echo data >"$AREA/b.txt"
touch -d '1999-03-07 10:00' "$AREA/b.txt"
printf 'ARCHIVE=ZIP\r\nEXCEPTFILE=files.*\r\nFILEDATE=Y\r\nUSERSTRING=[sysop]\x1aFILESIZE=this is never read\r\n' \
  >"$BIN/lomarix.cfg"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" $'b.txt        07-03-1999 [sysop] \n'
rm "$AREA/files.bbs"
printf 'ARCHIVE=ZIP\nEXCEPTFILE=files.*\nFILESIZE=B' >"$BIN/lomarix.cfg"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" $'b.txt               5 \n'

# The twentieth terminator is reported and ends the reading; the run goes on.
{
  printf 'ARCHIVE=ZIP\nEXCEPTFILE=files.*\n'
  for i in $(seq 1 20); do printf 'TERMINATOR=t%s\n' "$i"; done
  printf 'no key takes this line\n'
} >"$BIN/lomarix.cfg"
run_lomarix
expect_rc 0
expect_stdout "${BANNER}Error in lomarix.cfg:"$'\nTERMINATOR=t20\n'"in $BIN/lomarix.cfg, line 22"$'\nb.txt          \n\n Files: 1 / dized: 0\n'

# ...and when no format came before it, the file declares none.
{
  for i in $(seq 1 20); do printf 'TERMINATOR=t%s\n' "$i"; done
  printf 'ARCHIVE=ZIP\n'
} >"$BIN/lomarix.cfg"
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error in lomarix.cfg:"$'\nTERMINATOR=t20\n'"in $BIN/lomarix.cfg, line 20"$'\nError in lomarix.cfg\n'"$BIN/lomarix.cfg: no ARCHIVE= or F_EXT= line declares a format"$'\n'

# The shipped configuration is accepted as it stands.
write_config shipped
run_lomarix -h
expect_rc 0

finish
