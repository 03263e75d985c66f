#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang) and runs each for SECONDS over a scratch
# copy of its corpus, one target at a time; the committed corpus only grows by hand. Prints
# one line per target and exits non-zero when any target found a crash, leak, overrun or hang.
# Usage: fuzz/run.sh SECONDS [target...]
set -uo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [target...]}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz
targets=("$@")

log=$(mktemp "${TMPDIR:-/tmp}/lomarix-fuzz-build.XXXXXX")
configure() {
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOMARIX_WERROR=ON -DLOMARIX_FUZZ=ON -DLOMARIX_TESTS=OFF || return 1
  # Without names given, every target that fuzz/CMakeLists.txt defines.
  [ ${#targets[@]} -gt 0 ] || mapfile -t targets <"$build/fuzz/targets.txt"
}
if ! { configure && cmake --build "$build" -j2 --target "${targets[@]}"; } >"$log" 2>&1; then
  echo "fuzz build failed:"
  tail -30 "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"

status=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/lomarix-fuzz-$target.XXXXXX")
  mkdir -p "$scratch/corpus" "$scratch/artifacts"
  cp "$here/fuzz/corpus/$target"/* "$scratch/corpus/" 2>/dev/null
  # An input that runs for 10 seconds counts as a hang; lists of a megabyte fit the length.
  (cd "$scratch" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=1 \
    -artifact_prefix="$scratch/artifacts/" corpus >"$scratch/log" 2>&1)
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/log" | tail -1)
  findings=$(find "$scratch/artifacts" -type f | wc -l)
  [ "$rc" = 0 ] || [ "$findings" -gt 0 ] || findings=1
  if [ "$findings" -gt 0 ]; then
    status=1
    echo "$target: ${runs:-?} inputs, $findings findings (exit $rc), log and inputs in $scratch"
  else
    echo "$target: ${runs:-?} inputs, 0 findings"
    rm -rf "$scratch"
  fi
done
exit "$status"
