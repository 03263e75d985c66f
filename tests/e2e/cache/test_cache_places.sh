# A description cache that another user could have made or changed is neither read nor
# written: a forged cache with the archive's real identity (as a user with write access to
# its directory can make one) gives the list its text only where the file is the sysop's. A
# FIFO at the cache path does not stop the run. Each refusal is named on the console, and the
# list is the one a run without the cache writes.
source "$(dirname "$0")/../lib.sh" "$@"
HERE=$(dirname "$0")
need_tool zip python3
[ "$(id -u)" = 0 ] || { echo "SKIP: the cases need files of another user (root only)"; rm -rf "$WORK"; exit 77; }

mkdir -p "$WORK/src"
printf 'Genuine text\r\n' >"$WORK/src/file_id.diz"
(cd "$WORK/src" && zip -q "$AREA/GAME.ZIP" file_id.diz)

# The forgery: the cache a run wrote, with another text of the same length and the checksum
# made anew.
forge() {
  python3 - "$1" <<'PY'
import sys
path = sys.argv[1]
data = open(path, 'rb').read()
open(path, 'wb').write(data.replace(b'Genuine text', b'Forged! text'))
PY
  python3 "$HERE/cache_file.py" resum "$1"
}

C=$WORK/c
# Each case: the cache's directory and file made as the case says, then the reason shown.
cases=(
  "a file of another user|chown nobody \$C/cache|\$C/cache belongs to another user"
  "a file others may write|chmod 0666 \$C/cache|\$C/cache can be written by other users"
  "a directory others may write|chmod 0777 \$C|\$C can be written by other users"
  "a directory of another user|chown nobody \$C|\$C belongs to another user"
  "a directory above of another user|mkdir \$WORK/up && mv \$C \$WORK/up/c && C=\$WORK/up/c && chown nobody \$WORK/up|\$WORK/up belongs to another user"
  "a symbolic link|mv \$C/cache \$C/real && ln -s real \$C/cache|\$C/cache is a symbolic link"
  "a FIFO|rm \$C/cache && mkfifo \$C/cache|\$C/cache is not a plain file"
)
write_basic_config "EXCEPTFILE=FILES.*"
run_lomarix
cp "$AREA/files.bbs" "$WORK/plain.bbs"
for entry in "${cases[@]}"; do
  IFS='|' read -r what make why <<<"$entry"
  C=$WORK/c
  rm -rf "$C" "$WORK/up" && mkdir -m 0755 "$C"
  write_basic_config "EXCEPTFILE=FILES.*" "DIZCACHE=$C/cache"
  run_lomarix
  forge "$C/cache"
  eval "$make"
  write_basic_config "EXCEPTFILE=FILES.*" "DIZCACHE=$C/cache"
  # The file as it was; none is written over it.
  rm -f "$WORK/before"
  [ -f "$C/cache" ] && [ ! -L "$C/cache" ] && cp "$C/cache" "$WORK/before"
  (cd "$AREA" && timeout 20 "$BIN/lomarix" >"$WORK/stdout" 2>&1)
  RC=$?
  expect_rc 0
  expect_stdout "${BANNER}Description cache $C/cache is not used: $(eval echo "$why"); every archive is read again"$'\nGAME.ZIP       Ok\n\n Files: 1 / dized: 1\n'
  grep -q Forged "$AREA/files.bbs" && fail "$what: the forged text was listed"
  expect_same_file "$WORK/plain.bbs" "$AREA/files.bbs"
  if [ -f "$WORK/before" ]; then
    expect_same_file "$WORK/before" "$C/cache"
  fi
done

# The sysop's own cache, forged or not, is used: it is the sysop's.
rm -rf "$C" && mkdir -m 0755 "$C"
write_basic_config "EXCEPTFILE=FILES.*" "DIZCACHE=$C/cache"
run_lomarix
forge "$C/cache"
run_lomarix
expect_rc 0
grep -q 'Forged! text' "$AREA/files.bbs" || fail "the sysop's own cache was not used"
finish
