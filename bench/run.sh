#!/usr/bin/env bash
# Benchmarks of the program over generated file areas: wall time (median of several runs),
# peak resident memory and files per second, with the targets judged beside the figures.
# Builds the program (Release) unless --program names one; everything else is made in a
# temporary directory that is removed at the end.
#
# Usage: bench/run.sh [--smoke] [--program PATH] [--out DIR] [--runs N] [--only LIST] [--keep]
#   --smoke    tiny areas and one run per case, no targets judged (keeps the harness working)
#   --only     the scenarios to measure, by number, comma-separated (default: all)
#   --program  the built program to measure (skips the build)
#   --out      where results.csv and results.txt go (default bench/out)
#   --runs N   runs per fast case (default 5; the slow cases get at most 3)
#   --keep     keep the temporary directory
#   --windows DIR  the windows/build.sh build for scenario 9 (default build-windows)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
smoke=0
program=""
out="$here/out"
runs_fast=5
runs_slow=3
keep=0
only=""
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1 ;;
    --program) program=$2; shift ;;
    --out) out=$2; shift ;;
    --runs) runs_fast=$2; runs_slow=$(( $2 < 3 ? $2 : 3 )); shift ;;
    --only) only=$2; shift ;;
    --keep) keep=1 ;;
    --windows) windows_build=$2; shift ;;
    *) echo "usage: bench/run.sh [--smoke] [--program PATH] [--out DIR] [--runs N] [--only LIST] [--keep] [--windows DIR]"; exit 64 ;;
  esac
  shift
done

wanted() {  # SCENARIO: whether --only leaves it in
  [ -z "$only" ] || [[ ",$only," == *",$1,"* ]]
}

for tool in /usr/bin/time cc awk zip unzip arj 7z jlha lhasa pkg-config; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "bench: $tool is not installed (packages: time, gcc, zip, unzip, arj, p7zip-full, jlha-utils, lhasa, pkg-config, libarchive-dev)"
    exit 77
  fi
done

if [ "$smoke" = 1 ]; then
  small=20 large=200 huge=500 archives=5 big_archives=3 big_kib=64 runs_fast=1 runs_slow=1
  read_archives=5 cached=5 arj_archives=8
else
  small=10000 large=100000 huge=1000000 archives=1000 big_archives=200 big_kib=1024
  read_archives=2000 cached=10000 arj_archives=500
fi

if [ -z "$program" ]; then
  build=$root/build-bench
  echo "Building $build (Release) ..."
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOMARIX_TESTS=OFF \
    -DLOMARIX_WERROR=ON >/dev/null
  cmake --build "$build" -j2 >/dev/null
  program=$build/lomarix
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lomarix-bench.XXXXXX")
cleanup() {
  cd /
  if [ "$keep" = 1 ]; then echo "kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
mkdir -p "$out"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

cc -O2 -o "$WORK/spawn_loop" "$here/spawn_loop.c"
cc -O2 -o "$WORK/own_cpu" "$here/own_cpu.c"
cc -O2 -o "$WORK/plain_floor" "$here/plain_floor.c"
cc -O2 -o "$WORK/index_floor" "$here/index_floor.c"
# shellcheck disable=SC2046
cc -O2 -o "$WORK/builtin_floor" "$here/builtin_floor.c" $(pkg-config --cflags --libs libarchive)

# --- The shipped configuration's ZIP format: the loops run the same programs and switches. ---
shipped=$root/lomarix.cfg
format_value() {  # FORMAT KEY: the shipped value of KEY in the ARCHIVE=FORMAT group
  awk -v format="$1" -v want="$2" '
    function value(line) { line = substr(line, index(line, "=") + 1); sub(/;.*/, "", line);
                           sub(/[ \t\r]+$/, "", line); return line }
    /^ARCHIVE=/ { in_zip = (value($0) == format); next }
    /^[Ff]_[Ee][Xx][Tt]=/ { in_zip = 0 }
    in_zip && toupper(substr($0, 1, length(want) + 1)) == want "=" { found = value($0) }
    END { print found }' "$shipped"
}
zip_value() { format_value ZIP "$1"; }
unpacker=$(zip_value UNPACKER)
packer=$(zip_value PACKER)
[ -n "$unpacker" ] || unpacker=$packer
read -r -a extract <<<"$(zip_value EXTRACT)"
read -r -a add <<<"$(zip_value ADD)"
if [ -z "$unpacker" ] || [ -z "$packer" ]; then
  echo "bench: the shipped configuration has no ZIP unpacker or packer"
  exit 1
fi

# A copy of the program with its own configuration (the shipped one with the given lines
# replaced or added) and the shipped template next to it.
make_bin() {
  local dir=$WORK/$1 kv key
  shift
  mkdir -p "$dir"
  cp "$program" "$dir/lomarix"
  cp "$root/lomarix.htm" "$dir/lomarix.htm"
  cp "$root/lomarix-utf8.htm" "$dir/lomarix-utf8.htm"
  cp "$shipped" "$dir/lomarix.cfg"
  for kv in "$@"; do
    key=${kv%%=*}
    if [ "$key" != ALTDIZ ] && grep -q "^$key=" "$dir/lomarix.cfg"; then
      sed -i "s|^$key=.*|$kv|" "$dir/lomarix.cfg"
    else
      printf '%s\n' "$kv" >>"$dir/lomarix.cfg"
    fi
  done
}

# --- Areas ---
echo "Generating areas in $WORK ..."

# N empty plain files, and the previous list for them in the layout the program writes with
# FILESIZE B and FILEDATE Y: name in 13, size in 8 and a blank, date and a blank, then the
# description from column 34; the second line indented by 33 blanks.
make_plain_area() {
  local n=$1 dir=$WORK/plain_$1
  mkdir -p "$dir"
  awk -v n="$n" -v dir="$dir" -v list="$WORK/list_$n.bbs" 'BEGIN {
    for (i = 0; i < n; i++) {
      name = sprintf("F%07d.DAT", i)
      f = dir "/" name; printf "" > f; close(f)
      printf "%-13s%8d %s Description of %s, first line\r\n%33sand its second line\r\n",
             name, 0, "22-12-2026", name, "" > list
    }
    close(list) }'
}
make_plain_area "$small"
make_plain_area "$large"
make_plain_area "$huge"

# Archive templates: one with file_id.diz, one with desc.sdi in its place; a payload each.
mkdir -p "$WORK/tpl_diz" "$WORK/tpl_sdi"
for t in diz sdi; do
  awk 'BEGIN { for (i = 0; i < 200; i++) printf "Payload line %d of the archived program.\r\n", i }' \
    >"$WORK/tpl_$t/README.TXT"
done
printf 'Benchmark archive\r\nwith a two-line file_id.diz\r\n' >"$WORK/tpl_diz/file_id.diz"
printf 'Benchmark archive\r\nwith a two-line desc.sdi\r\n' >"$WORK/tpl_sdi/desc.sdi"
(cd "$WORK/tpl_diz" && zip -q -X ../tpl_diz.zip file_id.diz README.TXT)
(cd "$WORK/tpl_sdi" && zip -q -X ../tpl_sdi.zip desc.sdi README.TXT)

# COUNT copies of a template archive in DIR, and their full paths in DIR.lst.
make_archive_area() {
  local dir=$1 template=$2 count=${3:-$archives}
  mkdir -p "$dir"
  awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "A%07d.ZIP\n", i }' >"$dir.names"
  (cd "$dir" && xargs -a "$dir.names" tee <"$template" >/dev/null)
  sed "s|^|$dir/|" "$dir.names" >"$dir.lst"
}
make_archive_area "$WORK/zip_diz" "$WORK/tpl_diz.zip"
make_archive_area "$WORK/zip_sdi" "$WORK/tpl_sdi.zip"
make_archive_area "$WORK/zip_cache" "$WORK/tpl_diz.zip" "$cached"
(cd "$WORK/tpl_diz" && arj a -y ../tpl_diz.arj file_id.diz README.TXT >/dev/null)
mkdir -p "$WORK/arj_area"
awk -v n="$arj_archives" 'BEGIN { for (i = 0; i < n; i++) printf "A%07d.ARJ\n", i }' >"$WORK/arj_area.names"
(cd "$WORK/arj_area" && xargs -a "$WORK/arj_area.names" tee <"$WORK/tpl_diz.arj" >/dev/null)

# The add mode's area: archives without file_id.diz and a list of them with two-line
# descriptions at column 14; reset from the pristine copy before every run.
make_archive_area "$WORK/add_pristine" "$WORK/tpl_sdi.zip"
awk '{ printf "%-13sDescription of %s for the add mode\r\n%13ssecond line of it\r\n", $1, $1, "" }' \
  "$WORK/add_pristine.names" >"$WORK/add_pristine/files.bbs"
sed "s|^|$WORK/add_area/|" "$WORK/add_pristine.names" >"$WORK/add_area.lst"
# The same with archives of a size met on real boards: an incompressible payload of big_kib.
mkdir -p "$WORK/tpl_big"
head -c $((big_kib * 1024)) /dev/urandom >"$WORK/tpl_big/DATA.BIN"
(cd "$WORK/tpl_big" && zip -q -X -0 ../tpl_big.zip DATA.BIN)
make_archive_area "$WORK/add_big_pristine" "$WORK/tpl_big.zip" "$big_archives"
awk '{ printf "%-13sDescription of %s for the add mode\r\n%13ssecond line of it\r\n", $1, $1, "" }' \
  "$WORK/add_big_pristine.names" >"$WORK/add_big_pristine/files.bbs"
sed "s|^|$WORK/add_big_area/|" "$WORK/add_big_pristine.names" >"$WORK/add_big_area.lst"
mkdir -p "$WORK/add_loop_tmp" "$WORK/add_loop_w_tmp" "$WORK/unpack_tmp"
printf 'Description for the packer loop\r\nsecond line of it\r\n' >"$WORK/add_loop_tmp/file_id.diz"

# The built-in reader's areas, one per format: real descriptions of the corpus stored as
# file_id.diz or FILE_ID.DIZ, before or after an incompressible member of 100 KiB; sixteen
# templates per format, made by the real packers, dealt out in turn.
head -c 102400 /dev/urandom >"$WORK/payload.bin"
mapfile -t corpus_diz < <(ls "$root"/tests/data/corpus/diz/*.diz)
for format in ZIP LZH 7Z; do
  mkdir -p "$WORK/read_$format"
  for t in $(seq 0 15); do
    tpl=$WORK/tpl_read_$t
    rm -rf "$tpl" && mkdir -p "$tpl"
    member=file_id.diz
    [ $((t % 2)) = 1 ] && member=FILE_ID.DIZ
    cp "${corpus_diz[$((t * 2 % ${#corpus_diz[@]}))]}" "$tpl/$member"
    cp "$WORK/payload.bin" "$tpl/PROGRAM.EXE"
    order=("$member" PROGRAM.EXE)
    [ $((t / 2 % 2)) = 1 ] && order=(PROGRAM.EXE "$member")
    made=$WORK/tpl_read_$t.$format
    case $format in
      ZIP) (cd "$tpl" && zip -q -X "$made" "${order[@]}") ;;
      LZH) (cd "$tpl" && jlha a "$made" "${order[@]}" >/dev/null) ;;
      7Z) (cd "$tpl" && 7z a -bd "$made" "${order[@]}" >/dev/null) ;;
    esac
  done
  for ((i = 0; i < read_archives; i++)); do
    printf -v name 'R%07d.%s' "$i" "$format"
    cp "$WORK/tpl_read_$((i % 16)).$format" "$WORK/read_$format/$name"
    echo "$WORK/read_$format/$name"
  done >"$WORK/read_$format.lst"
done

# The index mode's area: the large previous list alone.
mkdir -p "$WORK/index_area"
cp "$WORK/list_$large.bbs" "$WORK/index_area/files.bbs"

make_bin bin_plain FILESIZE=B FILEDATE=Y SORTFILES=N
make_bin bin_sorted FILESIZE=B FILEDATE=Y SORTFILES=Y
make_bin bin_report FILESIZE=B FILEDATE=Y SORTFILES=N REPORTFILE=.lomarix.rpt
make_bin bin_shipped
# The UTF-8 page: code page 437 text converted, through the shipped UTF-8 template.
make_bin bin_utf8 INDEX_CP=I
# The windows-1251 page through its own template.
make_bin bin_index_w INDEX_CP=W TEMPLATE=lomarix.htm
cp "$root/lomarix-utf8.htm" "$WORK/bin_utf8/lomarix.htm"
# Scenarios 2 and 3 measure the unpacker runs, which the shipped configuration keeps for the
# archives its built-in reader cannot read; one after the other, as the loops run them
# (scenario 8 shows the workers).
make_bin bin_external BUILTINREAD=N WORKERS=1
make_bin bin_altdiz ALTDIZ=desc.sdi BUILTINREAD=N WORKERS=1
make_bin bin_builtin BUILTINREAD=Y
make_bin bin_cache_n BUILTINREAD=N "DIZCACHE=$WORK/cache_n.dat"
make_bin bin_cache_y BUILTINREAD=Y "DIZCACHE=$WORK/cache_y.dat"
make_bin bin_workers_1 BUILTINREAD=N WORKERS=1
make_bin bin_workers_8 BUILTINREAD=N WORKERS=8

# --- Measuring ---
declare -A SAMPLES OWN RSS WHAT FILES RESULT SCEN
ORDER=()
LAST_RC=0

# Runs the command in DIR under /usr/bin/time; the wall time goes to LAST_US (microseconds),
# the peak resident set of the largest process to LAST_RSS (KiB), the CPU time of the command's
# own process without its children to LAST_OWN (seconds), the console to KEY.stdout.
timed() {
  local key=$1 dir=$2 t0 t1
  shift 2
  cd "$dir"
  t0=$EPOCHREALTIME
  set +e
  /usr/bin/time -f %M -o "$WORK/time.out" "$WORK/own_cpu" "$WORK/own.out" "$@" \
    >"$WORK/$key.stdout" 2>"$WORK/$key.stderr"
  LAST_RC=$?
  set -e
  t1=$EPOCHREALTIME
  cd "$WORK"
  LAST_US=$(( ${t1/./} - ${t0/./} ))
  LAST_RSS=$(tail -n 1 "$WORK/time.out")
  LAST_OWN=$(cat "$WORK/own.out")
  if [ "$LAST_RC" != 0 ]; then
    echo "bench: $key ended with exit code $LAST_RC"
    tail -n 5 "$WORK/$key.stdout" "$WORK/$key.stderr"
    exit 1
  fi
}

# One case: its scenario, description and file count, and the function that runs it once.
define_case() {
  SCEN[$1]=$2
  WHAT[$1]=$3
  FILES[$1]=$4
  ORDER+=("$1")
}

# RUNS rounds over the given cases, interleaved so that a change of load hits all alike.
rounds() {
  local runs=$1 round key keys=()
  shift
  for key in "$@"; do wanted "${SCEN[$key]}" && keys+=("$key"); done
  [ ${#keys[@]} -gt 0 ] || return 0
  set -- "${keys[@]}"
  for ((round = 0; round < runs; round++)); do
    for key in "$@"; do
      "run_$key"
      SAMPLES[$key]="${SAMPLES[$key]:-} $LAST_US"
      OWN[$key]="${OWN[$key]:-} $LAST_OWN"
      if [ "${RSS[$key]:-0}" -lt "$LAST_RSS" ]; then RSS[$key]=$LAST_RSS; fi
    done
  done
  for key in "$@"; do
    check_$key
    printf '  %-16s %s\n' "$key" "${RESULT[$key]}"
  done
}

median() {
  tr ' ' '\n' <<<"$1" | { grep . || true; } | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

summary_of() {  # "Files: N / dized: M" of the program's last console
  grep -o 'Files: [0-9]* / dized: [0-9]*' "$WORK/$1.stdout" || echo "no summary"
}
expect_stderr_empty() {
  if [ -s "$WORK/$1.stderr" ]; then
    echo "bench: $1 wrote to standard error: $(head -c 200 "$WORK/$1.stderr")"
    exit 1
  fi
}

# Scenario 1: plain files with the previous list.
for n in "$small" "$large"; do
  for order in unsorted sorted; do
    key=plain_${n}_$order
    define_case "$key" 1 "plain files, previous list, $order" "$n"
    eval "run_$key() { cp '$WORK/list_$n.bbs' '$WORK/plain_$n/files.bbs';
      timed $key '$WORK/plain_$n' '$WORK/bin_$( [ $order = sorted ] && echo sorted || echo plain)/lomarix'; }"
    eval "check_$key() { expect_stderr_empty $key; RESULT[$key]=\$(summary_of $key); }"
  done
done

# What the run report costs: the same run with REPORTFILE set, one line per file.
key=report_$large
define_case "$key" 1 "plain files, previous list, unsorted, REPORTFILE" "$large"
eval "run_$key() { cp '$WORK/list_$large.bbs' '$WORK/plain_$large/files.bbs';
  timed $key '$WORK/plain_$large' '$WORK/bin_report/lomarix'; }"
eval "check_$key() { expect_stderr_empty $key
  grep -qx 'total files $large' '$WORK/plain_$large/.lomarix.rpt' ||
    { echo 'bench: $key wrote no complete report'; exit 1; }
  RESULT[$key]=\$(summary_of $key); }"

# The floor of scenario 1: readdir, one fstatat per file, the old list in a hash table, one
# buffered write (bench/plain_floor.c); and the program over a million files.
key=plain_${huge}_unsorted
define_case "$key" 1 "plain files, previous list, unsorted" "$huge"
eval "run_$key() { cp '$WORK/list_$huge.bbs' '$WORK/plain_$huge/files.bbs';
  timed $key '$WORK/plain_$huge' '$WORK/bin_plain/lomarix'; }"
eval "check_$key() { expect_stderr_empty $key; RESULT[$key]=\$(summary_of $key); }"
for n in "$large" "$huge"; do
  key=floor_$n
  define_case "$key" 1 "floor: readdir, fstatat, hash, one write" "$n"
  eval "run_$key() { rm -f '$WORK/plain_$n/files.bbs';
    timed $key '$WORK/plain_$n' '$WORK/plain_floor' '$WORK/list_$n.bbs' files.bbs 33; }"
  eval "check_$key() { RESULT[$key]=\$(summary_of $key); }"
done
# The sorted floor: the same, with the names read first and ordered by qsort.
key=floor_sorted_$large
define_case "$key" 1 "floor: readdir, qsort, fstatat, hash, one write" "$large"
eval "run_$key() { rm -f '$WORK/plain_$large/files.bbs';
  timed $key '$WORK/plain_$large' '$WORK/plain_floor' '$WORK/list_$large.bbs' files.bbs 33 sorted; }"
eval "check_$key() { RESULT[$key]=\$(summary_of $key); }"

# Scenario 2: archives with file_id.diz, against the unpacker alone.
define_case zip_diz 2 "ZIP with file_id.diz, BUILTINREAD=N" "$archives"
run_zip_diz() { rm -f "$WORK/zip_diz/files.bbs"; timed zip_diz "$WORK/zip_diz" "$WORK/bin_external/lomarix"; }
check_zip_diz() { expect_stderr_empty zip_diz; RESULT[zip_diz]=$(summary_of zip_diz); }
define_case loop_diz 2 "loop: posix_spawn unpacker x1" "$archives"
run_loop_diz() {
  timed loop_diz "$WORK" "$WORK/spawn_loop" -u "$WORK/unpack_tmp" "$WORK/zip_diz.lst" file_id.diz \
    -- "$unpacker" "${extract[@]}"
}
check_loop_diz() { RESULT[loop_diz]="$archives unpacker runs"; }
define_case shell_diz 2 "loop: shell, unpacker x1" "$archives"
run_shell_diz() {
  timed shell_diz "$WORK/unpack_tmp" bash -c \
    'list=$1; shift; while read -r a; do "$@" "$a" file_id.diz >/dev/null 2>&1; done <"$list"' \
    shell "$WORK/zip_diz.lst" "$unpacker" "${extract[@]}"
}
check_shell_diz() { RESULT[shell_diz]="$archives unpacker runs"; }

# Scenario 6 (measured after the others): the built-in reader, against the shipped unpacker of
# each format in a loop, and against the floor: libarchive alone in a C loop.
for format in ZIP LZH 7Z; do
  f=${format,,}
  define_case "read_$f" 6 "$format, built-in reader, shipped config" "$read_archives"
  eval "run_read_$f() { rm -f '$WORK/read_$format/files.bbs'; timed read_$f '$WORK/read_$format' '$WORK/bin_builtin/lomarix'; }"
  eval "check_read_$f() { expect_stderr_empty read_$f; RESULT[read_$f]=\$(summary_of read_$f); }"
  read -r -a fmt_extract <<<"$(format_value "$format" EXTRACT)"
  fmt_unpacker=$(format_value "$format" UNPACKER)
  define_case "loop_read_$f" 6 "loop: posix_spawn $format unpacker x1" "$read_archives"
  eval "run_loop_read_$f() { timed loop_read_$f '$WORK' '$WORK/spawn_loop' -u '$WORK/unpack_tmp' '$WORK/read_$format.lst' file_id.diz -- '$fmt_unpacker' ${fmt_extract[*]}; }"
  eval "check_loop_read_$f() { RESULT[loop_read_$f]='$read_archives unpacker runs'; }"
  define_case "floor_read_$f" 6 "floor: libarchive C loop, $format" "$read_archives"
  eval "run_floor_read_$f() { timed floor_read_$f '$WORK' '$WORK/builtin_floor' '$WORK/read_$format.lst' file_id.diz; }"
  eval "check_floor_read_$f() { RESULT[floor_read_$f]=\$(cat '$WORK/floor_read_$f.stdout'); }"
done

# Scenario 3: the second ALTDIZ name, two unpacker runs per archive.
define_case zip_sdi 3 "ZIP with desc.sdi, ALTDIZ=desc.sdi, BUILTINREAD=N" "$archives"
run_zip_sdi() { rm -f "$WORK/zip_sdi/files.bbs"; timed zip_sdi "$WORK/zip_sdi" "$WORK/bin_altdiz/lomarix"; }
check_zip_sdi() { expect_stderr_empty zip_sdi; RESULT[zip_sdi]=$(summary_of zip_sdi); }
define_case loop_sdi 3 "loop: posix_spawn unpacker x2" "$archives"
run_loop_sdi() {
  timed loop_sdi "$WORK" "$WORK/spawn_loop" -u "$WORK/unpack_tmp" "$WORK/zip_sdi.lst" \
    file_id.diz,desc.sdi -- "$unpacker" "${extract[@]}"
}
check_loop_sdi() { RESULT[loop_sdi]="$((archives * 2)) unpacker runs"; }

# Scenario 4: the add mode with -f, against the packer alone; the archives are reset first.
reset_add_area() { rm -rf "$WORK/add_area"; cp -a "$WORK/add_pristine" "$WORK/add_area"; }
# (grep reads the whole listing: with -q it could stop early, and under pipefail unzip's
# SIGPIPE would then count as a failure.)
holds_diz() { unzip -l "$1" | grep 'file_id.diz' >/dev/null; }
define_case add_f 4 "add mode -f, shipped config" "$archives"
run_add_f() { reset_add_area; timed add_f "$WORK/add_area" "$WORK/bin_shipped/lomarix" -f; }
check_add_f() {
  expect_stderr_empty add_f
  RESULT[add_f]=$(grep -o 'Description added: [0-9]*' "$WORK/add_f.stdout" || echo "no count")
  if ! holds_diz "$WORK/add_area/A0000000.ZIP"; then
    RESULT[add_f]="${RESULT[add_f]}, BUT no file_id.diz in the archives"
  fi
}
define_case loop_add 4 "loop: posix_spawn packer x1" "$archives"
run_loop_add() {
  reset_add_area
  timed loop_add "$WORK" "$WORK/spawn_loop" "$WORK/add_loop_tmp" "$WORK/add_area.lst" file_id.diz \
    -- "$packer" "${add[@]}"
}
check_loop_add() {
  RESULT[loop_add]="$archives packer runs"
  if ! holds_diz "$WORK/add_area/A0000000.ZIP"; then
    RESULT[loop_add]="${RESULT[loop_add]}, BUT no file_id.diz in the archives"
  fi
}

define_case loop_add_w 4 "loop: packer x1, fresh file_id.diz each" "$archives"
run_loop_add_w() {
  reset_add_area
  timed loop_add_w "$WORK" "$WORK/spawn_loop" -u -w $'Description for the packer loop\r\nsecond line of it\r\n' \
    "$WORK/add_loop_w_tmp" "$WORK/add_area.lst" file_id.diz -- "$packer" "${add[@]}"
}
check_loop_add_w() {
  RESULT[loop_add_w]="$archives packer runs"
  if ! holds_diz "$WORK/add_area/A0000000.ZIP"; then
    RESULT[loop_add_w]="${RESULT[loop_add_w]}, BUT no file_id.diz in the archives"
  fi
}

reset_add_big_area() { rm -rf "$WORK/add_big_area"; cp -a "$WORK/add_big_pristine" "$WORK/add_big_area"; }
define_case add_big 4 "add mode -f, archives of $big_kib KiB" "$big_archives"
run_add_big() { reset_add_big_area; timed add_big "$WORK/add_big_area" "$WORK/bin_shipped/lomarix" -f; }
check_add_big() {
  expect_stderr_empty add_big
  RESULT[add_big]=$(grep -o 'Description added: [0-9]*' "$WORK/add_big.stdout" || echo "no count")
}
define_case loop_big 4 "loop: posix_spawn packer x1, $big_kib KiB" "$big_archives"
run_loop_big() {
  reset_add_big_area
  timed loop_big "$WORK" "$WORK/spawn_loop" "$WORK/add_loop_tmp" "$WORK/add_big_area.lst" \
    file_id.diz -- "$packer" "${add[@]}"
}
check_loop_big() { RESULT[loop_big]="$big_archives packer runs"; }

# Scenario 5: the index of the large list.
define_case index 5 "index mode, shipped config (INDEX_CP=A), $large-entry list" "$large"
run_index() {
  rm -f "$WORK/index_area/index.htm"
  timed index "$WORK/index_area" "$WORK/bin_shipped/lomarix" -i
  cp "$WORK/index_area/index.htm" "$WORK/index_a.htm"
}
check_index() {
  expect_stderr_empty index
  RESULT[index]="$(grep -o 'Description exported: [0-9]*' "$WORK/index.stdout" || echo "no count"), $(grep -c '' "$WORK/index_a.htm") page lines"
}
define_case index_utf8 5 "index mode, INDEX_CP=I (UTF-8 page), $large-entry list" "$large"
run_index_utf8() { rm -f "$WORK/index_area/index.htm"; timed index_utf8 "$WORK/index_area" "$WORK/bin_utf8/lomarix" -i; }
check_index_utf8() {
  expect_stderr_empty index_utf8
  RESULT[index_utf8]="$(grep -o 'Description exported: [0-9]*' "$WORK/index_utf8.stdout" || echo "no count"), $(grep -c '' "$WORK/index_area/index.htm") page lines"
}
define_case index_w 5 "index mode, INDEX_CP=W (windows-1251 page), $large-entry list" "$large"
run_index_w() {
  rm -f "$WORK/index_area/index.htm"
  timed index_w "$WORK/index_area" "$WORK/bin_index_w/lomarix" -i
  cp "$WORK/index_area/index.htm" "$WORK/index_w.htm"
}
check_index_w() {
  expect_stderr_empty index_w
  RESULT[index_w]="$(grep -o 'Description exported: [0-9]*' "$WORK/index_w.stdout" || echo "no count"), $(grep -c '' "$WORK/index_w.htm") page lines"
}
# The index floors (bench/index_floor.c): the template's sections split once, the list read
# at once, the page written at once; each must write the program's page byte for byte.
index_floor_case() {  # KEY PROGRAM_PAGE TEMPLATE [utf8]
  local key=$1 page=$2 template=$3 mode=${4:-}
  eval "run_$key() { rm -f '$WORK/index_area/$key.htm'; timed $key '$WORK/index_area' '$WORK/index_floor' \
    '$template' files.bbs $key.htm index_area 33 $mode; }"
  eval "check_$key() {
    if cmp -s '$WORK/index_area/$key.htm' '$page'; then RESULT[$key]='the same page bytes'
    else RESULT[$key]='PAGE DIFFERS from the program'\''s'; fi; }"
}
define_case floor_index_w 5 "floor: template split once, list read, one write, W page" "$large"
index_floor_case floor_index_w "$WORK/index_w.htm" "$WORK/bin_index_w/lomarix.htm"
define_case floor_index_a 5 "floor: the same, UTF-8 page of ASCII text (A)" "$large"
index_floor_case floor_index_a "$WORK/index_a.htm" "$WORK/bin_shipped/lomarix-utf8.htm" utf8

# Scenario 7: a second run over unchanged archives with the description cache, against the
# first; without the built-in reader (every archive costs an unpacker run, as ARJ does) and
# with it. Each round runs the first run (no cache) and then the second.
for reader in n y; do
  what="unpacker for every archive"
  [ $reader = y ] && what="built-in reader"
  define_case cache_cold_$reader 7 "first run, DIZCACHE, $what" "$cached"
  define_case cache_warm_$reader 7 "second run, unchanged archives, $what" "$cached"
  eval "run_cache_cold_$reader() { rm -f '$WORK/zip_cache/files.bbs' '$WORK/cache_$reader.dat';
    timed cache_cold_$reader '$WORK/zip_cache' '$WORK/bin_cache_$reader/lomarix'; }"
  eval "run_cache_warm_$reader() { timed cache_warm_$reader '$WORK/zip_cache' '$WORK/bin_cache_$reader/lomarix'; }"
  eval "check_cache_cold_$reader() { expect_stderr_empty cache_cold_$reader; RESULT[cache_cold_$reader]=\$(summary_of cache_cold_$reader); }"
  eval "check_cache_warm_$reader() { expect_stderr_empty cache_warm_$reader; RESULT[cache_warm_$reader]=\$(summary_of cache_warm_$reader); }"
done
# The warm run's floor: what the second run must do at least, with no archive read (the
# stat of each archive, the old list in a hash table, one buffered write: bench/plain_floor.c
# over the list the second run wrote); and the same area without a cache, whose peak memory
# the second run's is held against.
define_case cache_floor 7 "floor: readdir, fstatat, old list, one write" "$cached"
run_cache_floor() {
  cp "$WORK/zip_cache/files.bbs" "$WORK/cache_old.bbs"
  timed cache_floor "$WORK/zip_cache" "$WORK/plain_floor" "$WORK/cache_old.bbs" "$WORK/cache_floor.bbs" 13
}
check_cache_floor() { RESULT[cache_floor]=$(summary_of cache_floor); }
define_case cache_none_y 7 "no DIZCACHE, built-in reader" "$cached"
run_cache_none_y() { timed cache_none_y "$WORK/zip_cache" "$WORK/bin_builtin/lomarix"; }
check_cache_none_y() { expect_stderr_empty cache_none_y; RESULT[cache_none_y]=$(summary_of cache_none_y); }

# Scenario 8: ARJ archives (7-Zip for each) with one worker and with eight.
for w in 1 8; do
  define_case arj_workers_$w 8 "ARJ archives, WORKERS=$w" "$arj_archives"
  eval "run_arj_workers_$w() { rm -f '$WORK/arj_area/files.bbs'; timed arj_workers_$w '$WORK/arj_area' '$WORK/bin_workers_$w/lomarix'; }"
  eval "check_arj_workers_$w() { expect_stderr_empty arj_workers_$w; RESULT[arj_workers_$w]=\$(summary_of arj_workers_$w); }"
done

source "$here/windows.sh"

echo "Measuring (load $(cut -d' ' -f1-3 /proc/loadavg)) ..."
rounds "$runs_fast" "plain_${small}_unsorted" "plain_${small}_sorted"
# The 100,000-file runs take a quarter of a second: five rounds keep their ratio steady.
rounds "$runs_fast" "plain_${large}_unsorted" "plain_${large}_sorted" "floor_$large" "floor_sorted_$large" \
  "report_$large"
rounds "$runs_slow" "plain_${huge}_unsorted" "floor_$huge"
rounds "$runs_fast" zip_diz loop_diz shell_diz
rounds "$runs_fast" zip_sdi loop_sdi
rounds "$runs_fast" add_f loop_add loop_add_w
rounds "$runs_fast" add_big loop_big
rounds "$runs_fast" index index_utf8 index_w floor_index_w floor_index_a
for f in zip lzh 7z; do rounds "$runs_fast" "read_$f" "loop_read_$f" "floor_read_$f"; done
rounds "$runs_slow" cache_cold_n cache_warm_n
rounds "$runs_fast" cache_cold_y cache_warm_y cache_floor cache_none_y
rounds "$runs_slow" arj_workers_1 arj_workers_8
[ "$wine_ready" = 1 ] && rounds "$runs_slow" wine_builtin wine_standin
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# --- The table ---
declare -A MED MED_OWN
for key in "${ORDER[@]}"; do
  MED[$key]=$(median "${SAMPLES[$key]:-}")
  MED_OWN[$key]=$(median "${OWN[$key]:-}")
done

ratio() { awk -v a="${MED[$1]}" -v b="${MED[$2]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() {  # FIGURE LIMIT: PASS when figure <= limit (or "-" in a smoke run)
  if [ "$smoke" = 1 ]; then echo "-"; return; fi
  awk -v f="$1" -v l="$2" 'BEGIN { print (f + 0 <= l + 0 ? "PASS" : "MISS") }'
}

csv=$out/results.csv
txt=$out/results.txt
rows=()
row() { rows+=("$(printf '%s\t' "$@")"); }
row scenario case files runs wall_s own_cpu_s peak_mib mem files_per_s ratio target verdict result

case_row() {
  local key=$1 med runs wall own mib fps mem judged="-" target="-"
  wanted "${SCEN[$key]}" || return 0
  med=${MED[$key]}
  runs=$(wc -w <<<"${SAMPLES[$key]}")
  wall=$(awk -v u="$med" 'BEGIN { printf "%.3f", u / 1e6 }')
  own=$(awk -v s="${MED_OWN[$key]}" 'BEGIN { printf "%.3f", s }')
  mib=$(awk -v k="${RSS[$key]}" 'BEGIN { printf "%.1f", k / 1024 }')
  fps=$(awk -v u="$med" -v n="${FILES[$key]}" 'BEGIN { printf "%d", (u > 0 ? n * 1e6 / u : 0) }')
  mem="-"
  case $key in
    loop_* | shell_* | floor_* | wine_*) ;;
    "plain_${huge}_unsorted") mem=$(verdict "$mib" 199.999) ;;
    *) mem=$(verdict "$mib" 63.999) ;;
  esac
  if [ "$key" = index ] || [ "$key" = index_utf8 ] || [ "$key" = index_w ]; then
    target="< 2 s"
    judged=$(verdict "$wall" 1.999)
  fi
  row "${SCEN[$key]}" "${WHAT[$key]}" "${FILES[$key]}" "$runs" "$wall" "$own" "$mib" "$mem" "$fps" \
    - "$target" "$judged" "${RESULT[$key]}"
}

ratio_row() {  # SCENARIO TEXT A B LIMIT ("-": shown, not judged)
  local r
  wanted "$1" || return 0
  r=$(ratio "$3" "$4")
  if [ "$5" = "-" ]; then
    row "$1" "$2" - - - - - - - "$r" "(info)" - -
  else
    row "$1" "$2" - - - - - - - "$r" "<= $5" "$(verdict "$r" "$5")" -
  fi
}

mem_ratio_row() {  # SCENARIO TEXT A B LIMIT: the peak resident memory of A against B's
  local r
  wanted "$1" || return 0
  r=$(awk -v a="${RSS[$3]:-0}" -v b="${RSS[$4]:-0}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  row "$1" "$2" - - - - - - - "$r" "<= $5" "$(verdict "$r" "$5")" -
}

extra_cpu_row() {  # SCENARIO PROGRAM LOOP: own CPU beyond the loop's, per archive
  local us
  wanted "$1" || return 0
  us=$(awk -v a="${MED_OWN[$2]}" -v b="${MED_OWN[$3]}" -v n="${FILES[$2]}" \
    'BEGIN { printf "%.0f", (a - b) * 1e6 / n }')
  row "$1" "own CPU beyond the loop's, us per archive" - - - - - - - "$us" "(info)" - -
}

for key in "${ORDER[@]}"; do [ "${SCEN[$key]}" = 1 ] && case_row "$key"; done
ratio_row 1 "ratio $large / $small, unsorted (linear: $((large / small)))" \
  "plain_${large}_unsorted" "plain_${small}_unsorted" 12
ratio_row 1 "ratio $large / $small, sorted" "plain_${large}_sorted" "plain_${small}_sorted" 12
ratio_row 1 "ratio sorted / unsorted, $small files" "plain_${small}_sorted" "plain_${small}_unsorted" 1.3
ratio_row 1 "ratio sorted / unsorted, $large files" "plain_${large}_sorted" "plain_${large}_unsorted" 1.3
ratio_row 1 "ratio program / floor, $large files" "plain_${large}_unsorted" "floor_$large" 1.2
ratio_row 1 "ratio program / sorted floor, $large files" "plain_${large}_sorted" "floor_sorted_$large" 1.15
ratio_row 1 "ratio REPORTFILE / without, $large files" "report_$large" "plain_${large}_unsorted" -
ratio_row 1 "ratio program / floor, $huge files" "plain_${huge}_unsorted" "floor_$huge" 1.2
for key in zip_diz loop_diz shell_diz; do case_row $key; done
ratio_row 2 "ratio program / posix_spawn loop" zip_diz loop_diz 1.10
ratio_row 2 "ratio shell loop / posix_spawn loop" shell_diz loop_diz -
extra_cpu_row 2 zip_diz loop_diz
for key in zip_sdi loop_sdi; do case_row $key; done
ratio_row 3 "ratio program / posix_spawn loop x2" zip_sdi loop_sdi 1.10
extra_cpu_row 3 zip_sdi loop_sdi
for key in add_f loop_add loop_add_w; do case_row $key; done
ratio_row 4 "ratio program / packer loop" add_f loop_add 1.2
extra_cpu_row 4 add_f loop_add
ratio_row 4 "ratio program / loop with a fresh file_id.diz each" add_f loop_add_w -
for key in add_big loop_big; do case_row $key; done
ratio_row 4 "ratio program / packer loop, $big_kib KiB archives" add_big loop_big 1.10
extra_cpu_row 4 add_big loop_big
for key in index index_utf8 index_w floor_index_w floor_index_a; do case_row $key; done
ratio_row 5 "ratio W page / its floor" index_w floor_index_w 1.3
ratio_row 5 "ratio shipped (A) page / its floor" index floor_index_a 1.3
for f in zip lzh 7z; do
  for key in "read_$f" "loop_read_$f" "floor_read_$f"; do case_row "$key"; done
  limit=0.05
  [ "$f" = 7z ] && limit=0.15
  ratio_row 6 "ratio program / unpacker loop, ${f^^}" "read_$f" "loop_read_$f" "$limit"
  ratio_row 6 "ratio program / libarchive floor, ${f^^}" "read_$f" "floor_read_$f" -
done
for key in cache_cold_n cache_warm_n cache_cold_y cache_warm_y; do case_row $key; done
ratio_row 7 "ratio second / first run, unpacker for every archive" cache_warm_n cache_cold_n 0.02
ratio_row 7 "ratio second / first run, built-in reader" cache_warm_y cache_cold_y -
ratio_row 7 "ratio second run / its floor, built-in reader" cache_warm_y cache_floor 1.5
mem_ratio_row 7 "ratio of peak memory, second run / no DIZCACHE" cache_warm_y cache_none_y 2
for key in arj_workers_1 arj_workers_8; do case_row $key; done
# Eight workers can only show on eight processors.
if [ "$(nproc)" -ge 8 ]; then
  ratio_row 8 "ratio 8 workers / 1 worker" arj_workers_8 arj_workers_1 0.25
else
  ratio_row 8 "ratio 8 workers / 1 worker (fewer than 8 processors)" arj_workers_8 arj_workers_1 -
fi
if [ "$wine_ready" = 1 ]; then
  for key in wine_builtin wine_standin; do case_row $key; done
  ratio_row 9 "ratio built-in / stand-in unpacker under Wine (Wine's process start, not Windows')" \
    wine_builtin wine_standin -
fi

{
  echo "Lomarix benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')$( [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] && echo ' (work tree changed)')"
  echo "nproc $(nproc), load average at start $load_start, at end $load_end$( [ "$smoke" = 1 ] && echo ', SMOKE RUN: sizes tiny, targets not judged')"
  echo "wall: median of the runs; own_cpu: median CPU time of the measured process itself, without"
  echo "the archivers it ran; peak: largest resident set of any one process (/usr/bin/time %M)"
  echo
  printf '%s\n' "${rows[@]}" | sed 's/\t$//' | awk -F'\t' '
    { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } n = NF > n ? NF : n }
    END { for (r = 1; r <= NR; r++) { line = ""
            for (i = 1; i <= n; i++) line = line sprintf(i < n ? "%-" w[i] "s  " : "%s", cell[r, i])
            sub(/ +$/, "", line); print line } }'
} | tee "$txt"
printf '%s\n' "${rows[@]}" | sed 's/\t$//' |
  awk -F'\t' '{ for (i = 1; i <= NF; i++) { v = $i; if (v ~ /[",]/) { gsub(/"/, "\"\"", v); v = "\"" v "\"" }
                 printf "%s%s", v, (i < NF ? "," : "\n") } }' >"$csv"
echo
echo "CSV: $csv"
