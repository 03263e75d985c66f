# The command line as a Linux user types it: --help, --version, the area as a word, and where
# a bad configuration line stands.
source "$(dirname "$0")/../lib.sh" "$@"

write_basic_config 'EXCEPTFILE=FILES.*'
USAGE_LINES=$'default   - create filelist (default)\n-i        - create index.htm from files.bbs\n-a        - add diz to archive\n-f        - force add diz to archive\n-s[b/k/n] - add file size\n-d[y/n]   - add file date\n'
HELP_REST=$'DIRECTORY - the area to list or work in (default: the current directory)\n--help    - this text; --version - the version and the archive reader\nConfiguration keys:\n list:        BBSFILE SORTFILES EXCEPTFILE CREATEBAKDESC OLDLISTFIRST\n columns:     LONGNAMES FILESIZE FILEDATE USERSTRING ALLIGN DIZLEFT\n archives:    ARCHIVE UNPACKER PACKER EXTRACT ADD ALTDIZ BUILTINREAD WORKERS TIMELIMIT HIDESTDOUT TMPDIR\n desc. files: F_EXT F_SIZE F_SEEK F_BEGIN F_END F_CP TERMINATOR\n tickets:     TICFILES TICDIR TICFIRST\n index page:  INDEX_CP INDEX_TIE_CP INDEX_COLORS TEMPLATE\n runs:        REPORTFILE DIZCACHE LOCKWAIT\n'
LOOKUP="Configuration: LOMARIX_CFG when set, else $BIN/lomarix.cfg, else /etc/lomarix/lomarix.cfg"

# --help and --version end the run with 0 wherever they stand after other keys, and the area is
# never listed.
for args in "--help" "-a --help -x" "-sk --help"; do
  run_lomarix $args
  expect_rc 0
  expect_stdout "${BANNER} Usage: lomarix [keys]"$'\n'"${USAGE_LINES}${HELP_REST}${LOOKUP}"$'\n'"               this run: $BIN/lomarix.cfg"$'\n'
done
LOMARIX_CFG=other.cfg run_lomarix --help
expect_stdout "${BANNER} Usage: lomarix [keys]"$'\n'"${USAGE_LINES}${HELP_REST}${LOOKUP}"$'\n'"               this run: $AREA/other.cfg (from LOMARIX_CFG) (missing)"$'\n'
run_lomarix --version
expect_rc 0
grep -qxE 'lomarix 1\.7' "$WORK/stdout" || fail "no version line"
grep -qxE 'built-in archive reader: yes \(libarchive [0-9]+\.[0-9]+\.[0-9]+\)' "$WORK/stdout" ||
  fail "no reader line: $(tail -1 "$WORK/stdout")"
expect_missing "$AREA/files.bbs"
# Neither needs a configuration; -h still does.
mv "$BIN/lomarix.cfg" "$BIN/keep.cfg"
if system_config_hidden; then
  run_lomarix --version
  expect_rc 0
  run_lomarix --help
  expect_rc 0
  grep -qx "               this run: $BIN/lomarix.cfg (missing)" "$WORK/stdout" || fail "lookup"
fi
mv "$BIN/keep.cfg" "$BIN/lomarix.cfg"
# Keys that look like them are not them; the earlier illegal key wins.
for args in "--HELP" "--vers" "-x --help"; do
  run_lomarix $args
  expect_rc 1
  expect_stdout "${BANNER}Illegal option!"$'\n'
done

# The usage names the program as it was called.
ln -s lomarix "$BIN/filelist"
(cd "$AREA" && "$BIN/filelist" -h >"$WORK/stdout")
expect_stdout "${BANNER} Usage: filelist [keys]"$'\n'"${USAGE_LINES}"

# A word that names a directory is the area: the same console and list as a run inside it,
# given as an absolute path, a relative one, before or after the keys.
mkdir -p "$AREA/games" "$WORK/elsewhere"
echo data >"$AREA/games/quake.txt"
touch -d '1996-06-22 10:00' "$AREA/games/quake.txt"
printf 'quake.txt    Quake shareware\r\n' >"$AREA/games/FILES.BBS"
cp "$AREA/games/FILES.BBS" "$WORK/old.bbs"
RUN_DIR=$AREA/games run_lomarix -sb -dy
cp "$WORK/stdout" "$WORK/inside.stdout"
cp "$AREA/games/FILES.BBS" "$WORK/inside.bbs"
for args in "$AREA/games -sb -dy" "-sb games -dy" "-sb -dy ./games/"; do
  cp "$WORK/old.bbs" "$AREA/games/FILES.BBS"
  RUN_DIR=$AREA run_lomarix $args
  expect_rc 0
  expect_same_file "$WORK/inside.stdout" "$WORK/stdout"
  expect_same_file "$WORK/inside.bbs" "$AREA/games/FILES.BBS"
done
expect_file_crlf "$AREA/games/FILES.BBS" $'quake.txt           5 22-06-1996 Quake shareware\n'
expect_missing "$AREA/files.bbs"
# A relative LOMARIX_CFG is read from the area, as inside it.
cp "$BIN/lomarix.cfg" "$AREA/games/area.cfg"
RUN_DIR=$WORK/elsewhere LOMARIX_CFG=area.cfg run_lomarix "$AREA/games"
expect_rc 0
expect_missing "$WORK/elsewhere/files.bbs"
grep -q '^area.cfg' "$AREA/games/FILES.BBS" || fail "the area was not listed"
rm "$AREA/games/area.cfg"
cp "$WORK/old.bbs" "$AREA/games/FILES.BBS"

# A word that is neither a key nor a directory ends the run before anything is touched; so
# does a second area.
echo x >"$AREA/games/notadir"
while IFS='|' read -r args message; do
  RUN_DIR=$AREA/games run_lomarix $args
  expect_rc 1
  expect_stdout "${BANNER}Illegal option!"$'\n'"$message"$'\n'
  expect_file_crlf "$AREA/games/FILES.BBS" $'quake.txt    Quake shareware\n'
done <<EOT
arj|arj is neither a key nor a directory
notadir -sb|notadir is neither a key nor a directory
-sb $WORK/nosuch/area|$WORK/nosuch/area is neither a key nor a directory
. ..|.. is neither a key nor a directory
EOT
RUN_DIR=$AREA/games run_lomarix /
expect_rc 1
expect_stdout "${BANNER}Illegal option!"$'\n'

# A bad line names the file and its line, also when LOMARIX_CFG names the file; the values of
# the newer keys are their words only.
mkdir -p "$WORK/cfgs"
while IFS='|' read -r bad number; do
  printf 'ARCHIVE=ZIP\r\n; a comment\r\n\r\nEXCEPTFILE=FILES.*\r\n%s\r\nFILESIZE=B\r\n' "$bad" \
    >"$WORK/cfgs/area.cfg"
  LOMARIX_CFG=$WORK/cfgs/area.cfg RUN_DIR=$AREA/games run_lomarix
  expect_rc 1
  expect_stdout "${BANNER}Error in lomarix.cfg:"$'\n'"$bad"$'\n'"in $WORK/cfgs/area.cfg, line $number"$'\n'
done <<EOT
WORKERS=0|5
BUILTINREAD=yes|5
TIMELIMIT=1m|5
filesize=B|5
EOT
# A line longer than the reader's piece: its rest is a line of its own, on the same line.
{
  printf 'ARCHIVE=ZIP\n'
  printf 'ALTDIZ=%s\n' "$(head -c 1500 /dev/zero | tr '\0' a)"
  printf 'FILESIZE=B\n'
} >"$WORK/cfgs/long.cfg"
LOMARIX_CFG=$WORK/cfgs/long.cfg RUN_DIR=$AREA/games run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error in lomarix.cfg:"$'\n'"$(head -c 484 /dev/zero | tr '\0' a)"$'\n'"in $WORK/cfgs/long.cfg, line 2"$'\n'
finish
