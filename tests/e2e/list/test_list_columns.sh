# The list's columns: sizes, dates, user string and ALLIGN, names that cannot be listed, and
# the list file and its backup met like any other file.
source "$(dirname "$0")/../lib.sh" "$@"

: >"$AREA/ABCDEFGH.TXT"
touch -d '2001-12-31 23:59' "$AREA/ABCDEFGH.TXT"
head -c 123456 /dev/zero >"$AREA/GAME.EXE"
touch -d '1999-03-07 10:00' "$AREA/GAME.EXE"
head -c 1025 /dev/zero >"$AREA/KILO.BIN"
touch -d '2026-01-02 00:01' "$AREA/KILO.BIN"
printf x >"$AREA/tiny.txt"
touch -d '1980-01-01 12:00' "$AREA/tiny.txt"
: >"$AREA/a very long name.txt"
: >"$AREA/my game.txt"
mkdir "$AREA/SUBDIR.ZIP"
: >"$AREA/.hidden"

# Bytes and dates; the names that do not fit a list entry are named on the console.
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* FILESIZE=B FILEDATE=Y
run_lomarix
expect_rc 0
expect_stdout "${BANNER}a very long name.txt skipped: name longer than 12 characters
ABCDEFGH.TXT   
GAME.EXE       
KILO.BIN       
my game.txt     skipped: name holds a blank or a control character
tiny.txt       

 Files: 4 / dized: 0
"
expect_file_crlf "$AREA/files.bbs" "ABCDEFGH.TXT        0 31-12-2001 
GAME.EXE       123456 07-03-1999 
KILO.BIN         1025 02-01-2026 
tiny.txt            1 01-01-1980 
"

# Kilobytes rounded up, a user string, and ALLIGN moving the columns to 40.
rm "$AREA/files.bbs"
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* FILESIZE=K USERSTRING=[free] ALLIGN=40
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ABCDEFGH.TXT                 0K [free] 
GAME.EXE                   121K [free] 
KILO.BIN                     2K [free] 
tiny.txt                     1K [free] 
"

# ALLIGN above 100 acts as 14: nothing moves.
rm "$AREA/files.bbs"
write_basic_config SORTFILES=Y EXCEPTFILE=FILES.* FILEDATE=Y ALLIGN=150
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ABCDEFGH.TXT 31-12-2001 
GAME.EXE     07-03-1999 
KILO.BIN     02-01-2026 
tiny.txt     01-01-1980 
"

# Without exclusions the list being written and the backup of the previous one are listed
# like any other file.
rm "$AREA/files.bbs"
write_basic_config SORTFILES=Y CREATEBAKDESC=Y
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ABCDEFGH.TXT 
files.bbs    
GAME.EXE     
KILO.BIN     
tiny.txt     
"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "ABCDEFGH.TXT 
files.bak    
files.bbs    
GAME.EXE     
KILO.BIN     
tiny.txt     
"

# Unsorted: directory order, the same entries.
rm "$AREA/files.bbs" "$AREA/files.bak"
write_basic_config EXCEPTFILE=FILES.* FILESIZE=B
run_lomarix
expect_rc 0
tr -d '\r' <"$AREA/files.bbs" | LC_ALL=C sort >"$WORK/unsorted"
expect_file "$WORK/unsorted" "ABCDEFGH.TXT        0 
GAME.EXE       123456 
KILO.BIN         1025 
tiny.txt            1 
"

finish
