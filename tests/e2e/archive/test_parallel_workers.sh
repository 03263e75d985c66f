# Archives read by several workers (WORKERS=8) give the list and the console of one worker,
# byte for byte: the corpus in ARJ and ZIP with every archive going to its unpacker (the
# fallback forced) and with the built-in reader, beside archives without a description, with
# only the second ALTDIZ name, that are noise, whose unpacker cannot start or runs out of
# time. The unpackers really run at once, each in a private directory of its own below
# TMPDIR, never in TMPDIR itself; a Ctrl-C in the middle leaves nothing behind.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip arj 7z

CORPUS=$SOURCE_DIR/tests/data/corpus/diz
TMP=$WORK/tmp
LOG=$WORK/log
mkdir -p "$TMP" "$LOG" "$WORK/src"
# A stale copy in TMPDIR that no run may take for an extracted one.
printf 'STALE DESCRIPTION\r\n' >"$TMP/FILE_ID.DIZ"

# Stand-ins: log the working directory, note how many run at once, then run the real one.
# SLOW.ARJ sleeps past the time limit.
for tool in unzip 7z; do
  cat >"$WORK/$tool.sh" <<SH
#!/bin/sh
for arg in "\$@"; do archive=\$member; member=\$arg; done
echo "\${archive##*/} \$(pwd)" >>"$LOG/cwd.\$\$"
: >"$LOG/running.\$\$"
ls "$LOG" | grep -c '^running' >>"$LOG/together.\$\$"
[ "\${archive##*/}" = SLOW.ARJ ] && sleep 5
[ -e "$WORK/slow" ] && sleep 0.2
rm -f "$LOG/running.\$\$"
exec /usr/bin/$tool "\$@"
SH
  chmod 755 "$WORK/$tool.sh"
done

make_arj() { (cd "$WORK/src" && arj a -y "$1" "${@:2}" >/dev/null); }
n=0
for diz in "$CORPUS"/*.diz; do
  n=$((n + 1))
  rm -rf "$WORK/src"/* && printf 'payload %s\r\n' "$n" >"$WORK/src/READ.ME"
  if [ $((n % 2)) = 0 ]; then cp "$diz" "$WORK/src/FILE_ID.DIZ"; else cp "$diz" "$WORK/src/file_id.diz"; fi
  member=$(ls "$WORK/src" | grep -i file_id)
  make_arj "$AREA/C$n.ARJ" "$member" READ.ME
  (cd "$WORK/src" && zip -q "$AREA/Z$n.ZIP" "$member" READ.ME)
done
rm -rf "$WORK/src"/* && printf 'second name only\r\n' >"$WORK/src/desc.sdi" && cp "$CORPUS/001_"*.diz "$WORK/src/READ.ME"
make_arj "$AREA/SDI.ARJ" desc.sdi READ.ME
(cd "$WORK/src" && zip -q "$AREA/SDI.ZIP" desc.sdi READ.ME)
make_arj "$AREA/NONE.ARJ" READ.ME
(cd "$WORK/src" && zip -q "$AREA/NONE.ZIP" READ.ME)
random_bytes 7 3000 >"$AREA/NOISE.ARJ"
random_bytes 9 3000 >"$AREA/NOISE.ZIP"
printf 'a plain file\r\n' >"$AREA/PLAIN.TXT"
printf 'an old description\r\n' >"$WORK/old"

config() {  # WORKERS, BUILTINREAD, then extra lines
  printf '%s\n' "ARCHIVE=ZIP" "UNPACKER=$WORK/unzip.sh" "EXTRACT=-o -j -C -LL" \
    "ARCHIVE=ARJ" "UNPACKER=$WORK/7z.sh" "EXTRACT=e -y -ssc-" "ARCHIVE=BAD" \
    "UNPACKER=$WORK/missing-unpacker" "EXTRACT=x" "ALTDIZ=desc.sdi" "TMPDIR=$TMP" \
    "WORKERS=$1" "BUILTINREAD=$2" "TIMELIMIT=2" "FILESIZE=B" "SORTFILES=${SORT:-Y}" \
    "EXCEPTFILE=FILES.*" "${@:3}" >"$BIN/lomarix.cfg"
}
random_bytes 11 500 >"$AREA/BROKEN.BAD"
cp "$AREA/C1.ARJ" "$AREA/SLOW.ARJ"
printf 'SLOW.ARJ     kept from the old list\r\n' >"$WORK/old.bbs"

run_with() {  # WORKERS BUILTINREAD: console and list into $WORK/out.WORKERS.BUILTINREAD
  config "$1" "$2"
  rm -f "$LOG"/* "$AREA/files.bak"
  cp "$WORK/old.bbs" "$AREA/files.bbs"
  run_lomarix
  expect_rc 0
  cp "$WORK/stdout" "$WORK/console.$1.$2"
  cp "$AREA/files.bbs" "$WORK/list.$1.$2"
  cat "$LOG"/cwd.* 2>/dev/null | sort >"$WORK/cwd.$1.$2"
  sort -n "$LOG"/together.* 2>/dev/null | tail -1 >"$WORK/together.$1.$2"
}

for order in Y N; do
  for builtin in N Y; do
    SORT=$order run_with 1 $builtin
    SORT=$order run_with 8 $builtin
    what="SORTFILES=$order BUILTINREAD=$builtin"
    expect_same_file "$WORK/list.1.$builtin" "$WORK/list.8.$builtin"
    expect_same_file "$WORK/console.1.$builtin" "$WORK/console.8.$builtin"
    grep -q 'STALE' "$WORK/list.8.$builtin" && fail "$what: the stale copy in TMPDIR was taken"
    grep -q '^SLOW.ARJ        Archiver stopped after 2 s' "$WORK/console.8.$builtin" ||
      fail "$what: no time limit for SLOW.ARJ in its place"
    grep -q '^BROKEN.BAD      Archiver error' "$WORK/console.8.$builtin" ||
      fail "$what: no archiver error for BROKEN.BAD in its place"
    # One worker runs every unpacker in TMPDIR itself, as always; eight, each in its own
    # directory below it.
    if [ -s "$WORK/cwd.1.$builtin" ]; then
      [ "$(awk '{ print $2 }' "$WORK/cwd.1.$builtin" | sort -u)" = "$TMP" ] ||
        fail "$what: one worker ran an unpacker outside TMPDIR"
    fi
    awk -v tmp="$TMP/" '{ if (index($2, tmp) != 1 || $2 == tmp) bad = 1; seen[$2]++ }
      END { for (d in seen) if (seen[d] > 1) bad = 1; exit bad }' "$WORK/cwd.8.$builtin" ||
      fail "$what: eight workers shared a directory or used TMPDIR itself: $(head -3 "$WORK/cwd.8.$builtin")"
  done
done
# With every archive going to its unpacker, 86 of them, most found a description.
[ "$(grep -c 'Ok$' "$WORK/console.8.N")" -ge 80 ] || fail "too few descriptions: $(tail -2 "$WORK/console.8.N")"
[ -z "$(ls -A "$TMP")" ] || fail "TMPDIR holds $(ls -A "$TMP")"

# They do run at once.
touch "$WORK/slow"
run_with 8 N
[ "$(cat "$WORK/together.8.N")" -ge 2 ] || fail "the unpackers never ran at once"

# Ctrl-C while the workers run: the program ends as the signal says, no unpacker lives on,
# and neither the workers' directories nor a private TMPDIR stay.
for tmpdir in configured private; do
  if [ $tmpdir = configured ]; then config 8 N; else config 8 N && sed -i '/^TMPDIR=/d' "$BIN/lomarix.cfg"; fi
  mkdir -p "$WORK/systmp"
  (cd "$AREA" && TMPDIR=$WORK/systmp exec "$BIN/lomarix" >/dev/null 2>&1) &
  program=$!
  sleep 1
  kill -INT "$program"
  wait "$program"
  rc=$?
  [ "$rc" = 130 ] || fail "$tmpdir TMPDIR: exit code $rc after Ctrl-C"
  sleep 0.5
  pgrep -f "$WORK/(unzip|7z).sh" >/dev/null && fail "$tmpdir TMPDIR: an unpacker outlived the program"
  [ -z "$(ls -A "$TMP")" ] || fail "$tmpdir TMPDIR: left $(ls -A "$TMP")"
  [ -z "$(ls -A "$WORK/systmp")" ] || fail "$tmpdir TMPDIR: left $(ls -A "$WORK/systmp")"
done
rm -f "$WORK/slow"
finish
