#!/usr/bin/env bash
# Runs one end-to-end case of tests/e2e against lomarix.exe under Wine. The case copies the
# program it is given as "lomarix"; that is this wrapper, which puts lomarix.exe beside itself
# (so that it reads the case's lomarix.cfg) and turns the console's CR LF into the LF the
# case expects. Usage: run_shared_case.sh CASE lomarix.exe SOURCE_DIR
set -u
case_script=$1
exe=$2
source_dir=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/lomarix-wrap.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/lomarix" <<WRAPPER
#!/usr/bin/env bash
here=\$(cd "\$(dirname "\$0")" && pwd)
[ -f "\$here/lomarix.exe" ] || cp "$exe" "\$here/lomarix.exe"
out=\$(mktemp)
# The program prints its banner before anything else, so an empty console with a failure is
# Wine failing to start it (seen now and then on a loaded machine): start it once more.
for try in 1 2 3; do
  wine "\$here/lomarix.exe" "\$@" >"\$out"
  rc=\$?
  [ "\$rc" = 0 ] || [ -s "\$out" ] && break
done
tr -d '\r' <"\$out"
rm -f "\$out"
exit \$rc
WRAPPER
chmod +x "$work/lomarix"
LOMARIX_E2E_SYSTEM=windows bash "$case_script" "$work/lomarix" "$source_dir"
