# cmake --install: a local prefix keeps the configuration and templates next to the program,
# the prefix /usr puts them into /etc/lomarix/; the manual pages and lomarix-all go along. A
# sysop's own lomarix.cfg survives every install and build copy: the shipped file goes beside
# it as lomarix.cfg.new, and an unchanged file is left as it is (the files as shipped are kept
# in share/lomarix/, to tell an edited copy from an old unedited one).
source "$(dirname "$0")/../lib.sh" "$@"
need_tool cmake
BUILD=$(dirname "$LOMARIX_BUILT")
install_to() {
  "$@" >"$WORK/install.log" 2>&1 || fail "install failed: $(tail -3 "$WORK/install.log")"
}

install_to cmake --install "$BUILD" --prefix "$WORK/local"
for name in lomarix lomarix-all lomarix.cfg lomarix.htm lomarix-utf8.htm; do
  [ -f "$WORK/local/bin/$name" ] || fail "local install lacks bin/$name"
done
[ -f "$WORK/local/share/man/man1/lomarix.1.gz" ] || fail "local install lacks the manual page"
expect_same_file "$SOURCE_DIR/lomarix.cfg" "$WORK/local/bin/lomarix.cfg"
expect_same_file "$SOURCE_DIR/lomarix.cfg" "$WORK/local/share/lomarix/lomarix.cfg"

# The sysop edits the configuration; the next install keeps it.
printf 'FILESIZE=B ; mine\n' >>"$WORK/local/bin/lomarix.cfg"
cp "$WORK/local/bin/lomarix.cfg" "$WORK/mine.cfg"
install_to cmake --install "$BUILD" --prefix "$WORK/local"
expect_same_file "$WORK/mine.cfg" "$WORK/local/bin/lomarix.cfg"
expect_same_file "$SOURCE_DIR/lomarix.cfg" "$WORK/local/bin/lomarix.cfg.new"
grep -q "Kept your .*lomarix.cfg; the shipped lomarix.cfg is .*lomarix.cfg.new" "$WORK/install.log" ||
  fail "the install does not say that it kept the configuration"
expect_missing "$WORK/local/bin/lomarix.htm.new"
# Once the sysop takes the shipped file, the stale .new goes.
cp "$SOURCE_DIR/lomarix.cfg" "$WORK/local/bin/lomarix.cfg"
install_to cmake --install "$BUILD" --prefix "$WORK/local"
expect_missing "$WORK/local/bin/lomarix.cfg.new"

# The prefix /usr, staged with DESTDIR as a package build does.
install_to env DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix /usr
for name in lomarix.cfg lomarix.htm lomarix-utf8.htm; do
  [ -f "$WORK/stage/etc/lomarix/$name" ] || fail "/usr install lacks /etc/lomarix/$name"
  expect_missing "$WORK/stage/usr/bin/$name"
done
[ -x "$WORK/stage/usr/bin/lomarix" ] || fail "/usr install lacks /usr/bin/lomarix"

# A build: a copy of the source tree is configured and its shipped files built; an update of
# the shipped configuration replaces the copy next to the built program while nobody edited
# it; once the sysop has, the next update keeps the sysop's file and goes beside it.
mkdir -p "$WORK/src"
(cd "$SOURCE_DIR" && tar -cf - --exclude='./build*' --exclude=./.git --exclude=./bench/out .) |
  (cd "$WORK/src" && tar -xf -)
build_shipped() {
  cmake -S "$WORK/src" -B "$WORK/b" -DLOMARIX_TESTS=OFF >"$WORK/build.log" 2>&1 &&
    cmake --build "$WORK/b" --target shipped_files >>"$WORK/build.log" 2>&1 ||
    fail "build failed: $(tail -3 "$WORK/build.log")"
}
build_shipped
expect_same_file "$SOURCE_DIR/lomarix.cfg" "$WORK/b/lomarix.cfg"
# An update reaches a copy that nobody edited.
sleep 1
printf '; update 1\n' >>"$WORK/src/lomarix.cfg"
build_shipped
expect_same_file "$WORK/src/lomarix.cfg" "$WORK/b/lomarix.cfg"
expect_missing "$WORK/b/lomarix.cfg.new"
# The sysop's edit stays, over a build and over the next update.
printf 'FILESIZE=B ; mine\n' >>"$WORK/b/lomarix.cfg"
cp "$WORK/b/lomarix.cfg" "$WORK/mine.cfg"
build_shipped
expect_same_file "$WORK/mine.cfg" "$WORK/b/lomarix.cfg"
expect_missing "$WORK/b/lomarix.cfg.new"
sleep 1
printf '; update 2\n' >>"$WORK/src/lomarix.cfg"
build_shipped
expect_same_file "$WORK/mine.cfg" "$WORK/b/lomarix.cfg"
expect_same_file "$WORK/src/lomarix.cfg" "$WORK/b/lomarix.cfg.new"
grep -q "Kept your .*lomarix.cfg" "$WORK/build.log" || fail "the build does not say that it kept it"
expect_same_file "$SOURCE_DIR/lomarix.htm" "$WORK/b/lomarix.htm"
finish
