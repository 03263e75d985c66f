# The description cache (DIZCACHE) changes nothing but the work done, also with eight workers
# reading ahead: over a cold run, a warm run and runs after archives were touched, replaced
# (with their size and time put back), rewritten in place, renamed, deleted and added, the
# list and the console equal those of a run without the cache, and only the archives that
# changed are read again. A damaged, cut or other-version cache is named and not trusted; a
# killed run leaves the old cache whole.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip arj 7z

CORPUS=$SOURCE_DIR/tests/data/corpus/diz
CACHE=$WORK/cache/diz.cache
LOG=$WORK/unpacker.log
mkdir -p "$WORK/cache" "$WORK/src"

# Stand-ins that log which archive and member they are asked for, then run the real unpacker;
# with kill.flag present, asking for E.ZIP kills the program (as a power cut would).
for tool in unzip 7z; do
  cat >"$WORK/$tool.sh" <<SH
#!/bin/sh
for arg in "\$@"; do archive=\$member; member=\$arg; done
echo "\${archive##*/} \$member" >>"$LOG"
if [ -e "$WORK/kill.flag" ] && [ "\${archive##*/}" = E.ZIP ]; then kill -KILL \$PPID; sleep 5; fi
exec /usr/bin/$tool "\$@"
SH
  chmod 755 "$WORK/$tool.sh"
done

config() {  # BUILTINREAD value, then extra lines
  local builtin=$1
  shift
  printf '%s\n' "ARCHIVE=ZIP" "UNPACKER=$WORK/unzip.sh" "EXTRACT=-o -j -C -LL" \
    "ARCHIVE=ARJ" "UNPACKER=$WORK/7z.sh" "EXTRACT=e -y -ssc-" "ALTDIZ=desc.sdi" \
    "BUILTINREAD=$builtin" "FILESIZE=B" "FILEDATE=Y" "SORTFILES=Y" "EXCEPTFILE=FILES.*" "$@"
}
mkdir -p "$WORK/cbin"
cp "$BIN/lomarix" "$WORK/cbin/lomarix"

# An archive NAME holding DIZ (a corpus file) as MEMBER, and a payload; stored, so that two
# descriptions of one length give archives of one size.
make_archive() {
  local name=$1 diz=$2 member=$3
  rm -rf "$WORK/src" && mkdir -p "$WORK/src"
  cp "$diz" "$WORK/src/$member"
  printf 'payload of %s\r\n' "$name" >"$WORK/src/README.TXT"
  case $name in
    *.ZIP) (cd "$WORK/src" && zip -q -X -0 "$WORK/new.zip" "$member" README.TXT && mv "$WORK/new.zip" "$WORK/new.tmp") ;;
    *.ARJ) (cd "$WORK/src" && arj a -y "$WORK/new.arj" "$member" README.TXT >/dev/null && mv "$WORK/new.arj" "$WORK/new.tmp") ;;
  esac
}
# Puts the archive just made into both areas.
place() {
  cp "$WORK/new.tmp" "$WORK/plain/$1"
  cp "$WORK/new.tmp" "$WORK/cached/$1"
  touch -d "${2:-2024-05-06 07:08:09}" "$WORK/plain/$1" "$WORK/cached/$1"
  rm -f "$WORK/new.tmp"
}
in_both() {
  (cd "$WORK/plain" && "$@")
  (cd "$WORK/cached" && "$@")
}

# Runs without and with the cache, compares the lists and the consoles; the console with the
# cache may begin with LEAD. The cached run's unpacker calls end up in $WORK/asked.
compare_runs() {
  local what=$1 lead=${2:-}
  (cd "$WORK/plain" && "$BIN/lomarix" >"$WORK/plain.stdout" 2>&1)
  : >"$LOG"
  (cd "$WORK/cached" && "$WORK/cbin/lomarix" >"$WORK/cached.stdout" 2>&1)
  RC=$?
  sort "$LOG" | grep -v '^$' >"$WORK/asked" || true
  [ "$RC" = 0 ] || fail "$what: exit code $RC"
  cmp -s "$WORK/plain/files.bbs" "$WORK/cached/files.bbs" || {
    fail "$what: the lists differ"
    diff "$WORK/plain/files.bbs" "$WORK/cached/files.bbs" | head -10
  }
  { printf '%s' "$BANNER"; [ -n "$lead" ] && printf '%s\n' "$lead"; tail -n +5 "$WORK/plain.stdout"; } \
    >"$WORK/expected.stdout"
  cmp -s "$WORK/expected.stdout" "$WORK/cached.stdout" || {
    fail "$what: the consoles differ"
    diff "$WORK/expected.stdout" "$WORK/cached.stdout" | head -10
  }
}
expect_asked() {  # the cached run's unpacker calls, "ARCHIVE MEMBER" lines sorted
  local expected
  expected=$(printf '%s\n' "$@" | grep -v '^$' | sort)
  [ "$(cat "$WORK/asked")" = "$expected" ] || fail "$1...: asked $(tr '\n' ',' <"$WORK/asked"), expected $(tr '\n' ',' <<<"$expected")"
}

DIZ=("$CORPUS"/00[1-9]_*.diz)
for builtin in N Y; do
  rm -rf "$WORK/plain" "$WORK/cached" "$CACHE"
  mkdir -p "$WORK/plain" "$WORK/cached"
  config "$builtin" >"$BIN/lomarix.cfg"
  # With the built-in reader the cached runs also read ahead in eight workers.
  workers=1
  [ "$builtin" = Y ] && workers=8
  config "$builtin" "DIZCACHE=$CACHE" "WORKERS=$workers" >"$WORK/cbin/lomarix.cfg"
  make_archive A.ZIP "${DIZ[0]}" file_id.diz && place A.ZIP
  make_archive B.ZIP "${DIZ[1]}" FILE_ID.DIZ && place B.ZIP
  make_archive C.ARJ "${DIZ[2]}" FILE_ID.DIZ && place C.ARJ
  make_archive D.ZIP "${DIZ[3]}" desc.sdi && place D.ZIP
  make_archive E.ZIP "${DIZ[4]}" notes.txt && place E.ZIP
  in_both sh -c 'printf "plain file" >PLAIN.TXT'

  # Which unpacker calls a cold run makes: all of them without the built-in reader, the
  # fallback for ARJ with it.
  if [ "$builtin" = N ]; then
    all=("A.ZIP file_id.diz" "B.ZIP file_id.diz" "C.ARJ file_id.diz" "D.ZIP file_id.diz"
      "D.ZIP desc.sdi" "E.ZIP file_id.diz" "E.ZIP desc.sdi")
  else
    all=("C.ARJ file_id.diz")
  fi
  compare_runs "BUILTINREAD=$builtin, cold"
  expect_asked "${all[@]}"
  [ -f "$CACHE" ] || fail "no cache was written"
  compare_runs "BUILTINREAD=$builtin, warm"
  expect_asked

  # Touched; replaced by one of the same size and time; renamed; deleted; added.
  in_both touch -d '2025-01-01 00:00' A.ZIP
  size_before=$(stat -c %s "$WORK/cached/B.ZIP")
  head -c "$(stat -c %s "${DIZ[1]}")" "${DIZ[5]}" >"$WORK/same_length.diz"
  make_archive B.ZIP "$WORK/same_length.diz" FILE_ID.DIZ
  [ "$(stat -c %s "$WORK/new.tmp")" = "$size_before" ] || fail "the replacement of B.ZIP has another size"
  place B.ZIP
  in_both mv C.ARJ C2.ARJ
  in_both rm D.ZIP
  make_archive F.ZIP "${DIZ[6]}" file_id.diz && place F.ZIP
  compare_runs "BUILTINREAD=$builtin, after changes"
  if [ "$builtin" = N ]; then
    expect_asked "A.ZIP file_id.diz" "B.ZIP file_id.diz" "C2.ARJ file_id.diz" "F.ZIP file_id.diz"
  else
    expect_asked "C2.ARJ file_id.diz"
  fi
  grep -q "$(head -c 20 "$WORK/same_length.diz" | tr -d '\r' | head -1 | cut -c1-10)" "$WORK/cached/files.bbs" ||
    fail "the replaced B.ZIP kept its old description"

  # Rewritten in place, with the write time put back: the same inode, size and time. The
  # byte goes into the payload, which the unpacker does not check when it extracts the
  # description (one that fails on a damaged description is read on every run).
  in_both sh -c 'touch -r B.ZIP ref && at=$(grep -obUa "payload of" B.ZIP | cut -d: -f1) && printf "X" | dd of=B.ZIP bs=1 seek=$at conv=notrunc 2>/dev/null && touch -r ref B.ZIP && rm ref'
  compare_runs "BUILTINREAD=$builtin, rewritten in place"
  [ "$builtin" = N ] && expect_asked "B.ZIP file_id.diz"
  compare_runs "BUILTINREAD=$builtin, warm again"
  expect_asked
done

# A cache that cannot be trusted is named, not used, and replaced by a sound one.
cp "$CACHE" "$WORK/good.cache"
size=$(stat -c %s "$CACHE")
damage() {
  case $1 in
    flipped) cp "$WORK/good.cache" "$CACHE"; printf '\377' | dd of="$CACHE" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null ;;
    truncated) head -c $((size / 2)) "$WORK/good.cache" >"$CACHE" ;;
    empty) : >"$CACHE" ;;
    version) cp "$WORK/good.cache" "$CACHE"; printf '\011' | dd of="$CACHE" bs=1 seek=26 conv=notrunc 2>/dev/null ;;
  esac
}
for kind in flipped truncated empty version; do
  damage $kind
  why="is damaged"
  [ $kind = version ] && why="was written by another version"
  compare_runs "a $kind cache" "Description cache $CACHE $why; every archive is read again"
  expect_asked "C2.ARJ file_id.diz"
  compare_runs "after a $kind cache"
  expect_asked
done

# Killed while reading: the old cache stays whole, and the next run uses it.
in_both touch -d '2025-02-02 00:00' A.ZIP F.ZIP
config N "DIZCACHE=$CACHE" >"$WORK/cbin/lomarix.cfg"
config N >"$BIN/lomarix.cfg"
compare_runs "without the built-in reader"
cp "$CACHE" "$WORK/before_kill.cache"
in_both touch -d '2025-03-03 00:00' A.ZIP
touch "$WORK/kill.flag"
in_both touch -d '2025-03-03 00:00' E.ZIP
(cd "$WORK/cached" && exec "$WORK/cbin/lomarix" >/dev/null 2>&1)
rm "$WORK/kill.flag"
expect_same_file "$WORK/before_kill.cache" "$CACHE"
[ -z "$(find "$WORK/cache" -name '.*')" ] || fail "the killed run left a file beside the cache"
compare_runs "after a killed run" "The last run did not finish; the old descriptions come from files.bak"
expect_asked "A.ZIP file_id.diz" "E.ZIP desc.sdi" "E.ZIP file_id.diz"

# A cache file kept in the area is not listed.
config N "DIZCACHE=files.dzc" >"$WORK/cbin/lomarix.cfg"
compare_runs "a cache in the area, cold"
[ -f "$WORK/cached/files.dzc" ] || fail "the cache in the area was not written"
compare_runs "a cache in the area, warm"
expect_asked
finish
