#!/usr/bin/env bash
# The board's benchmark: lomarix-board over a board of many areas whose lists are written,
# against the floor of reading every list once with the program's own list reader
# (bench/board_floor.cpp), measured in the same run; peak memory; and the duplicates' hashing
# of a second night against the first.
#
# Usage: bench/board.sh [--smoke] [--build DIR] [--areas N] [--files N] [--runs N] [--out DIR]
#   --smoke    20 areas of 10 files, one run, nothing judged (keeps the harness working)
#   --build    a build directory with lomarix-board and src/liblomarix_core.a (default: builds
#              build-bench, Release)
#   --areas N, --files N  the board's size (default 2,000 areas of 100 files)
#   --runs N   runs of the timed cases, the median is taken (default 3)
#   --out      where board.txt goes (default bench/out)
set -euo pipefail
export LC_ALL=C TZ=UTC

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
smoke=0 build="" areas=2000 files=100 runs=3 out="$here/out"
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1 areas=20 files=10 runs=1 ;;
    --build) build=$2; shift ;;
    --areas) areas=$2; shift ;;
    --files) files=$2; shift ;;
    --runs) runs=$2; shift ;;
    --out) out=$2; shift ;;
    *) echo "usage: bench/board.sh [--smoke] [--build DIR] [--areas N] [--files N] [--runs N] [--out DIR]"; exit 64 ;;
  esac
  shift
done
for tool in /usr/bin/time c++ python3 pkg-config; do
  command -v "$tool" >/dev/null 2>&1 || { echo "bench: $tool is not installed"; exit 77; }
done
if [ -z "$build" ]; then
  build=$root/build-bench
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOMARIX_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target lomarix-board lomarix_core >/dev/null
fi
board=$build/lomarix-board
core=$(find "$build" -name liblomarix_core.a | head -n 1)
[ -x "$board" ] && [ -n "$core" ] || { echo "bench: no lomarix-board or liblomarix_core.a in $build"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lomarix-board-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The floor is built as the library it links: by its compiler, sanitized where it is.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
flags=()
if grep -q '^LOMARIX_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  flags=(-fsanitize=address,undefined)
fi
"${cxx:-c++}" -O2 -std=c++17 "${flags[@]}" -I"$root/src" "$here/board_floor.cpp" "$core" \
  $(pkg-config --libs libarchive) -lpthread -o "$work/board_floor"
mkdir -p "$out"

# The board: per area a list in the program's layout (two description lines per entry) and
# its files, of fifty sizes so that every file shares its size with others and is hashed on
# the first night; one file in a hundred is a copy of a file of the area before.
python3 - "$work/board" "$areas" "$files" <<'PY'
import os, sys
root, areas, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(root)
old = 946684800
with open(os.path.join(root, "areas"), "w") as listing:
    for a in range(areas):
        name = "a%04d" % a
        d = os.path.join(root, name)
        os.mkdir(d)
        listing.write("%s\tArea %d\tGenerated area number %d\n" % (d, a, a))
        lines = []
        for f in range(files):
            fname = "%04d%03d.ZIP" % (a, f)
            size = 1000 + f % 50
            if f % 100 == 7 and a > 0:
                data = open(os.path.join(root, "a%04d" % (a - 1), "%04d%03d.ZIP" % (a - 1, f)), "rb").read()
            else:
                seed = ("%d/%d:" % (a, f)).encode()
                data = (seed * (size // len(seed) + 1))[:size]
            path = os.path.join(d, fname)
            with open(path, "wb") as out:
                out.write(data)
            os.utime(path, (old, old))
            lines.append("%-12s %s\r\n%s%s\r\n" % (fname, "File %d of area %d, a description" % (f, a),
                                                   " " * 13, "and its second line"))
        with open(os.path.join(d, "files.bbs"), "w", newline="") as bbs:
            bbs.write("".join(lines))
PY
cp "$root/lomarix.cfg" "$work/lomarix.cfg"
export LOMARIX_CFG=$work/lomarix.cfg

# measure NAME COMMAND...: the median wall time of $runs runs, the peak memory of the last.
results=()
measure() {
  local name=$1 walls=() i
  shift
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/$name.out" 2>&1
    walls+=("$(cut -d' ' -f1 "$work/time")")
  done
  local median
  median=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  local mib=$(($(cut -d' ' -f2 "$work/time") / 1024))
  printf '%s %s %s\n' "$name" "$median" "$mib"
}
night() { echo "--now=$((1800000000 + $1 * 86400))"; }  # the time of night N

entries=$((areas * files))
floor=$(measure floor "$work/board_floor" "$work/board/areas")
grep -q "entries: $entries" "$work/floor.out" || { echo "bench: the floor read $(cat "$work/floor.out")"; exit 1; }
# The same with each listed file's identity looked up, which the board needs for sizes, dates
# and hashes and the floor above leaves out; the ratio to it is shown beside the target's.
stat_floor=$(measure stat_floor "$work/board_floor" --stat "$work/board/areas")
grep -q "files found: $entries" "$work/stat_floor.out" || { echo "bench: the stat floor: $(cat "$work/stat_floor.out")"; exit 1; }
# The first night makes the database and hashes; it runs once, the database is its result.
first=$(runs=1 measure first_night "$board" "$(night 1)" --duplicates "$work/board/areas")
hashed_first=$(grep -o '[0-9]* of [0-9]* files of a shared size hashed' "$work/first_night.out")
second=$(runs=1 measure second_night "$board" "$(night 2)" --duplicates "$work/board/areas")
hashed_second=$(grep -o '[0-9]* of [0-9]* files of a shared size hashed' "$work/second_night.out")
outputs=$(measure board_outputs "$board" "$(night 3)" "$work/board/areas")
grep -q "ALLFILES.TXT: $areas areas, $entries files" "$work/board_outputs.out" ||
  { echo "bench: the board run said: $(cat "$work/board_outputs.out")"; exit 1; }

read -r _ floor_s floor_mib <<<"$floor"
read -r _ stat_s stat_mib <<<"$stat_floor"
read -r _ first_s first_mib <<<"$first"
read -r _ second_s second_mib <<<"$second"
read -r _ outputs_s outputs_mib <<<"$outputs"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 0.01; printf "%.2f", a / b }'; }
verdict() { [ "$smoke" = 1 ] && { echo "-"; return; }; awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "PASS" : "MISS") }'; }
outputs_ratio=$(ratio "$outputs_s" "$floor_s")
stat_ratio=$(ratio "$outputs_s" "$stat_s")
# The duplicates' work of a night: its run with --duplicates less the board run without them.
dup_first=$(awk -v a="$first_s" -v b="$outputs_s" 'BEGIN { d = a - b; printf "%.2f", d < 0 ? 0 : d }')
dup_second=$(awk -v a="$second_s" -v b="$outputs_s" 'BEGIN { d = a - b; printf "%.2f", d < 0 ? 0 : d }')
hashed1=${hashed_first%% *} hashed2=${hashed_second%% *}
hash_ratio=$(ratio "$hashed2" "$hashed1")
{
  echo "Board of $areas areas, $entries entries; $(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg)"
  printf '%-42s %9s %9s\n' case wall_s peak_mib
  printf '%-42s %9s %9s\n' "floor: every list read once (ListIndex)" "$floor_s" "$floor_mib"
  printf '%-42s %9s %9s\n' "floor with each file's identity (--stat)" "$stat_s" "$stat_mib"
  printf '%-42s %9s %9s\n' "board outputs (a later night)" "$outputs_s" "$outputs_mib"
  printf '%-42s %9s %9s\n' "first night with --duplicates" "$first_s" "$first_mib"
  printf '%-42s %9s %9s\n' "second night with --duplicates" "$second_s" "$second_mib"
  echo "board outputs / floor: $outputs_ratio (target 2) $(verdict "$outputs_ratio" 2)"
  echo "board outputs / the floor with identities: $stat_ratio (2 would be $(verdict "$stat_ratio" 2); not the target)"
  echo "files hashed: first night $hashed_first; second night $hashed_second"
  echo "second night's hashing / first night's: $hash_ratio by files hashed (target 0.05) $(verdict "$hash_ratio" 0.05); by time $dup_second s / $dup_first s"
} | tee "$out/board.txt"
