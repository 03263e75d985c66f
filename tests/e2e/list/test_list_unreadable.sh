# A file that the running user cannot open is listed with size 0 and its own date, whichever
# class of its permissions (owner, group, others) denies it; a readable one keeps its size.
# Run as an unprivileged user, since root opens every file.
source "$(dirname "$0")/../lib.sh" "$@"

if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: root without setpriv"; rm -rf "$WORK"; exit 77; }
  user=65534
else
  user=$(id -u)
fi

# name, owner (me: the running user, root: another one), mode, size in the list
cases="OPEN.TXT    me   644 5
OWNONLY.TXT me   400 5
NOOWNER.TXT me   044 0
GROUP.TXT   root 640 0
OTHERS.TXT  root 604 5
NONE.TXT    me   000 0
WRITE.TXT   root 222 0"
expected=""
while read -r name owner mode size; do
  printf 'hello' >"$AREA/$name"
  touch -d '2003-04-05 06:07' "$AREA/$name"
  if [ "$owner" = me ]; then chown "$user:$user" "$AREA/$name" 2>/dev/null; fi
  chmod "$mode" "$AREA/$name"
  expected+=$(printf '%-13s%8s 05-04-2003 ' "$name" "$size")$'\n'
done <<<"$cases"

write_basic_config SORTFILES=Y FILESIZE=B FILEDATE=Y BBSFILE=$WORK/out/list.bbs
mkdir -p "$WORK/out"
chmod 777 "$WORK/out"
chmod 755 "$WORK" "$BIN" "$AREA"
chmod 644 "$BIN/lomarix.cfg"
(cd "$AREA" && as_user "$BIN/lomarix" >"$WORK/stdout" 2>"$WORK/stderr")
RC=$?
expect_no_stderr
expect_rc 0
expected_sorted=$(printf "%s" "$expected" | LC_ALL=C sort)$'\n'
expect_file_crlf "$WORK/out/list.bbs" "$expected_sorted"
finish
