# Four areas sharing one DIZCACHE, run at once (as lomarix-all -j4 does) and ending together:
# each run's fresh entries survive the others' writes, round after round, and the other
# entries the file held stay. The unpackers wait for each other, so that the four runs reach
# the cache at the same moment; the cache is large, so that replacing it takes a while.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool arj 7z python3

CACHE=$WORK/cache/dizcache
BAR=$WORK/barrier
mkdir -p "$WORK/cache" "$WORK/big" "$WORK/src" "$BAR"
cat >"$WORK/7z.sh" <<SH
#!/bin/sh
: >"$BAR/\$\$"
n=0
while [ "\$(ls "$BAR" | wc -l)" -lt 4 ] && [ \$n -lt 600 ]; do sleep 0.05; n=\$((n + 1)); done
exec /usr/bin/7z "\$@"
SH
chmod 755 "$WORK/7z.sh"
write_basic_config "ARCHIVE=ARJ" "UNPACKER=$WORK/7z.sh" "EXTRACT=e -y -ssc-" "DIZCACHE=$CACHE" \
  "EXCEPTFILE=FILES.*"

# What other areas left: 20,000 entries of an area that still exists.
python3 "$(dirname "$0")/cache_file.py" make "$CACHE" "$WORK/big" 20000

add_archive() {  # AREA NAME
  printf 'Description of %s\r\n' "$1/$2" >"$WORK/src/file_id.diz"
  (cd "$WORK/src" && arj a -y "$WORK/$1/$2" file_id.diz >/dev/null)
}
for round in 1 2 3; do
  rm -f "$BAR"/*
  pids=()
  for area in a1 a2 a3 a4; do
    mkdir -p "$WORK/$area"
    add_archive $area R$round.ARJ
    (cd "$WORK/$area" && exec "$BIN/lomarix" >"$WORK/$area.stdout" 2>&1) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "round $round: a run ended with $?"; done
  python3 "$(dirname "$0")/cache_file.py" entries "$CACHE" >"$WORK/entries"
  for area in a1 a2 a3 a4; do
    for r in $(seq 1 $round); do
      grep -qxF "$WORK/$area/R$r.ARJ" "$WORK/entries" || fail "round $round: the entry of $area/R$r.ARJ is lost"
    done
  done
  grep -qxF "$WORK/big/F19999.ARJ" "$WORK/entries" || fail "round $round: the other area's entries are lost"
done
[ -z "$(ls -A "$WORK/cache" | grep -v '^dizcache$')" ] || fail "left beside the cache: $(ls -A "$WORK/cache")"
finish
