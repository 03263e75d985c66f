#!/usr/bin/env bash
# The folders of src/ stand on the ladder of doc/design.md: a file includes headers of its own
# folder and of folders on lower rungs only, and only src/platform/ includes the system's
# headers or asks which system it is built for. The table in doc/design.md is the rule: its
# rows "| N | `folder/` | ..." are read here. Before the tree is checked, the check is tried
# on a planted tree, so that a ladder read wrong cannot pass everything.
# Usage: check_ladder.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: check_ladder.sh SOURCE_DIR}
design=$root/doc/design.md

declare -A rung=()
rows=0
while read -r number folder; do
  rung[$folder]=$number
  rows=$((rows + 1))
done < <(sed -n 's/^| *\([0-9][0-9]*\) *| *`\([a-z_]*\)\/` *|.*/\1 \2/p' "$design")
if [ "$rows" -lt 5 ]; then
  echo "FAIL: doc/design.md gives $rows folders on rungs; its ladder table was not found"
  exit 1
fi

# The system's own headers and the tests of which system a file is built for.
system_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dirent|signal|pthread|poll|termios|spawn|pwd|grp|utime|windows|winbase|io|direct|process|share|sys/[a-z_/]*)\.h>'
system_test='defined\(_WIN32\)|defined\(_WIN64\)|#[[:space:]]*if(def|ndef)?[[:space:]]+(_WIN32|_WIN64|__unix__|__linux__|__APPLE__|_POSIX_VERSION)'

# Prints one line per include that breaks the ladder in the tree under $1 (a src/ folder).
violations() {
  local src=$1 dir folder file line target
  for dir in "$src"/*/; do
    folder=$(basename "$dir")
    if [ -z "${rung[$folder]:-}" ]; then
      echo "src/$folder/ is on no rung of the ladder in doc/design.md"
      continue
    fi
    for file in "$dir"*.h "$dir"*.cpp; do
      [ -f "$file" ] || continue
      while IFS=: read -r line target; do
        [ "$target" = "$folder" ] && continue
        if [ -z "${rung[$target]:-}" ]; then
          echo "src/$folder/$(basename "$file"):$line includes $target/, which is on no rung"
        elif [ "${rung[$target]}" -ge "${rung[$folder]}" ]; then
          echo "src/$folder/$(basename "$file"):$line includes $target/ (rung ${rung[$target]}) from rung ${rung[$folder]}"
        fi
      done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$file" |
        sed 's/^\([0-9]*\):[^"]*"\([a-z_]*\)\/.*/\1:\2/')
      [ "$folder" = platform ] && continue
      grep -nE "$system_header|$system_test" "$file" |
        sed "s|^\([0-9]*\):.*|src/$folder/$(basename "$file"):\1 names the system outside src/platform/|"
    done
  done
}

# The planted tree: each of its faults must be found, and its sound lines must not.
planted=$(mktemp -d "${TMPDIR:-/tmp}/lomarix-ladder.XXXXXX")
trap 'rm -rf "$planted"' EXIT
lowest= highest= pair=
for folder in "${!rung[@]}"; do
  [ -z "$lowest" ] || [ "${rung[$folder]}" -lt "${rung[$lowest]}" ] && lowest=$folder
  [ -z "$highest" ] || [ "${rung[$folder]}" -gt "${rung[$highest]}" ] && highest=$folder
done
mkdir -p "$planted/$lowest" "$planted/$highest" "$planted/unladdered"
printf '#include "%s/a.h"\n#include <string>\n' "$lowest" >"$planted/$highest/sound.cpp"
printf '#include "%s/a.h"\n\n#include "%s/b.h"\n' "$lowest" "$highest" >"$planted/$lowest/up.h"
printf '#include <unistd.h>\n#if defined(_WIN32)\n#endif\n' >"$planted/$highest/system.cpp"
printf '// nothing\n' >"$planted/unladdered/x.h"
expected="src/$lowest/up.h:3 includes $highest/ (rung ${rung[$highest]}) from rung ${rung[$lowest]}
src/$highest/system.cpp:1 names the system outside src/platform/
src/$highest/system.cpp:2 names the system outside src/platform/
src/unladdered/ is on no rung of the ladder in doc/design.md"
found=$(violations "$planted" | sort)
if [ "$found" != "$(sort <<<"$expected")" ]; then
  printf 'FAIL: the check itself, on a planted tree, found:\n%s\nexpected:\n%s\n' "$found" "$expected"
  exit 1
fi

found=$(violations "$root/src")
if [ -n "$found" ]; then
  printf 'FAIL: the ladder of doc/design.md does not hold:\n%s\n' "$found"
  exit 1
fi
echo "ladder holds: $rows folders"
