# The board's benchmark harness on a tiny board: it must build its board and floor, run every
# case with the built lomarix-board and print its table; no figure is judged here.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool c++ python3 pkg-config /usr/bin/time
bash "$SOURCE_DIR/bench/board.sh" --smoke --build "$(dirname "$LOMARIX_BUILT")" --out "$WORK/out" \
  >"$WORK/stdout" 2>&1
RC=$?
expect_rc 0
[ "$RC" = 0 ] || tail -n 20 "$WORK/stdout"
for line in "Board of 20 areas, 200 entries" "floor: every list read once" "board outputs / floor:" \
  "files hashed: first night 200 of 200 files of a shared size hashed; second night 0 of 200"; do
  grep -q "$line" "$WORK/out/board.txt" || fail "board.txt lacks: $line"
done
finish
