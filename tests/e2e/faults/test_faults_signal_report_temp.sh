# A SIGTERM that meets the end of a run, while the report and the description cache are
# written beside their files and renamed into place, leaves no temporary file there: before,
# every such signal left one more hidden .report.XXXXXX or .cache.XXXXXX, never removed.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool python3

OUT=$WORK/out
mkdir "$OUT"
write_basic_config "REPORTFILE=$OUT/report" "DIZCACHE=$OUT/cache"
(cd "$AREA" && seq -f 'F%g.TXT' 1 200 | xargs touch)
run_lomarix
expect_rc 0

# SIGTERM the moment a temporary file shows up beside the report or the cache; a run whose
# signal came too late has simply finished.
python3 - "$BIN/lomarix" "$AREA" "$OUT" <<'PY' >"$WORK/kills"
import os, signal, subprocess, sys
program, area, out = sys.argv[1:]
ended = 0
for _ in range(60):
    child = subprocess.Popen([program], cwd=area, stdout=subprocess.DEVNULL)
    while child.poll() is None:
        if any(name.startswith('.') for name in os.listdir(out)):
            child.send_signal(signal.SIGTERM)
            break
    if child.wait() == -signal.SIGTERM:
        ended += 1
print(ended)
PY
[ "$(cat "$WORK/kills")" -gt 0 ] || fail "no run was ended by the signal"
left=$(ls -A "$OUT" | grep '^\.' | tr '\n' ' ')
[ -z "$left" ] || fail "temporary files left beside the report: $left"
grep -qx "end" "$OUT/report" || fail "the report is not whole"

finish
