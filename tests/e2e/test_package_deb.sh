# The Debian package: cpack -G DEB builds it from this build, lintian finds no error, it holds
# the program, lomarix-all, the manual pages and /etc/lomarix/ as conffiles, depends on the
# unpackers of the shipped configuration; extracted, lomarix-all lists three areas with the
# installed configuration (the extracted /etc as /etc where a private mount namespace can be
# had, else through LOMARIX_CFG).
source "$(dirname "$0")/lib.sh" "$@"
need_tool cpack dpkg-deb dpkg-shlibdeps lintian zip
BUILD=$(dirname "$LOMARIX_BUILT")
(cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1) ||
  { fail "cpack failed: $(tail -5 "$WORK/cpack.log")"; finish; }
deb=$(ls "$WORK"/pkg/lomarix_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no package was made"; finish; }

lintian "$deb" >"$WORK/lintian.out" 2>&1
grep '^E:' "$WORK/lintian.out" && fail "lintian reports errors"

dpkg-deb -x "$deb" "$WORK/root"
for path in usr/bin/lomarix usr/bin/lomarix-all usr/share/man/man1/lomarix.1.gz \
  usr/share/man/man1/lomarix-all.1.gz usr/share/doc/lomarix/copyright \
  etc/lomarix/lomarix.cfg etc/lomarix/lomarix.htm etc/lomarix/lomarix-utf8.htm; do
  [ -f "$WORK/root/$path" ] || fail "the package lacks /$path"
done
[ -e "$WORK/root/usr/bin/lomarix.cfg" ] && fail "the package puts the configuration into /usr/bin"
expect_same_file "$SOURCE_DIR/lomarix.cfg" "$WORK/root/etc/lomarix/lomarix.cfg"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$WORK/conffiles"
expect_file "$WORK/conffiles" $'/etc/lomarix/lomarix.cfg\n/etc/lomarix/lomarix.htm\n/etc/lomarix/lomarix-utf8.htm\n'
depends=$(dpkg-deb -f "$deb" Depends)
for archiver in unzip p7zip-full lhasa unar; do
  case ", $depends," in *", $archiver,"*) ;; *) fail "Depends lacks $archiver: $depends" ;; esac
done
dpkg-deb -f "$deb" Recommends | grep -q zip || fail "zip is not recommended"

# Three areas in a clean tree, listed by the extracted lomarix-all and lomarix.
mkdir -p "$WORK/diz"
for area in games demos docs; do
  mkdir -p "$WORK/srv/$area"
  printf '%s for DOS\r\n' "$area" >"$WORK/diz/FILE_ID.DIZ"
  (cd "$WORK/diz" && zip -q "$WORK/srv/$area/${area^^}.ZIP" FILE_ID.DIZ)
  echo "$WORK/srv/$area"
done >"$WORK/areas"
if command -v unshare >/dev/null && unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash -c 'mount --bind "$1" /etc && shift && exec "$@"' _ \
    "$WORK/root/etc" "$WORK/root/usr/bin/lomarix-all" "$WORK/areas" >"$WORK/stdout" 2>&1
else
  LOMARIX_CFG=$WORK/root/etc/lomarix/lomarix.cfg "$WORK/root/usr/bin/lomarix-all" "$WORK/areas" \
    >"$WORK/stdout" 2>&1
fi
RC=$?
expect_rc 0
expect_stdout "ok      $WORK/srv/games: Files: 1 / dized: 1
ok      $WORK/srv/demos: Files: 1 / dized: 1
ok      $WORK/srv/docs: Files: 1 / dized: 1
Areas: 3, failed: 0
"
expect_file_crlf "$WORK/srv/demos/files.bbs" "$(printf '%-13s' DEMOS.ZIP)demos for DOS"$'\n'
finish
