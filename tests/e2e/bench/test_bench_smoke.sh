# The benchmark harness on tiny areas: it must build its areas, run every case with the built
# program and write its table; no figure is judged here.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip arj 7z jlha lhasa pkg-config cc /usr/bin/time

OUT=$WORK/out
bash "$SOURCE_DIR/bench/run.sh" --smoke --program "$LOMARIX_BUILT" --out "$OUT" >"$WORK/stdout" 2>&1
RC=$?
expect_rc 0
[ "$RC" = 0 ] || tail -n 20 "$WORK/stdout"

CSV=$OUT/results.csv
if [ ! -f "$CSV" ]; then
  fail "results.csv was not written"
else
  head -n 1 "$CSV" | grep -q '^scenario,case,files,runs,wall_s,own_cpu_s,peak_mib,mem,files_per_s,ratio,target,verdict,result$' ||
    fail "results.csv has another header: $(head -n 1 "$CSV")"
  # The header, the measured cases, twenty-seven ratios and four figures of own CPU per archive.
  [ "$(grep -c '' "$CSV")" = 71 ] || fail "results.csv has $(grep -c '' "$CSV") lines, expected 71"
  [ "$(grep -c '^[0-9],"\?ratio ' "$CSV")" = 27 ] || fail "results.csv lacks ratio rows"
  # The index floors wrote the program's pages byte for byte.
  [ "$(grep -c 'the same page bytes' "$CSV")" = 2 ] || fail "an index floor wrote another page"
  # The built-in reader's floor read every archive's member.
  [ "$(grep -c '5 of 5 archives hold file_id.diz' "$CSV")" = 3 ] || fail "the libarchive floor missed members"
  ! grep -q ',nan\|,inf' "$CSV" || fail "results.csv holds a figure that is no number"
  # Every description was found, so the generated areas still say what the harness means.
  for summary in "Files: 20 / dized: 20" "Files: 200 / dized: 200" "Files: 500 / dized: 500" \
    "Files: 8 / dized: 8" \
    "Files: 5 / dized: 5" \
    "Description added: 5" "Description added: 3" "Description exported: 200"; do
    grep -q "$summary" "$CSV" || fail "no case ended with \"$summary\""
  done
  ! grep -q 'BUT no file_id.diz' "$CSV" || fail "the add mode left the archives unchanged"
  # A smoke run judges nothing.
  ! grep -q 'PASS\|MISS' "$CSV" || fail "a smoke run judged a target"
fi
grep -q 'SMOKE RUN' "$OUT/results.txt" 2>/dev/null || fail "results.txt does not say it is a smoke run"
finish
