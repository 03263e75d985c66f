# The add mode never leaves an archive without its other members: after a packer that cuts
# the archive and fails, dies, or takes the program down with it, the real unzip still finds
# every member intact.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip
ulimit -c 0

mkdir -p "$WORK/src"
for i in 1 2 3; do
  seq -f "member $i line %g" 1 2000 >"$WORK/src/m$i.txt"
done
(cd "$WORK/src" && zip -q -X GAME.ZIP m1.txt m2.txt m3.txt)

# The archive as unzip sees it: it tests sound and holds the three members unchanged.
expect_archive_intact() {
  local archive=$1 i
  unzip -tqq "$archive" >/dev/null 2>&1 || fail "$2: unzip finds $archive broken"
  for i in 1 2 3; do
    unzip -p "$archive" "m$i.txt" 2>/dev/null | cmp -s - "$WORK/src/m$i.txt" ||
      fail "$2: m$i.txt in $archive is lost or changed"
  done
}

# Stand-in packers, called as: packer ADD-words archive file_id.diz. Each cuts the archive to
# its first half, as a packer that dies while rewriting it in place would.
standin() {
  printf '#!/bin/sh\nfor last; do :; done\narchive=$2\nsize=$(wc -c <"$archive")\n'
  printf 'head -c $((size / 2)) "$archive" >"$archive.cut" && mv "$archive.cut" "$archive"\n%s\n' "$1"
}
standin 'exit 1' >"$BIN/cut-and-fail"
standin 'kill -SEGV $$' >"$BIN/cut-and-segv"
standin 'kill -TERM $PPID; exit 1' >"$BIN/cut-and-stop-program"
chmod +x "$BIN"/cut-*

# packer | exit code of the program | last console line
cases=(
  "cut-and-fail|0|Description added: 0"
  "cut-and-segv|0|Description added: 0"
  "cut-and-stop-program|143|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r packer rc last <<<"$row"
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src/GAME.ZIP" "$AREA/"
  printf 'GAME.ZIP      A new description\r\n' >"$AREA/files.bbs"
  write_config <<EOF
ARCHIVE=ZIP
UNPACKER=/usr/bin/unzip
EXTRACT=-o -j -C -LL
PACKER=$BIN/$packer
ADD=-j
EOF
  run_lomarix -f 2>/dev/null
  expect_rc "$rc"
  [ -z "$last" ] || [ "$(tail -1 "$WORK/stdout")" = "$last" ] ||
    fail "$packer: last console line: $(tail -1 "$WORK/stdout")"
  expect_archive_intact "$AREA/GAME.ZIP" "$packer"
done

# The real zip adds the description and keeps the members.
write_basic_config
rm -rf "$AREA" && mkdir -p "$AREA"
cp "$WORK/src/GAME.ZIP" "$AREA/"
printf 'GAME.ZIP      A new description\r\n' >"$AREA/files.bbs"
run_lomarix -f
expect_rc 0
expect_archive_intact "$AREA/GAME.ZIP" zip
[ "$(unzip -p "$AREA/GAME.ZIP" file_id.diz)" = $'A new description\r' ] ||
  fail "zip: file_id.diz holds: $(unzip -p "$AREA/GAME.ZIP" file_id.diz | od -c | head -3)"

finish
