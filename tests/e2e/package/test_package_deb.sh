# The Debian package: cpack -G DEB builds it from this build, lintian finds no error, it holds
# the program, lomarix-all, the manual pages and /etc/lomarix/ as conffiles, the README with
# its guides and the nightly job's examples, the job's systemd units (sound to
# systemd-analyze verify) and its cache and log directories (made by systemd-tmpfiles);
# depends on the unpackers of the shipped configuration. Extracted, lomarix-all lists three
# areas with the installed configuration (the extracted /etc as /etc where a private mount
# namespace can be had, else through LOMARIX_CFG), and the nightly job of the units and of
# the cron example, run as written, makes every area's page after its own list, whatever
# another area gave.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool cpack dpkg-deb dpkg-shlibdeps lintian zip
BUILD=$(dirname "$LOMARIX_BUILT")
(cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1) ||
  { fail "cpack failed: $(tail -5 "$WORK/cpack.log")"; finish; }
deb=$(ls "$WORK"/pkg/lomarix_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no package was made"; finish; }

lintian "$deb" >"$WORK/lintian.out" 2>&1
grep '^E:' "$WORK/lintian.out" && fail "lintian reports errors"

dpkg-deb -x "$deb" "$WORK/root"
for path in usr/bin/lomarix usr/bin/lomarix-all usr/bin/lomarix-board usr/share/man/man1/lomarix.1.gz \
  usr/share/man/man1/lomarix-all.1.gz usr/share/doc/lomarix/copyright \
  etc/lomarix/lomarix.cfg etc/lomarix/lomarix.htm etc/lomarix/lomarix-utf8.htm \
  usr/share/doc/lomarix/README.md usr/share/doc/lomarix/doc/reliability.md \
  usr/share/doc/lomarix/doc/board.md usr/share/doc/lomarix/doc/board.schema.json \
  usr/share/doc/lomarix/examples/areas usr/share/doc/lomarix/examples/lomarix.cron \
  usr/share/doc/lomarix/examples/games.cfg usr/lib/tmpfiles.d/lomarix.conf \
  usr/lib/systemd/system/lomarix-all@.service usr/lib/systemd/system/lomarix-all@.timer; do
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
# The board's database library, found by the library dependencies of lomarix-board.
case "$depends" in *libsqlite3-0*) ;; *) fail "Depends lacks libsqlite3-0: $depends" ;; esac
dpkg-deb -f "$deb" Recommends | grep -q zip || fail "zip is not recommended"

# Three areas in a clean tree, listed by the extracted lomarix-all and lomarix.
mkdir -p "$WORK/diz"
for area in games demos docs; do
  mkdir -p "$WORK/srv/$area"
  printf '%s for DOS\r\n' "$area" >"$WORK/diz/FILE_ID.DIZ"
  (cd "$WORK/diz" && zip -q "$WORK/srv/$area/${area^^}.ZIP" FILE_ID.DIZ)
  echo "$WORK/srv/$area"
done >"$WORK/areas"
# Runs a command with the extracted /etc/lomarix as the installed one.
with_package_etc() {
  if command -v unshare >/dev/null && unshare -m --propagation private true 2>/dev/null; then
    unshare -m --propagation private bash -c 'mount --bind "$1" /etc && shift && exec "$@"' _ \
      "$WORK/root/etc" "$@"
  else
    LOMARIX_CFG=$WORK/root/etc/lomarix/lomarix.cfg "$@"
  fi
}
with_package_etc "$WORK/root/usr/bin/lomarix-all" "$WORK/areas" >"$WORK/stdout" 2>&1
RC=$?
expect_rc 0
expect_stdout "ok      $WORK/srv/games: Files: 1 / dized: 1
ok      $WORK/srv/demos: Files: 1 / dized: 1
ok      $WORK/srv/docs: Files: 1 / dized: 1
Areas: 3, failed: 0
"
expect_file_crlf "$WORK/srv/demos/files.bbs" "$(printf '%-13s' DEMOS.ZIP)demos for DOS"$'\n'

# The cache and log directories, as the package's postinst makes them.
if command -v systemd-tmpfiles >/dev/null; then
  systemd-tmpfiles --root="$WORK/root" --create lomarix.conf >"$WORK/tmpfiles.out" 2>&1 ||
    fail "systemd-tmpfiles: $(head -3 "$WORK/tmpfiles.out")"
else
  mkdir -p "$WORK/root/var/cache/lomarix" "$WORK/root/var/log/lomarix"
fi
for dir in var/cache/lomarix var/log/lomarix; do
  [ -d "$WORK/root/$dir" ] || fail "the package does not make /$dir"
done
# The README's cron line is the example's.
grep -qxF "    $(grep -v '^#' "$WORK/root/usr/share/doc/lomarix/examples/lomarix.cron")" \
  "$WORK/root/usr/share/doc/lomarix/README.md" || fail "the README's cron line is not the example's"

# The nightly job as the units and the cron example write it, with the package's paths here,
# over the three areas and one that is missing: its list and page fail, the others get both.
rm -f "$WORK"/srv/*/files.bbs
echo "$WORK/srv/gone" >>"$WORK/areas"
here() {
  sed -e "s|/usr/bin/|$WORK/root/usr/bin/|g" -e "s|/etc/lomarix/areas|$WORK/areas|g" \
    -e "s|/var/log/lomarix/|$WORK/root/var/log/lomarix/|g"
}
unit=$WORK/root/usr/lib/systemd/system/lomarix-all@.service
list_step=$(sed -n 's/^ExecStart=//p' "$unit" | here)
page_step=$(sed -n 's/^ExecStopPost=//p' "$unit" | here)
cron_line=$(grep -v '^#' "$WORK/root/usr/share/doc/lomarix/examples/lomarix.cron" | here |
  sed -E 's/^([^ ]+ +){5}//')
for job in units cron; do
  rm -f "$WORK"/srv/*/files.bbs "$WORK"/srv/*/index.htm
  if [ $job = units ]; then
    # shellcheck disable=SC2086
    with_package_etc $list_step >"$WORK/stdout" 2>&1
    RC=$?
    expect_rc 1
    # shellcheck disable=SC2086
    with_package_etc $page_step >>"$WORK/stdout" 2>&1
  else
    with_package_etc sh -c "$cron_line" >"$WORK/stdout" 2>&1
    grep -q '^Areas: 4, failed: 1$' "$WORK/root/var/log/lomarix/pages.log" ||
      fail "cron: the pages' log: $(tail -2 "$WORK/root/var/log/lomarix/pages.log")"
  fi
  [ "$(grep -c "^FAILED  $WORK/srv/gone: exit code 1: no such directory" "$WORK/stdout")" = 2 ] ||
    fail "$job: the missing area is not reported by both steps: $(head -c 300 "$WORK/stdout")"
  for area in games demos docs; do
    [ -f "$WORK/srv/$area/files.bbs" ] || fail "$job: no list in $area"
    grep -q "${area^^}.ZIP" "$WORK/srv/$area/index.htm" 2>/dev/null || fail "$job: no page in $area"
  done
done

# The units, as systemd reads them, with the system's own units beside them.
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed; the units were not verified"
  [ "$FAILED" = 0 ] && { rm -rf "$WORK"; exit 77; }
  finish
fi
cp -an /usr/lib/systemd/system/. "$WORK/root/usr/lib/systemd/system/" 2>/dev/null
systemd-analyze verify --root="$WORK/root" --man=no lomarix-all@bbs.timer lomarix-all@bbs.service \
  >"$WORK/verify.out" 2>&1 || fail "systemd-analyze verify: $(head -5 "$WORK/verify.out")"
finish
