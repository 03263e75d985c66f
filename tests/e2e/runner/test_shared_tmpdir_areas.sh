# Two areas listed at the same moment with one configured TMPDIR (lomarix-all over areas that
# share a configuration): each list gets its own archives' descriptions, never the other's.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip

mkdir -m 700 "$WORK/tmp"
write_basic_config "TMPDIR=$WORK/tmp" SORTFILES=Y EXCEPTFILE=FILES.*
count=80
for area in A B; do
  mkdir -p "$WORK/$area" "$WORK/src$area"
  for i in $(seq -w 1 $count); do
    printf 'Area %s file %s\r\n' "$area" "$i" >"$WORK/src$area/file_id.diz"
    (cd "$WORK/src$area" && zip -q "$WORK/$area/F$i.ZIP" file_id.diz)
  done
done

for area in A B; do
  (cd "$WORK/$area" && "$BIN/lomarix" >"$WORK/stdout.$area" 2>&1) &
done
wait

for area in A B; do
  expected=""
  for i in $(seq -w 1 $count); do
    expected+="F$i.ZIP      Area $area file $i"$'\n'
  done
  expect_file_crlf "$WORK/$area/files.bbs" "$expected"
  grep -q "Files: $count / dized: $count" "$WORK/stdout.$area" ||
    fail "area $area: $(tail -n 2 "$WORK/stdout.$area")"
done
finish
