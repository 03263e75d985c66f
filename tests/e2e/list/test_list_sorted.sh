# The sorted order across three batches of 16 names (README ends the first, ReadMe begins the
# second): base name first, then extension, a dot before every other byte, names equal but for
# case ordered by their bytes.
source "$(dirname "$0")/../lib.sh" "$@"

names=(README.TXT readme.1st ReadMe README READ.ME A-B A.B AB1 AB.TXT AB ab.zip)
for i in $(seq -f '%02g' 1 8); do names+=("B$i.DAT"); done
for i in $(seq -f '%02g' 1 20); do names+=("z$i"); done
for name in "${names[@]}"; do : >"$AREA/$name"; done
# A name whose first byte is 0xFF sorts after the batch's empty-slot marker: never listed sorted.
: >"$AREA/$(printf '\377.TXT')"

expected="A.B          
A-B          
AB           
AB.TXT       
ab.zip       
AB1          
"
for i in $(seq -f '%02g' 1 8); do expected+="B$i.DAT      "$'\n'; done
expected+="READ.ME      
README       
ReadMe       
readme.1st   
README.TXT   
"
for i in $(seq -f '%02g' 1 20); do expected+="z$i          "$'\n'; done

write_basic_config SORTFILES=Y EXCEPTFILE=FILES.*
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "$expected"
console=$BANNER
while IFS= read -r line; do console+="$(printf '%-15s' "${line%% *}")"$'\n'; done <<<"${expected%$'\n'}"
expect_stdout "$console"$'\n Files: 39 / dized: 0\n'

# Unsorted, the 0xFF name is listed too.
write_basic_config EXCEPTFILE=FILES.*
run_lomarix
expect_rc 0
grep -q $'^\377.TXT' "$AREA/files.bbs" || fail "the 0xFF name is missing from the unsorted list"
[ "$(wc -l <"$AREA/files.bbs")" = 40 ] || fail "the unsorted list does not hold 40 entries"

finish
