# Scenario 9, sourced by bench/run.sh: the Windows program under Wine over 500 ZIP archives,
# the built-in reader against an external stand-in unpacker (one process per archive). Wine
# starts a process far more cheaply than Windows does, so the ratio is Wine's, not Windows'.
# Needs wine and a build of windows/build.sh (--windows DIR, default build-windows).
wine_archives=500
[ "$smoke" = 1 ] && wine_archives=5
WINE_BUILD=${windows_build:-$root/build-windows}
wine_ready=0
# A smoke run (ctest) makes no Wine prefix unless --windows asks for it.
if wanted 9 && { [ "$smoke" = 0 ] || [ -n "${windows_build:-}" ]; } && command -v wine >/dev/null 2>&1 && [ -f "$WINE_BUILD/lomarix.exe" ] &&
  [ -f "$WINE_BUILD/tests/windows/standin.exe" ]; then
  export WINEPREFIX=$WORK/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  wineboot -i >/dev/null 2>&1 && wineserver -w 2>/dev/null && wine_ready=1
fi
if [ "$wine_ready" = 1 ]; then
  for kind in builtin standin; do
    mkdir -p "$WORK/wine_$kind/bin" "$WORK/wine_$kind/area"
    cp "$WINE_BUILD/lomarix.exe" "$WINE_BUILD/tests/windows/standin.exe" "$WORK/wine_$kind/bin/"
    wine_unpacker="Z:${WORK//\//\\}\\wine_$kind\\bin\\standin.exe"
    reader=Y
    [ $kind = standin ] && reader=N
    sed -e "s|^UNPACKER=.*|UNPACKER=${wine_unpacker//\\/\\\\}|" -e 's|^EXTRACT=.*|EXTRACT=x|' \
      -e "s|^BUILTINREAD=.*|BUILTINREAD=$reader|" "$root/windows/lomarix.cfg" \
      >"$WORK/wine_$kind/bin/lomarix.cfg"
  done
  # The same descriptions: in ZIP archives for the reader, in the stand-in's text for it.
  mkdir -p "$WORK/wine_src"
  for i in $(seq 1 "$wine_archives"); do
    printf 'Archive %s\r\nsecond line\r\n' "$i" >"$WORK/wine_src/FILE_ID.DIZ"
    (cd "$WORK/wine_src" && zip -q -X "$WORK/wine_builtin/area/A$i.ZIP" FILE_ID.DIZ)
    printf '== FILE_ID.DIZ\nArchive %s\r\nsecond line\r\n' "$i" >"$WORK/wine_standin/area/A$i.ZIP"
  done
  for kind in builtin standin; do
    define_case wine_$kind 9 "Wine: lomarix.exe, $( [ $kind = builtin ] && echo 'built-in reader' || echo 'stand-in unpacker per archive')" "$wine_archives"
    eval "run_wine_$kind() { rm -f '$WORK/wine_$kind/area/files.bbs'
      timed wine_$kind '$WORK/wine_$kind/area' wine '$WORK/wine_$kind/bin/lomarix.exe'; }"
    eval "check_wine_$kind() { RESULT[wine_$kind]=\$(summary_of wine_$kind)
      [ \"\${RESULT[wine_$kind]}\" = 'Files: $wine_archives / dized: $wine_archives' ] ||
        { echo 'bench: wine_$kind did not find every description'; exit 1; }; }"
  done
elif [ "$smoke" = 0 ] && wanted 9; then
  echo "bench: scenario 9 skipped (needs wine and windows/build.sh's $WINE_BUILD)"
fi
