#!/usr/bin/env bash
# Makes a fresh Wine prefix for this test run. Exit 77 (skipped) where Wine is missing.
set -u
prefix=$1
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is not installed"; exit 77; }
rm -rf "$prefix"
WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
wineserver -w 2>/dev/null
[ -d "$prefix/drive_c" ] || { echo "no drive_c in $prefix"; exit 1; }
