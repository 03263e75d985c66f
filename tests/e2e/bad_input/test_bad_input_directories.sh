# A directory is no file: where the list, the page, the template or the configuration is a
# directory, each mode says that it cannot open it, as for a missing file, and changes nothing.
source "$(dirname "$0")/../lib.sh" "$@"
use_test_template
write_basic_config
printf 'A.ZIP        Desc\r\n' >"$AREA/list.bbs"
: >"$AREA/A.ZIP"

# Per case: the directory made, the configuration lines, the options, and the console after
# the banner.
cases=(
  "index.htm|BBSFILE=list.bbs|-i|Create index.htm:
Auto allign=14
Error open index.htm"
  "files.bbs||-i|Create index.htm:
Error open files.bbs"
  "files.bbs||-a|Add diz mode:
Error open files.bbs"
  "files.bbs||-f|Add diz mode:
Error open files.bbs"
  "files.bbs|||Error create file
"
)
for case in "${cases[@]}"; do
  IFS='|' read -r dir config options console <<<"$case"
  console=${case##*|}
  mkdir "$AREA/$dir"
  write_basic_config $config
  # shellcheck disable=SC2086
  run_lomarix $options
  expect_rc 1
  expect_stdout "${BANNER}${console}"
  [ -d "$AREA/$dir" ] && [ -z "$(ls -A "$AREA/$dir")" ] || fail "$dir: the directory was changed"
  rmdir "$AREA/$dir"
  expect_missing "$AREA/index.htm"
  expect_missing "$AREA/files.bak"
done

# The template and the configuration file as directories.
mkdir "$WORK/template"
mv "$BIN/lomarix.htm" "$WORK/template/"
mkdir "$BIN/lomarix.htm"
write_basic_config BBSFILE=list.bbs
run_lomarix -i
expect_rc 1
expect_stdout "${BANNER}Create index.htm:
Error open $BIN/lomarix.htm
"
expect_missing "$AREA/index.htm"

# A directory where the configuration would be is no configuration (where this machine's own
# /etc/lomarix can be kept out of sight).
if system_config_hidden; then
  rm "$BIN/lomarix.cfg"
  mkdir "$BIN/lomarix.cfg"
  run_lomarix
  expect_rc 1
  expect_stdout "${BANNER}Error in lomarix.cfg
$BIN/lomarix.cfg: no such file, or it cannot be read
"
  expect_missing "$AREA/files.bbs"
fi
finish
