# Ctrl-C at any early moment of a run ends it as the signal does, never with a crash inside
# the signal handling, and the private temporary directory goes with it.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip unzip
ulimit -c 0

printf 'A description\r\n' >"$WORK/file_id.diz"
(cd "$WORK" && zip -q GAME.ZIP file_id.diz)
for i in $(seq -w 1 40); do cp "$WORK/GAME.ZIP" "$AREA/G$i.ZIP"; done
write_basic_config
SYSTMP=$WORK/systmp
mkdir -p "$SYSTMP"

# Moments from 0 to about 40 ms after the start, spread over the runs.
for run in $(seq 0 79); do
  (cd "$AREA" && TMPDIR=$SYSTMP exec "$BIN/lomarix" >/dev/null 2>"$WORK/stderr") &
  program=$!
  sleep "0.0$((run % 40 / 4))$((run % 4 * 2))"
  kill -INT "$program" 2>/dev/null
  wait "$program"
  rc=$?
  # 130: ended by the signal; 0: the run was over before it came.
  case "$rc" in 0 | 130) ;; *) fail "run $run: exit code $rc" ;; esac
  [ -s "$WORK/stderr" ] && fail "run $run: $(head -c 200 "$WORK/stderr")"
  [ -z "$(ls -A "$SYSTMP")" ] || fail "run $run left $(ls -A "$SYSTMP")"
  rm -rf "${SYSTMP:?}"/* "$AREA/files.bbs" "$AREA/files.bak" "$AREA/.files.bbs.incomplete"
done

finish
