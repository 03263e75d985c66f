# The manual pages are clean under mandoc -Tlint and groff -ww. The only remarks mandoc may
# make are that the two pages, not installed yet, cannot find each other, and (where the
# installed pages cannot be hidden) that this machine's page index lacks them.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool mandoc groff
for page in "$SOURCE_DIR"/doc/lomarix.1 "$SOURCE_DIR"/doc/lomarix-all.1; do
  mandoc -Tlint "$page" >"$WORK/lint.out" 2>&1
  grep -v -E 'STYLE: referenced manual not found: Xr lomarix(-all)? 1|outdated mandoc.db lacks lomarix(-all)?\(1\)' "$WORK/lint.out" \
    >"$WORK/lint.rest"
  [ -s "$WORK/lint.rest" ] && fail "mandoc -Tlint on $page: $(head -5 "$WORK/lint.rest")"
  groff -mandoc -ww -z -Tutf8 "$page" >"$WORK/groff.out" 2>&1
  [ -s "$WORK/groff.out" ] && fail "groff -ww on $page: $(head -5 "$WORK/groff.out")"
  mandoc -Tutf8 "$page" | sed "s/.\x08//g" | grep -q 'LOMARIX_CFG' || fail "$page does not name LOMARIX_CFG"
done
mandoc -Tutf8 "$SOURCE_DIR/doc/lomarix.1" | sed "s/.\x08//g" | grep -q '/etc/lomarix/lomarix.cfg' ||
  fail "the manual page does not give the lookup order"
finish
